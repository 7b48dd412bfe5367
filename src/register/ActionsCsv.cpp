/*
 * Builds the whole journal export as one string in memory, and separately gives each action kind
 * its translated name. The export writes StableName instead of that translation, so its kind
 * column does not change with the language. Texts are converted from Windows-1250 to UTF-8 first,
 * then every cell, headings included, goes through Field.
 */
#include "register/ActionsCsv.h"

#include <cstddef>

#include "base/Translation.h"

namespace reg {

namespace {

// Expects UTF-8 and returns the cell with its quotes: =a"b becomes "'=a""b", and an empty text
// becomes "".
std::string Field(const std::string& utf8) {
    std::string out = "\"";
    if (!utf8.empty()) {
        const char first = utf8.front();
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
            first == '\r') {
            out += '\'';
        }
    }
    // Working byte by byte cannot split a letter, since UTF-8 never uses the quote's byte inside a
    // multi-byte character.
    for (const char c : utf8) {
        if (c == '"') {
            out += "\"\"";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

Text ActionKindName(ActionKind kind) {
    switch (kind) {
        case ActionKind::Login:
            return Tr("PlayerRegister", "logowanie");
        case ActionKind::Command:
            return Tr("PlayerRegister", "komenda");
        case ActionKind::Repeated:
            return Tr("PlayerRegister", "powtarzane");
        case ActionKind::Greeting:
            return Tr("PlayerRegister", "powitanie");
        case ActionKind::Finger:
            return Tr("PlayerRegister", "adresy graczy");
        case ActionKind::Kick:
            return Tr("PlayerRegister", "wyrzucenie");
        case ActionKind::Ban:
            return Tr("PlayerRegister", "ban");
        case ActionKind::Unban:
            return Tr("PlayerRegister", "odbanowanie");
        case ActionKind::ListBan:
            return Tr("PlayerRegister", "lista banów");
    }
    // Reached only by a value outside the enumerators; without a default, compilers can warn about
    // a kind with no case.
    return {};
}

std::string ActionsCsv(const std::vector<ActionRecord>& actions,
                       const std::function<std::string(WallTime)>& formatTime) {
    std::string csv = "\xEF\xBB\xBF";
    // Matched to the fields array below by position alone, so a column must be added or moved in
    // both.
    const char* const header[] = {"time", "server",  "host",   "port",      "kind",
                                  "who",  "command", "reason", "ban_until", "reply"};
    for (std::size_t i = 0; i < std::size(header); ++i) {
        csv += (i == 0 ? "" : ",") + Field(header[i]);
    }
    csv += "\r\n";
    for (const ActionRecord& a : actions) {
        std::string banUntil;
        // An empty cell means no ban record, while "permanent" means a recorded ban without an
        // end.
        if (a.banId) {
            banUntil = a.banUntil ? formatTime(*a.banUntil) : "permanent";
        }
        const std::string fields[] = {
            formatTime(a.action.at),
            cp1250::ToUtf8(a.server.name),
            cp1250::ToUtf8(a.server.host),
            std::to_string(a.server.port),
            cp1250::ToUtf8(StableName(a.action.kind)),
            cp1250::ToUtf8(a.action.who),
            cp1250::ToUtf8(a.action.command),
            cp1250::ToUtf8(a.action.reason),
            banUntil,
            cp1250::ToUtf8(a.action.reply),
        };
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            csv += (f == 0 ? "" : ",") + Field(fields[f]);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace reg
