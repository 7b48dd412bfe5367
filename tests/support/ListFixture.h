#pragma once

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <string>
#include <vector>

#include "support/FormFixture.h"
#include "support/TextOutput.h"

// The lines of entries as config.cfg holds them: name, address and port of
// each, every line ending in CR LF.
inline std::string Entries(const std::vector<std::vector<Text>>& entries) {
    std::string bytes;
    for (const auto& fields : entries) {
        for (const Text& field : fields) {
            bytes += field.bytes() + "\r\n";
        }
    }
    return bytes;
}

// Runs the event loop as the program does after a handler; true when a quit
// request ended it, false when the safety limit did.
inline bool LoopEndsByItself(int limitMs) {
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, &safety, [] { QApplication::exit(7); });
    safety.start(limitMs);
    return QApplication::exec() == 0;
}

// What the window shows of the server list and the poll, to compare before
// and after a handler.
struct ListView {
    std::vector<Text> items;
    int index;
    Text text;
    Text address;
    Text port;
    bool polling;
    Text pauseCaption;

    bool operator==(const ListView&) const = default;
};

inline ListView ViewOf(MainWindow& form) {
    std::vector<Text> items;
    for (int i = 0; i < form.serverChoice.count(); ++i) {
        items.push_back(form.serverChoice.item(i));
    }
    return {items,
            form.serverChoice.itemIndex(),
            form.serverChoice.text(),
            form.targetAddress.text(),
            form.targetPort.text(),
            form.pollTimer.enabled(),
            form.pauseButton.caption()};
}

inline void PrintTo(const ListView& view, std::ostream* os) {
    *os << "{items:";
    for (const Text& item : view.items) {
        *os << " '" << item << "'";
    }
    *os << "; index " << view.index << " text '" << view.text << "' target " << view.address << ":"
        << view.port << (view.polling ? " polling " : " paused ") << view.pauseCaption << "}";
}

// The names in the working folder, to see that no temporary file is left.
inline std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const QString& name : QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::System | QDir::Hidden)) {
        names.push_back(name.toStdString());
    }
    return names;
}
