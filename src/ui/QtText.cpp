/*
 * Converts texts between single bytes and UTF-16, one character at a time, through the cp1250
 * functions.
 */
#include "ui/QtText.h"

#include <QStringView>

namespace ui {

QString ToQt(const Text& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        // Plain char may be signed; the cast keeps bytes from 128 up from turning negative.
        out += QChar(static_cast<char16_t>(cp1250::ToUnicode(static_cast<unsigned char>(c))));
    }
    return out;
}

Text FromQt(const QString& text) {
    Text out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The bound check comes before the look ahead, so a high surrogate at the very end is
        // handled as a single unit below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;  // one character outside the code page, one replacement
            out += cp1250::kReplacement;
            continue;
        }
        unsigned char byte = 0;
        out +=
            cp1250::FromUnicode(c.unicode(), byte) ? static_cast<char>(byte) : cp1250::kReplacement;
    }
    return out;
}

}  // namespace ui
