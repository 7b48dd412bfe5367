/*
 * Turns one finished probe into a plain-text account, with no network work of its own.
 * ProbeDebugText appends target, time-out, exchange, decoded fields and metrics in that order,
 * mostly from helpers that return finished lines. The server's texts are converted from
 * Windows-1250 to UTF-8, while the raw reply goes through EscapeReply, which keeps its exact bytes
 * readable. The failure reason comes from FailureReason, which the metrics at the end use too, so
 * the two agree.
 */
#include "exporter/ProbeDebug.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "exporter/Exposition.h"
#include "status/StatusReply.h"

namespace {

std::string Seconds(double seconds) {
    return FormatValue(seconds) + " s";
}

std::string Seconds(std::chrono::milliseconds milliseconds) {
    // Divides as double, so that parts of a second survive: 1500 ms gives 1.5.
    return Seconds(static_cast<double>(milliseconds.count()) / 1000);
}

// A text of the server in double quotes, its control characters escaped, so
// that a name with a line feed cannot break the account's layout.
std::string Quoted(const Text& text) {
    std::string quoted = "\"";
    // Converted first, escaped byte by byte after: the bytes of a multi-byte character are all
    // 0x80 or above and pass unchanged. The unsigned cast keeps them from comparing below 0x20
    // where char is signed.
    for (const char c : cp1250::ToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The steps of ProbeTimeout, in words, ending in the time-out the probe had.
std::string TimeoutArithmetic(const ProbeDebugReport& report) {
    const ProbeTimeouts& timeouts = report.timeouts;
    const std::string waited = Seconds(report.probe.timeout.count());
    const std::string& header = report.scrapeTimeoutHeader;
    if (header.empty()) {
        return "  no X-Prometheus-Scrape-Timeout-Seconds header: --probe.timeout, " +
               Seconds(timeouts.longest) + "\n  the probe waits " + waited + "\n";
    }
    double seconds = 0;
    // Text that is no number leaves seconds at 0, which ends in the half branch below with its
    // minimum of 1 ms.
    std::from_chars(header.data(), header.data() + header.size(), seconds);
    const double scrape = std::min(seconds * 1000, 1e9);
    const auto offset = static_cast<double>(timeouts.offset.count());
    std::string text = "  X-Prometheus-Scrape-Timeout-Seconds: " + header + "\n";
    // In milliseconds, with an offset of 500: a header of 10 gives 10000 - 500 = 9500, shown as
    // 9.5 s; one of 0.4 gives 400, not longer than the offset, so half of it, 200, is shown as 0.2
    // s.
    if (scrape > offset) {
        text += "  less --timeout-offset " + Seconds(timeouts.offset) + ": " +
                Seconds(std::floor(scrape - offset) / 1000) + "\n";
    } else {
        text += "  not longer than --timeout-offset " + Seconds(timeouts.offset) +
                ": half of it, " + Seconds(std::max(1.0, std::floor(scrape / 2)) / 1000) + "\n";
    }
    return text + "  at most --probe.timeout " + Seconds(timeouts.longest) + ": the probe waits " +
           waited + "\n";
}

std::string ExchangeSteps(const ProbeDebugReport& report) {
    const QueryResult& result = report.probe.result;
    std::string text;
    // Without an address there was nowhere to send to, so the sent line is left out; the time
    // spent is still shown.
    if (result.address.empty()) {
        text += "  the address was not looked up (" + Seconds(result.lookupTime.count()) + ")\n";
    } else {
        text += "  address: " + cp1250::ToUtf8(result.address) + ", looked up in " +
                Seconds(result.lookupTime.count()) + "\n";
        text += "  sent: " + EscapeReply(Text(kStatusQuery)) + " to " +
                cp1250::ToUtf8(result.address) + ":" + std::to_string(report.server.port) + "\n";
    }
    if (result.reply.empty()) {
        text += "  reply: none\n";
    } else {
        text += "  reply: " + std::to_string(result.reply.size()) +
                " bytes, those outside printable ASCII as \\xHH:\n" + EscapeReply(result.reply) +
                "\n";
    }
    const std::optional<std::string> failure = FailureReason(result.outcome);
    text += "  outcome: ";
    text += failure ? "failed, " + *failure + ": " + cp1250::ToUtf8(result.outcome.problem)
                    : std::string("answered");
    return text + "\n  took: " + Seconds(report.probe.duration.count()) + "\n";
}

std::string Decoded(const QueryResult& result) {
    const ServerStatus& status = result.status;
    // References into the status, not copies: the table must not outlive `result`.
    const struct {
        const char* name;
        const Text& value;
    } fields[] = {
        {"server name", status.reportedName},
        {"port", status.reportedPort},
        {"map", status.mapName},
        {"game type", status.gameType},
        {"time left", status.timeOnMap},
        {"auto team balance", status.autoTeamBalance},
        {"dedicated", status.dedicated},
        {"password", status.passwordProtected},
        {"rounds won, IGI", status.igiRoundsWon},
        {"rounds won, Consp", status.conspRoundsWon},
    };
    std::string text;
    for (const auto& field : fields) {
        text += "  " + std::string(field.name) + ": " + Quoted(field.value) + "\n";
    }
    text += "  players: " + std::to_string(status.playerCount) + " of " +
            std::to_string(status.maxPlayers) + ", " + std::to_string(result.listed) + " listed\n";
    // Only the first `listed` slots are shown, so `listed` must not exceed the slots that
    // `players` holds.
    for (int i = 0; i < result.listed; ++i) {
        const PlayerSlot& slot = result.players[static_cast<std::size_t>(i)];
        text += "    id " + Quoted(slot.id) + " team " + Quoted(slot.team) + " kills " +
                Quoted(slot.kills) + " deaths " + Quoted(slot.deaths) + " ping " +
                Quoted(slot.ping) + " nick " + Quoted(slot.nick) + "\n";
    }
    return text;
}

}  // namespace

std::string EscapeReply(const Text& reply) {
    std::string text;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const auto byte = static_cast<unsigned char>(reply[i]);
        // A backslash before x would read as an escape, so it is escaped itself: the four reply
        // characters \x41 become \x5Cx41. The size test keeps the look ahead inside the reply.
        const bool escapeOfOurs = byte == '\\' && i + 1 < reply.size() && reply[i + 1] == 'x';
        if (byte >= 0x20 && byte < 0x7F && !escapeOfOurs) {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

std::string ProbeDebugText(const ProbeDebugReport& report) {
    const QueryResult& result = report.probe.result;
    std::string text = "Probe of " + cp1250::ToUtf8(Describe(report.server)) + "\n\nTarget\n" +
                       "  host: " + Quoted(report.server.host) +
                       ", port: " + std::to_string(report.server.port) + "\n";
    text += "\nTime-out\n" + TimeoutArithmetic(report);
    text += "\nExchange\n" + ExchangeSteps(report);
    // A failed probe gets no Decoded section; the metrics follow either way.
    if (result.outcome.answered()) {
        text += "\nDecoded\n" + Decoded(result);
    }
    return text + "\nMetrics a scrape gets\n" + ProbeExpositionText(report.probe);
}
