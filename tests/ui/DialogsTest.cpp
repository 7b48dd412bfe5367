// The three modal boxes, the default error box's text, event dispatch and
// the quit request.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "base/Failure.h"
#include "support/ScriptedDialogs.h"
#include "ui/Dispatch.h"
#include "ui/Quit.h"

namespace {

// Holds copies of the box's properties, because the box is gone by the time a test checks them. If
// no box was found the defaults stay, and the empty `buttons` then fails the comparisons with Ok
// or Yes | No.
struct OpenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Opens a real box with `show`, reads it while it is open, then presses
// `answer`.
template <typename Show>
OpenBox Inspect(Show show, QMessageBox::StandardButton answer = QMessageBox::Ok) {
    OpenBox seen;
    // Has to be queued before show(), which blocks until the box closes; the callback runs 50 ms
    // later inside the box's own event loop. Capturing by reference works because this function is
    // still on the stack then.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.buttons = box->standardButtons();
        if (QAbstractButton* d = box->defaultButton()) {
            seen.defaultButton = box->standardButton(d);
        }
        // Pressing the button ends the box's loop, so show() returns with that answer. `answer`
        // must be one of the box's buttons, since button() gives null for one it doesn't have.
        box->button(answer)->click();
    });
    show();
    return seen;
}

}  // namespace

TEST(DefaultErrorBox, FullStopOnlyAfterACharacterThatSortsAfterIt) {
    // The last character decides, compared with '.' (0x2E). '5' (0x35) and letters sort after it
    // and get a stop; ')' (0x29), '-' (0x2D) and '!' (0x21) sort before it, and '.' itself is
    // equal, so those stay as they are. An empty message has no last character and stays empty.
    // "łą" ends outside ASCII, where comparing signed chars would wrongly sort it before the stop.
    const std::pair<Text, Text> cases[] = {
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},
        {"List index out of bounds (-3)", "List index out of bounds (-3)"},
        {"Socket Error # 10054\r\nConnection reset by peer.",
         "Socket Error # 10054\r\nConnection reset by peer."},
        {"Wybierz!", "Wybierz!"},
        {"", ""},
        {"a-", "a-"},
        {PL("hasło"), PL("hasło.")},
        {PL("łą"), PL("łą.")},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ui::CompleteErrorMessage(message), shown) << message;
    }
}

TEST(Boxes, PlainMessageBoxHasNoIconOneOkAndTheApplicationTitle) {
    ui::SetApplicationTitle("Zorbalin");
    const OpenBox box = Inspect([] { ui::QtDialogs().message("<b>tekst</b>"); });
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.title, QStringLiteral("Zorbalin"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // With Qt::AutoText, Qt would take the tags for markup and show a bold word instead of the
    // text as given.
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.text, QStringLiteral("<b>tekst</b>"));
}

TEST(Boxes, QuestionBoxWarnsWithYesAsDefault) {
    bool answer = false;
    const OpenBox yes =
        Inspect([&] { answer = ui::QtDialogs().warningYesNo(PL("Ostrzeżenie"), "Czy?"); },
                QMessageBox::Yes);
    EXPECT_TRUE(answer);
    EXPECT_EQ(yes.icon, QMessageBox::Warning);
    EXPECT_EQ(yes.title, QString::fromUtf8("Ostrzeżenie"));
    EXPECT_EQ(yes.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(yes.defaultButton, QMessageBox::Yes);
    // The same variable is reused, so the second box has to turn the true left by the first into
    // false.
    Inspect([&] { answer = ui::QtDialogs().warningYesNo("x", "y"); }, QMessageBox::No);
    EXPECT_FALSE(answer);
}

TEST(Boxes, ErrorBoxHasTheErrorIconAndTheApplicationTitle) {
    ui::SetApplicationTitle("Zorbalin");
    const OpenBox box = Inspect([] { ui::QtDialogs().error("Disk full."); });
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, QStringLiteral("Zorbalin"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.text, QStringLiteral("Disk full."));
}

TEST(Boxes, EveryKindOfLineBreakShowsAsOneLineBreak) {
    EXPECT_EQ(ui::BoxDisplayText("a\rb"), QStringLiteral("a\nb"));
    // The pair has to count as one break; replacing \r and \n separately would give "a\n\nb".
    EXPECT_EQ(ui::BoxDisplayText("a\r\nb"), QStringLiteral("a\nb"));
    EXPECT_EQ(ui::BoxDisplayText("a\nb"), QStringLiteral("a\nb"));
    const OpenBox box = Inspect([] { ui::QtDialogs().message("IGI 2. \rJe"); });
    EXPECT_EQ(box.text, QStringLiteral("IGI 2. \nJe"));
}

TEST(Dispatch, FailuresEscapingAHandlerReachTheDefaultErrorBox) {
    ScriptedDialogs dialogs;
    bool after = false;
    ui::DispatchEvent([] { throw Failure("Socket Error # 11001\r\nHost not found."); });
    ui::DispatchEvent([] { throw std::runtime_error("plain"); });
    ui::DispatchEvent([&] { after = true; });
    ASSERT_EQ(dialogs.errors().size(), 2u);
    EXPECT_EQ(dialogs.errors()[0], "Socket Error # 11001\r\nHost not found.");
    // The text of a standard exception goes through the same full stop rule as a Failure: "plain"
    // gains one, while the message above already ends in one.
    EXPECT_EQ(dialogs.errors()[1], "plain.");
    EXPECT_TRUE(after);
}

TEST(QuitRequest, MadeBeforeTheLoopRunsEndsTheLoopWhenItLooksForAnEvent) {
    bool handlerWentOn = false;
    // QApplication::quit() has no effect before exec() has started, so the request has to be kept
    // until the loop runs.
    ui::RequestQuit();
    handlerWentOn = true;
    QTimer safety;
    safety.setSingleShot(true);
    // Without this a lost request would hang the test run. Exit code 1 after 5000 ms fails both
    // the result check and the 4000 ms limit.
    QObject::connect(&safety, &QTimer::timeout, &safety, [] { QApplication::exit(1); });
    safety.start(5000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_TRUE(handlerWentOn);
}
