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

std::optional<double> Number(const Text& text) {
    std::int32_t value = 0;
    if (!TryTextToInt(text, value)) {
        return std::nullopt;
    }
    return static_cast<double>(value);
}

const char* Flag(const Text& takOrNie) {
    return takOrNie == "TAK" ? "true" : "false";
}

void ServerMetrics(const ProbeReport& report, Exposition& out) {
    const ServerStatus& status = report.result.status;
    const TeamPlayers teams = PlayersByTeam(report.result.players, report.result.listed);

    out.family("igi2_server_info", Type::Gauge,
               "The server's settings as labels; the value is always 1.");
    out.sample("igi2_server_info",
               {{"server_name", Utf8(status.reportedName)},
                {"server_port", Utf8(status.reportedPort)},
                {"map", Utf8(status.mapName)},
                {"game_type", Utf8(status.gameType)},
                {"auto_team_balance", Flag(status.autoTeamBalance)},
                {"dedicated", Flag(status.dedicated)},
                {"password_protected", Flag(status.passwordProtected)}},
               1);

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

void PlayerMetrics(const ProbeReport& report, Exposition& out) {
    const TeamPlayers teams = PlayersByTeam(report.result.players, report.result.listed);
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
    for (const Column& column : columns) {
        out.family(column.name, Type::Gauge, column.help);
        // A server may list the same player twice; a series may appear once.
        std::set<std::vector<Label>> written;
        for (const auto& [team, players] :
             {std::pair{"igi", &teams.igi}, {"consp", &teams.consp}}) {
            for (const PlayerSlot* slot : *players) {
                const std::optional<double> value = Number(slot->*column.field);
                std::vector<Label> labels = {
                    {"player_id", Utf8(slot->id)}, {"nick", Utf8(slot->nick)}, {"team", team}};
                if (value && written.insert(labels).second) {
                    out.sample(column.name, labels, *value * column.scale);
                }
            }
        }
    }
}

}  // namespace

const std::vector<std::string>& FailureKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> distinct;
        for (const FailureLabel& row : kFailureLabels) {
            if (std::find(distinct.begin(), distinct.end(), row.kind) == distinct.end()) {
                distinct.emplace_back(row.kind);
            }
        }
        return distinct;
    }();
    return kinds;
}

std::optional<std::string> FailureKind(const QueryOutcome& outcome) {
    if (outcome.answered()) {
        return std::nullopt;
    }
    for (const FailureLabel& row : kFailureLabels) {
        if (row.failure == *outcome.failure) {
            return row.kind;
        }
    }
    return "network_error";  // not reached: every failure has its row
}

std::optional<std::int64_t> SecondsOfClock(const Text& clock) {
    std::vector<std::int64_t> parts;
    std::int64_t part = -1;
    for (const char c : clock) {
        if (c >= '0' && c <= '9') {
            part = (part < 0 ? 0 : part) * 10 + (c - '0');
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
    if (part < 0 || parts.size() > 2) {
        return std::nullopt;
    }
    parts.push_back(part);
    std::int64_t seconds = 0;
    for (const std::int64_t p : parts) {
        seconds = seconds * 60 + p;
    }
    return seconds;
}

std::string ProbeExpositionText(const ProbeReport& report) {
    Exposition out;
    const std::optional<std::string> failure = FailureKind(report.result.outcome);
    out.family("probe_success", Type::Gauge, "Whether the server answered with a status reply.");
    out.sample("probe_success", failure ? 0 : 1);
    out.family("probe_duration_seconds", Type::Gauge, "How long the probe took.");
    out.sample("probe_duration_seconds", report.duration.count());
    out.family("probe_timeout_seconds", Type::Gauge,
               "How long the probe could wait for the answer.");
    out.sample("probe_timeout_seconds", report.timeout.count());
    out.family("igi2_probe_failure", Type::Gauge,
               "Why the probe failed: 1 for the kind of failure, 0 for the others.");
    for (const std::string& kind : FailureKinds()) {
        out.sample("igi2_probe_failure", {{"kind", kind}}, failure == kind ? 1 : 0);
    }
    if (!failure) {
        ServerMetrics(report, out);
        if (report.playerMetrics) {
            PlayerMetrics(report, out);
        }
    }
    return out.text();
}
