/*
 * Turns a finished probe into the metrics text of a scrape. ProbeExpositionText writes the probe's
 * own families for every outcome, then, only for an answered probe, the server's and, if the
 * report asks for them, the players'. All go into one Exposition, each family announced before its
 * samples. A server text that should be a number or a clock but does not parse leaves its sample
 * out, so that no made-up 0 is reported. FailureReasons and FailureReason read the same table,
 * which keeps the reason labels and the reason of a probe in step.
 */
#include "exporter/ProbeMetrics.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/IntegerText.h"
#include "exporter/Exposition.h"
#include "status/StatusPresentation.h"

namespace {

using Type = Exposition::Type;

std::string Utf8(const Text& text) {
    return cp1250::ToUtf8(text);
}

// Empty when the text does not parse, which callers take as "write no sample". A 32-bit integer
// fits a double exactly.
std::optional<double> Number(const Text& text) {
    std::int32_t value = 0;
    if (!TryTextToInt(text, value)) {
        return std::nullopt;
    }
    return static_cast<double>(value);
}

// The server's yes/no settings come as "TAK" or "NIE".
double Flag(const Text& takOrNie) {
    // Whatever is not exactly "TAK", an empty text included, counts as no.
    return takOrNie == "TAK" ? 1 : 0;
}

void ServerMetrics(const ProbeReport& report, Exposition& out) {
    const ServerStatus& status = report.result.status;
    // The team lists hold pointers to player slots, not copies, so the report must outlive them.
    const TeamPlayers teams = PlayersByTeam(report.result.players, report.result.listed);

    // Only what stays for the server's life: a label that changed every
    // round would start a new series each time.
    out.family("igi2_server_info", Type::Gauge,
               "The server's name, port and game type as labels; the value is always 1.");
    out.sample("igi2_server_info",
               {{"server_name", ServerLabel(status.reportedName)},
                {"server_port", Utf8(status.reportedPort)},
                {"game_type", Utf8(status.gameType)}},
               1);
    out.family("igi2_map_info", Type::Gauge,
               "The map being played as a label; the value is always 1.");
    // The map is a family of its own because it changes during the server's life: as a label of
    // igi2_server_info it would start a new series there with each map.
    out.sample("igi2_map_info", {{"map", ServerLabel(status.mapName)}}, 1);

    const struct {
        const char* name;
        const char* help;
        const Text& value;
    } flags[] = {
        {"igi2_auto_team_balance", "1 when the server balances the teams itself, else 0.",
         status.autoTeamBalance},
        {"igi2_dedicated", "1 for a dedicated server, else 0.", status.dedicated},
        {"igi2_password_protected", "1 when joining takes a password, else 0.",
         status.passwordProtected},
    };
    for (const auto& flag : flags) {
        out.family(flag.name, Type::Gauge, flag.help);
        out.sample(flag.name, Flag(flag.value));
    }

    out.family("igi2_players", Type::Gauge, "Players on the server, as the server counts them.");
    out.sample("igi2_players", status.playerCount);
    out.family("igi2_max_players", Type::Gauge, "The server's player limit.");
    out.sample("igi2_max_players", status.maxPlayers);

    out.family("igi2_team_players", Type::Gauge,
               "Players listed in the reply, by team (at most 65 in all).");
    out.sample("igi2_team_players", {{"team", "igi"}}, static_cast<double>(teams.igi.size()));
    out.sample("igi2_team_players", {{"team", "consp"}}, static_cast<double>(teams.consp.size()));

    const std::optional<double> igiWon = Number(status.igiRoundsWon);
    const std::optional<double> conspWon = Number(status.conspRoundsWon);
    // The family is announced only if at least one team has a number, and each team is judged
    // alone: with "3" for igi and an unreadable text for consp, only the igi sample is written.
    if (igiWon || conspWon) {
        out.family("igi2_team_rounds_won", Type::Gauge, "Rounds won on this map, by team.");
        if (igiWon) {
            out.sample("igi2_team_rounds_won", {{"team", "igi"}}, *igiWon);
        }
        if (conspWon) {
            out.sample("igi2_team_rounds_won", {{"team", "consp"}}, *conspWon);
        }
    }
    if (const std::optional<std::int64_t> left = SecondsOfClock(status.timeOnMap)) {
        out.family("igi2_map_time_left_seconds", Type::Gauge, "Time left on the current map.");
        out.sample("igi2_map_time_left_seconds", static_cast<double>(*left));
    }
}

// The player series are keyed by the player's number alone, so that a rename
// or a change of team does not start new series of kills, deaths and ping;
// the nick and the team are on igi2_player_info, to be joined on player_id.
void PlayerMetrics(const ProbeReport& report, Exposition& out) {
    const TeamPlayers teams = PlayersByTeam(report.result.players, report.result.listed);
    // Points into the report's slots; valid only while the report is.
    struct Listed {
        const PlayerSlot* slot;
        const char* team;
    };
    // A server may list the same player twice; a series may appear once, and
    // the first listing is the one written.
    std::vector<Listed> players;
    std::set<std::string> ids;
    // The igi list is walked before consp, so an id found in both teams is kept as igi. Ids are
    // compared as the UTF-8 text that becomes the label, since two samples with equal labels would
    // make the scrape's text invalid.
    for (const auto& [team, slots] : {std::pair{"igi", &teams.igi}, {"consp", &teams.consp}}) {
        for (const PlayerSlot* slot : *slots) {
            if (ids.insert(Utf8(slot->id)).second) {
                players.push_back({slot, team});
            }
        }
    }

    out.family("igi2_player_info", Type::Gauge,
               "The nick and team of each player number; the value is always 1.");
    for (const Listed& player : players) {
        out.sample("igi2_player_info",
                   {{"player_id", Utf8(player.slot->id)},
                    {"nick", ServerLabel(player.slot->nick)},
                    {"team", player.team}},
                   1);
    }
    // One row per numeric player family: the slot's field to read, and the factor that brings it
    // to the metric's unit. A ping of "45" becomes 45 * 0.001 = 0.045 seconds.
    struct Column {
        const char* name;
        const char* help;
        Text PlayerSlot::*field;
        double scale;
    };
    const Column columns[] = {
        {"igi2_player_kills", "Kills of one player on this map.", &PlayerSlot::kills, 1},
        {"igi2_player_deaths", "Deaths of one player on this map.", &PlayerSlot::deaths, 1},
        {"igi2_player_ping_seconds", "Ping of one player.", &PlayerSlot::ping, 0.001},
    };
    // Families outside, players inside: the text format wants all samples of one family together.
    // A field that is no number drops that one sample and leaves the player's others.
    for (const Column& column : columns) {
        out.family(column.name, Type::Gauge, column.help);
        for (const Listed& player : players) {
            if (const std::optional<double> value = Number(player.slot->*column.field)) {
                out.sample(column.name, {{"player_id", Utf8(player.slot->id)}},
                           *value * column.scale);
            }
        }
    }
}

}  // namespace

