/*
 * Turns events, administration reports and poll results into log lines. EventLine and ReportLine
 * start from the same server fields, add what the kind calls for and return an entry with its
 * level, which LogDestination hands to its writer. StateLine joins its fields into plain text
 * itself, with no level or message. Nothing is kept between calls, so each line depends only on
 * the arguments.
 */
#include "watch/EventLog.h"

#include <utility>

#include "base/IntegerText.h"
#include "logfmt/LogLines.h"

namespace {

// The program's texts are in Windows-1250 and the log is in UTF-8, so each Text has to pass
// through here before it becomes a field.
std::string Utf8(const Text& text) {
    return cp1250::ToUtf8(text);
}

// The host is given even when the server has no listed name, so a line can be traced to its server
// either way.
std::vector<LogField> ServerFields(const ServerAddress& server) {
    std::vector<LogField> fields;
    if (!server.name.empty()) {
        fields.emplace_back("server", Utf8(server.name));
    }
    fields.emplace_back("host", Utf8(Describe(server)));
    return fields;
}

// The separator goes in only once something has been joined: Ann and Bob give "Ann, Bob", one nick
// stands alone, and no nicks give an empty value.
std::string Nicks(const std::vector<Text>& nicks) {
    std::string joined;
    for (const Text& nick : nicks) {
        joined += (joined.empty() ? "" : ", ") + Utf8(nick);
    }
    return joined;
}

}  // namespace

LogEntry EventLine(const ServerAddress& server, const WatchedServer& state,
                   const WatchEvent& event) {
    std::vector<LogField> fields = ServerFields(server);
    LogLevel level = LogLevel::Info;
    // There is no default case: a kind added to the enum without a case here would be logged at
    // Info with the server fields alone.
    switch (event.kind) {
        case WatchEventKind::Down:
            level = LogLevel::Warn;
            fields.emplace_back("problem", Utf8(state.lastProblem));
            break;
        case WatchEventKind::Joined:
        case WatchEventKind::Watched:
            fields.emplace_back("nicks", Nicks(event.nicks));
            break;
        // Back writes how long the server was down, if that is known (a count of 90 gives "90s"),
        // then falls through for the players, as Full and Empty have them.
        case WatchEventKind::Back:
            if (event.downFor) {
                fields.emplace_back("down_for", std::to_string(event.downFor->count()) + "s");
            }
            [[fallthrough]];
        case WatchEventKind::Full:
        case WatchEventKind::Empty:
            // Without a status there are no numbers to give, so the field is left out rather than
            // written as 0/0.
            if (state.lastStatus) {
                fields.emplace_back("players", Utf8(IntToText(state.lastStatus->playerCount)) +
                                                   "/" +
                                                   Utf8(IntToText(state.lastStatus->maxPlayers)));
            }
            break;
    }
    return {.level = level, .message = EventName(event.kind), .fields = std::move(fields)};
}

std::string StateLine(const ServerAddress& server, const WatchedServer& state) {
    std::vector<LogField> fields = ServerFields(server);
    fields.emplace_back("state", StateName(state.shown));
    // Both are checked because a status may stand beside a problem; then the problem is printed,
    // and the old map and players are not passed off as current.
    if (state.lastStatus && state.lastProblem.empty()) {
        const ServerStatus& status = *state.lastStatus;
        fields.emplace_back("name", Utf8(status.reportedName));
        fields.emplace_back("map", Utf8(status.mapName));
        fields.emplace_back("players", Utf8(IntToText(status.playerCount)) + "/" +
                                           Utf8(IntToText(status.maxPlayers)));
        fields.emplace_back("time_left", Utf8(status.timeOnMap));
    } else {
        fields.emplace_back("problem", Utf8(state.lastProblem));
    }
    std::string line;
    for (const LogField& field : fields) {
        // Only values go through LogfmtValue: the keys are the fixed words above. With 12 of 32
        // players the piece reads players=12/32.
        line += (line.empty() ? "" : " ") + field.key + "=" + LogfmtValue(field.value);
    }
    return line;
}

// The ready-made sentence is not used: the log carries the event's short name and separate fields,
// which are easier to search.
void LogDestination::tell(const WatchEvent& event, const EventText& /*text*/,
                          const ServerFacts& facts) {
    m_write(EventLine(facts.server, facts.state, event));
}

// These names are the message of the log line, so changing one breaks whatever searches the log
// for it. The empty string after the switch is reached only by a value outside the enum.
const char* ReportName(AdminReportKind kind) {
    switch (kind) {
        case AdminReportKind::BanLifted:
            return "ban_lifted";
        case AdminReportKind::BanCarried:
            return "ban_carried";
        case AdminReportKind::CarriedBanLifted:
            return "carried_ban_lifted";
        case AdminReportKind::NeedsAdministrator:
            return "needs_administrator";
        case AdminReportKind::PasswordRefused:
            return "password_refused";
        case AdminReportKind::ConsoleDropping:
            return "console_dropping";
        case AdminReportKind::RuleTold:
            return "rule";
    }
    return "";
}

LogEntry ReportLine(const ServerAddress& server, const AdminReport& report) {
    std::vector<LogField> fields = ServerFields(server);
    LogLevel level = LogLevel::Info;
    // Nick, address and ban are written for whichever kind carries them; an empty text or a ban id
    // of 0 means the report has none.
    if (!report.nick.empty()) {
        fields.emplace_back("nick", Utf8(report.nick));
    }
    if (!report.address.empty()) {
        fields.emplace_back("address", Utf8(report.address));
    }
    if (report.banId != 0) {
        fields.emplace_back("ban", std::to_string(report.banId));
    }
    switch (report.kind) {
        case AdminReportKind::BanLifted:
            break;
        // Both kinds concern a ban that came from another server, so the line names that server
        // besides the one it is about.
        case AdminReportKind::BanCarried:
        case AdminReportKind::CarriedBanLifted:
            fields.emplace_back("from", Utf8(report.fromServer));
            break;
        case AdminReportKind::NeedsAdministrator:
            level = LogLevel::Warn;
            fields.emplace_back("why", Utf8(report.why));
            break;
        // The only report logged as an error; the server fields and any common ones above say all
        // there is, so it adds none.
        case AdminReportKind::PasswordRefused:
            level = LogLevel::Error;
            break;
        case AdminReportKind::ConsoleDropping:
            level = LogLevel::Warn;
            fields.emplace_back("logins_last_hour", std::to_string(report.relogins));
            break;
        case AdminReportKind::RuleTold:
            fields.emplace_back("rule", Utf8(report.rule));
            fields.emplace_back("why", Utf8(report.why));
            break;
    }
    return {.level = level, .message = ReportName(report.kind), .fields = std::move(fields)};
}

void LogDestination::report(const AdminReport& report, const EventText& /*text*/,
                            const ServerFacts& facts) {
    m_write(ReportLine(facts.server, report));
}
