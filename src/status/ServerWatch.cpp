#include "ServerWatch.h"

#include <algorithm>

#include "IntegerText.h"

namespace {

void Notify(WatchDecision& decision, NotificationKind kind, std::vector<Text> nicks = {}) {
    decision.notifications.push_back({.kind = kind, .nicks = std::move(nicks)});
}

std::vector<Text> Joined(const std::vector<Text>& before, const std::vector<WatchedPlayer>& now) {
    std::vector<Text> nicks;
    for (const WatchedPlayer& player : now) {
        if (std::find(before.begin(), before.end(), player.id) == before.end())
            nicks.push_back(player.nick);
    }
    return nicks;
}

std::vector<Text> Ids(const std::vector<WatchedPlayer>& players) {
    std::vector<Text> ids;
    ids.reserve(players.size());
    for (const WatchedPlayer& player : players) {
        ids.push_back(player.id);
    }
    return ids;
}

void TakeAnswer(WatchMemory& memory, WatchDecision& decision, const PollOutcome& current) {
    memory.unansweredPolls = 0;
    if (memory.down) {
        // Whoever plays after a comeback is no news: the comeback is.
        memory.down = false;
        Notify(decision, NotificationKind::AnswersAgain);
    } else if (memory.knowsPlayers) {
        std::vector<Text> nicks = Joined(memory.answeredIds, current.players);
        if (!nicks.empty())
            Notify(decision, NotificationKind::PlayersJoined, std::move(nicks));
    }
    memory.knowsPlayers = true;
    memory.answeredIds = Ids(current.players);
    memory.answered = true;
}

void TakeNoAnswer(WatchMemory& memory, WatchDecision& decision, const PollOutcome& current) {
    if (memory.unansweredPolls < kUnansweredPollsUntilDown)
        ++memory.unansweredPolls;
    if (memory.down)
        return;
    if (current.crashNoticed || memory.unansweredPolls >= kUnansweredPollsUntilDown) {
        memory.down = true;
        memory.knowsPlayers = false;
        Notify(decision, NotificationKind::StoppedAnswering);
    }
}

WatchShown Shown(const WatchMemory& memory, const PollOutcome& current) {
    // The crash pauses polling too; the crash is what the user must see.
    if (memory.down)
        return WatchShown::Down;
    if (current.paused)
        return WatchShown::Paused;
    if (memory.unansweredPolls > 0 || current.failureCount > 0)
        return WatchShown::NotAnswering;
    return memory.answered ? WatchShown::Answering : WatchShown::Waiting;
}

}  // namespace

WatchDecision DecideWatch(const WatchMemory& previous, const PollOutcome& current) {
    WatchDecision decision;
    WatchMemory memory = current.serverChanged ? WatchMemory{} : previous;
    // After a pause the players may have changed unseen.
    if (current.paused)
        memory.knowsPlayers = false;
    switch (current.result) {
        case PollResult::Answer:
            TakeAnswer(memory, decision, current);
            break;
        case PollResult::NoAnswer:
        case PollResult::Failure:
            TakeNoAnswer(memory, decision, current);
            break;
        case PollResult::NotPolled:
            break;
    }
    decision.shown = Shown(memory, current);
    decision.memory = std::move(memory);
    return decision;
}

bool IsWanted(const WatchNotification& notification, const NotificationSwitches& switches) {
    switch (notification.kind) {
        case NotificationKind::StoppedAnswering:
            return switches.stoppedAnswering;
        case NotificationKind::AnswersAgain:
            return switches.answersAgain;
        case NotificationKind::PlayersJoined:
            return switches.playersJoined;
    }
    return false;
}

NotificationTexts NotificationText(const WatchNotification& notification, const Text& serverName) {
    switch (notification.kind) {
        case NotificationKind::StoppedAnswering:
            return {PL("Serwer nie odpowiada"),
                    "Serwer " + serverName + PL(" przestał odpowiadać.")};
        case NotificationKind::AnswersAgain:
            return {PL("Serwer znów odpowiada"), "Serwer " + serverName + PL(" znów odpowiada.")};
        case NotificationKind::PlayersJoined: {
            Text names;
            for (const Text& nick : notification.nicks) {
                names += (names.empty() ? "" : ", ") + nick;
            }
            if (notification.nicks.size() == 1)
                return {"Nowy gracz", "Do serwera " + serverName + PL(" dołączył ") + names + "."};
            return {"Nowi gracze", "Do serwera " + serverName + PL(" dołączyli: ") + names + "."};
        }
    }
    return {};
}

Text TimeAgo(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    if (seconds < 60)
        return IntToText(seconds) + " s temu";
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60)
        return IntToText(minutes) + " min temu";
    return IntToText(minutes / 60) + " h " + IntToText(minutes % 60) + " min temu";
}

namespace {

Text StateLine(WatchShown shown, std::int32_t failureCount) {
    switch (shown) {
        case WatchShown::Waiting:
            return PL("Czekam na pierwszą odpowiedź");
        case WatchShown::Answering:
            return "Serwer odpowiada";
        case WatchShown::NotAnswering:
            if (failureCount > 0)
                return PL("Błędy połączenia: ") + IntToText(failureCount);
            return "Serwer nie odpowiada";
        case WatchShown::Down:
            return PL("Serwer przestał odpowiadać");
        case WatchShown::Paused:
            return "Odpytywanie wstrzymane";
    }
    return {};
}

}  // namespace

Text TrayTooltip(const TraySummary& summary) {
    Text tip = "Zorbalin: " + summary.listedName;
    if (summary.lastStatus) {
        const ServerStatus& status = *summary.lastStatus;
        tip += "\n" + status.ReportedName;
        tip += "\nMapa: " + status.MapName;
        tip += "\nGracze: " + IntToText(status.PlayerCount) + "/" + IntToText(status.MaxPlayers);
    }
    tip += "\n" + StateLine(summary.shown, summary.failureCount);
    if (summary.secondsSinceAnswer)
        tip += PL("\nOstatnia odpowiedź: ") + TimeAgo(*summary.secondsSinceAnswer);
    return tip;
}