const std::vector<std::string>& FailureReasons() {
    // Built on the first call and shared afterwards; the language makes that initialisation safe
    // across threads. Several failures may share a reason, so repeats are dropped, and the order
    // of first appearance in the table is kept.
    static const std::vector<std::string> reasons = [] {
        std::vector<std::string> distinct;
        for (const FailureLabel& row : kFailureLabels) {
            if (std::find(distinct.begin(), distinct.end(), row.reason) == distinct.end()) {
                distinct.emplace_back(row.reason);
            }
        }
        return distinct;
    }();
    return reasons;
}

std::optional<std::string> FailureReason(const QueryOutcome& outcome) {
    if (outcome.answered()) {
        return std::nullopt;
    }
    for (const FailureLabel& row : kFailureLabels) {
        // Reads the failure without a test: an outcome that is not answered must have one set.
        if (row.failure == *outcome.failure) {
            return row.reason;
        }
    }
    return "network_error";  // not reached: every failure has its row
}

std::string ServerLabel(const Text& text) {
    // Converted before the cut, so that the limit applies to the UTF-8 text that is sent.
    return CutToCharacters(Utf8(text), kLongestServerLabel);
}

// Reads one to three numbers parted by colons, the last being seconds: "45" gives 45, "12:34"
// gives 12 * 60 + 34 = 754. Parts are not held below 60, so "0:90" gives 90. Any other character,
// a space or a sign included, gives nothing.
std::optional<std::int64_t> SecondsOfClock(const Text& clock) {
    std::vector<std::int64_t> parts;
    // -1 means no digit since the start or the last colon. That is how an empty text, ":30", "5:"
    // and "1::2" are told from a real 0 and refused.
    std::int64_t part = -1;
    for (const char c : clock) {
        if (c >= '0' && c <= '9') {
            part = (part < 0 ? 0 : part) * 10 + (c - '0');
            // Tested after each digit, so a long run of digits cannot overflow; three parts at
            // this limit still fit 64 bits when multiplied out below.
            if (part > 1'000'000'000) {
                return std::nullopt;
            }
        } else if (c == ':' && part >= 0) {
            parts.push_back(part);
            part = -1;
        } else {
            return std::nullopt;
        }
    }
    // The last number is not yet in `parts`, so two there means three in all.
    if (part < 0 || parts.size() > 2) {
        return std::nullopt;
    }
    parts.push_back(part);
    std::int64_t seconds = 0;
    for (const std::int64_t p : parts) {
        // Each step moves the earlier parts up by 60: "1:02:03" goes 1, then 62, then 3723.
        seconds = seconds * 60 + p;
    }
    return seconds;
}

std::string ProbeExpositionText(const ProbeReport& report) {
    Exposition out;
    const QueryResult& result = report.result;
    const std::optional<std::string> failure = FailureReason(result.outcome);
    out.family("probe_success", Type::Gauge, "Whether the server answered with a status reply.");
    out.sample("probe_success", failure ? 0 : 1);
    out.family("probe_duration_seconds", Type::Gauge, "How long the probe took.");
    out.sample("probe_duration_seconds", report.duration.count());
    // These two with the blackbox exporter's own help texts, as its
    // dashboards know them. The channel speaks IPv4 only: 4 once the name is
    // looked up, 0 when it was not.
    out.family("probe_dns_lookup_time_seconds", Type::Gauge,
               "Returns the time taken for probe dns lookup in seconds");
    out.sample("probe_dns_lookup_time_seconds", result.lookupTime.count());
    out.family("probe_ip_protocol", Type::Gauge,
               "Specifies whether probe ip protocol is IP4 or IP6");
    out.sample("probe_ip_protocol", result.address.empty() ? 0 : 4);
    out.family("probe_timeout_seconds", Type::Gauge,
               "How long the probe could wait for the answer.");
    out.sample("probe_timeout_seconds", report.timeout.count());
    out.family("igi2_probe_failure", Type::Gauge,
               "Why the probe failed: 1 for the reason, 0 for the others.");
    // Every reason is written each time, with 0 where it does not apply, so that its series does
    // not come and go. After an answer `failure` is empty and equals no reason, so all are 0.
    for (const std::string& reason : FailureReasons()) {
        out.sample("igi2_probe_failure", {{"reason", reason}}, failure == reason ? 1 : 0);
    }
    // The status is used only after an answer; a failed probe ends with the families above.
    if (!failure) {
        ServerMetrics(report, out);
        if (report.playerMetrics) {
            PlayerMetrics(report, out);
        }
    }
    return out.text();
}
