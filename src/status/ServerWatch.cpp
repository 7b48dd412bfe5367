#include "status/ServerWatch.h"

#include <algorithm>

#include "base/IntegerText.h"
#include "base/Translation.h"

namespace {

void Notify(WatchDecision& decision, NotificationKind kind, std::vector<Text> nicks = {}) {
    decision.notifications.push_back({.kind = kind, .nicks = std::move(nicks)});
}

std::vector<Text> Joined(const std::vector<Text>& before, const std::vector<WatchedPlayer>& now) {
    std::vector<Text> nicks;
    for (const WatchedPlayer& player : now) {
        if (std::find(before.begin(), before.end(), player.id) == before.end()) {
            nicks.push_back(player.nick);
        }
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
        if (!nicks.empty()) {
            Notify(decision, NotificationKind::PlayersJoined, std::move(nicks));
        }
    }
    memory.knowsPlayers = true;
    memory.answeredIds = Ids(current.players);
    memory.answered = true;
}

void TakeNoAnswer(WatchMemory& memory, WatchDecision& decision, const PollOutcome& current) {
    if (memory.unansweredPolls < kUnansweredPollsUntilDown) {
        ++memory.unansweredPolls;
    }
    if (memory.down) {
        return;
    }
    if (current.crashNoticed || memory.unansweredPolls >= kUnansweredPollsUntilDown) {
        memory.down = true;
        memory.knowsPlayers = false;
        Notify(decision, NotificationKind::StoppedAnswering);
    }
}

WatchShown Shown(const WatchMemory& memory, const PollOutcome& current) {
    // The crash pauses polling too; the crash is what the user must see.
    if (memory.down) {
        return WatchShown::Down;
    }
    if (current.paused) {
        return WatchShown::Paused;
    }
    if (memory.unansweredPolls > 0 || current.failureCount > 0) {
        return WatchShown::NotAnswering;
    }
    return memory.answered ? WatchShown::Answering : WatchShown::Waiting;
}

}  // namespace

WatchDecision DecideWatch(const WatchMemory& previous, const PollOutcome& current) {
    WatchDecision decision;
    WatchMemory memory = current.serverChanged ? WatchMemory{} : previous;
    // After a pause the players may have changed unseen.
    if (current.paused) {
        memory.knowsPlayers = false;
    }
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
            return {Tr("Tray", "Serwer nie odpowiada"),
                    WithArg(Tr("Tray", "Serwer %1 przestał odpowiadać."), serverName)};
        case NotificationKind::AnswersAgain:
            return {Tr("Tray", "Serwer znów odpowiada"),
                    WithArg(Tr("Tray", "Serwer %1 znów odpowiada."), serverName)};
        case NotificationKind::PlayersJoined: {
            Text names;
            for (const Text& nick : notification.nicks) {
                names += (names.empty() ? "" : ", ") + nick;
            }
            if (notification.nicks.size() == 1) {
                return {Tr("Tray", "Nowy gracz"),
                        WithArgs(Tr("Tray", "Do serwera %1 dołączył %2."), {serverName, names})};
            }
            return {Tr("Tray", "Nowi gracze"),
                    WithArgs(Tr("Tray", "Do serwera %1 dołączyli: %2."), {serverName, names})};
        }
    }
    return {};
}

Text TimeAgo(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    if (seconds < 60) {
        return WithArg(Tr("Tray", "%1 s temu"), IntToText(seconds));
    }
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60) {
        return WithArg(Tr("Tray", "%1 min temu"), IntToText(minutes));
    }
    return WithArgs(Tr("Tray", "%1 h %2 min temu"),
                    {IntToText(minutes / 60), IntToText(minutes % 60)});
}

namespace {

Text StateLine(WatchShown shown, std::int32_t failureCount) {
    switch (shown) {
        case WatchShown::Waiting:
            return Tr("Tray", "Czekam na pierwszą odpowiedź");
        case WatchShown::Answering:
            return Tr("Tray", "Serwer odpowiada");
        case WatchShown::NotAnswering:
            if (failureCount > 0) {
                return WithArg(Tr("Tray", "Błędy połączenia: %1"), IntToText(failureCount));
            }
            return Tr("Tray", "Serwer nie odpowiada");
        case WatchShown::Down:
            return Tr("Tray", "Serwer przestał odpowiadać");
        case WatchShown::Paused:
            return Tr("Tray", "Odpytywanie wstrzymane");
    }
    return {};
}

}  // namespace

Text TrayTooltip(const TraySummary& summary) {
    Text tip = "Zorbalin: " + summary.listedName;
    if (summary.lastStatus) {
        const ServerStatus& status = *summary.lastStatus;
        tip += "\n" + status.reportedName;
        tip += "\n" + WithArg(Tr("Tray", "Mapa: %1"), status.mapName);
        tip += "\n" + WithArgs(Tr("Tray", "Gracze: %1/%2"),
                               {IntToText(status.playerCount), IntToText(status.maxPlayers)});
    }
    tip += "\n" + StateLine(summary.shown, summary.failureCount);
    if (summary.secondsSinceAnswer) {
        tip += "\n" +
               WithArg(Tr("Tray", "Ostatnia odpowiedź: %1"), TimeAgo(*summary.secondsSinceAnswer));
    }
    return tip;
}
