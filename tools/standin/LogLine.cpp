/*
 * Turns one received datagram into one line of log text: local time, sender, the bytes made
 * readable, their count and what became of them. LogLine builds the line and leaves the bytes to
 * Escaped, which keeps line breaks and control bytes from breaking it up.
 */
#include "standin/LogLine.h"

#include <cstdio>
#include <ctime>

namespace standin {

std::string Escaped(const Text& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // A plain char may be negative; the unsigned value keeps the ranges below right and both
        // kHex indexes within 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte >= 0x20 && byte < 0x7F) {
            // Bytes from 0x80 up are shown as UTF-8 letters where they have a visible form. The
            // no-break space (0xA0) and soft hyphen (0xAD) would be invisible, so they appear as
            // "\xA0" and "\xAD".
            out += c;
        } else if (const char32_t shown = cp1250::ToUnicode(byte);
                   byte >= 0x80 && shown > 0xA0 && shown != 0xAD) {
            out += cp1250::ToUtf8(Text(1, c));
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string LogLine(const ReceivedDatagram& datagram) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(datagram.wallClock);
    const auto millis =
        duration_cast<milliseconds>(datagram.wallClock.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis));

    // The count is of the bytes received, not of the escaped text: "a" and a line feed show as
    // "a\n" and count as 2 bytes.
    std::string line = std::string(clock) + " " + datagram.sender + " |" + Escaped(datagram.bytes) +
                       "| " + std::to_string(datagram.bytes.size()) +
                       (datagram.bytes.size() == 1 ? " byte, " : " bytes, ");
    const std::size_t n = datagram.replies.size();
    // The first flag that is set decides the wording, so the order of these tests matters when
    // several are. If replies were dropped and none is listed, the line says "0 replies (2
    // dropped)" rather than "not answered".
    if (datagram.silenced) {
        line += "silent: not answered";
    } else if (datagram.restarting) {
        line += "restarting: not answered";
    } else if (datagram.dropped) {
        line += "dropped: not carried out";
    } else if (datagram.notLoggedIn) {
        line += "not logged in: not carried out";
    } else if (n == 0 && datagram.repliesDropped == 0) {
        line += "not answered";
    } else {
        line += std::to_string(n) + (n == 1 ? " reply" : " replies");
        if (datagram.repliesDropped > 0) {
            line += " (" + std::to_string(datagram.repliesDropped) + " dropped)";
        }
    }
    return line;
}

}  // namespace standin
