/*
 * Turns poll outcomes into watch events and a state to show, then puts both into words.
 * DecideWatch copies the previous memory, drops from it what a server change or a pause makes
 * worthless, takes in the answer or its absence, releases joins that are due and derives the shown
 * state last. Nothing is kept here between calls, so the caller has to pass each decision's memory
 * into the next call, in the order the outcomes came. The switches play no part in a decision: an
 * event that IsWanted turns down has already changed the memory.
 */
#include "status/ServerWatch.h"

#include <algorithm>

#include "base/IntegerText.h"
#include "base/Translation.h"

namespace {

void Notify(WatchDecision& decision, WatchEventKind kind, std::vector<Text> nicks = {}) {
    decision.notifications.push_back({.kind = kind, .nicks = std::move(nicks)});
}

// Who is new since the previous answer joins those not told yet; someone who
// left and came back in the meantime is told once.
void AddJoins(std::vector<WatchedPlayer>& untold, const std::vector<Text>& before,
              const std::vector<PlayerSlot>& now) {
    for (const PlayerSlot& slot : now) {
        const WatchedPlayer player{.id = slot.id, .nick = slot.nick};
        // The last answer is searched by id alone, so a player who only changes nick is no join.
        // The untold list is searched by id and nick together: if id 4 joins as one nick, leaves,
        // and comes back under another, both nicks are told.
        if (std::find(before.begin(), before.end(), player.id) == before.end() &&
            std::find(untold.begin(), untold.end(), player) == untold.end()) {
            untold.push_back(player);
        }
    }
}

void TellJoinsWhenDue(WatchMemory& memory, WatchDecision& decision, WatchClock::time_point now) {
    if (memory.untoldJoins.empty()) {
        return;
    }
    // The first notice goes out at once, since there is no earlier one to wait for. After a notice
    // at 0 s, a join seen at 10 s is held until the first outcome at 30 s or later; exactly 30 s
    // is enough. A held player is named even if he has left by then.
    if (memory.lastJoinNotice && now - *memory.lastJoinNotice < kJoinNoticeQuietPeriod) {
        return;
    }
    std::vector<Text> nicks;
    nicks.reserve(memory.untoldJoins.size());
    for (const WatchedPlayer& player : memory.untoldJoins) {
        nicks.push_back(player.nick);
    }
    // Emptied together with the new notice time; left in place, the same players would be told
    // again after the next quiet period.
    memory.untoldJoins.clear();
    memory.lastJoinNotice = now;
    Notify(decision, WatchEventKind::Joined, std::move(nicks));
}

std::vector<Text> Ids(const std::vector<PlayerSlot>& players) {
    std::vector<Text> ids;
    ids.reserve(players.size());
    for (const PlayerSlot& player : players) {
        ids.push_back(player.id);
    }
    return ids;
}

// An answer ends the run of unanswered polls, however long it was. Joins are worked out before
// answeredIds is replaced, because they are the difference between the two answers. A first
// answer, or one after a pause, only sets the ids to compare with next time.
void TakeAnswer(WatchMemory& memory, WatchDecision& decision, const PollOutcome& current) {
    memory.unansweredPolls = 0;
    if (memory.down) {
        // Whoever plays after a comeback is no news: the comeback is.
        memory.down = false;
        Notify(decision, WatchEventKind::Back);
    } else if (memory.knowsPlayers) {
        AddJoins(memory.untoldJoins, memory.answeredIds, current.players);
    }
    memory.knowsPlayers = true;
    memory.answeredIds = Ids(current.players);
    memory.answered = true;
}

void TakeNoAnswer(WatchMemory& memory, WatchDecision& decision, const PollOutcome& current) {
    // The count stops at the limit, so a server that stays silent for days cannot overflow it.
    if (memory.unansweredPolls < kPollsWithoutAnswerUntilDown) {
        ++memory.unansweredPolls;
    }
    if (memory.down) {
        return;
    }
    // Five unanswered polls leave the server merely not answering; the sixth makes it down. A
    // noticed crash does so at once, whatever the count. The check for down above keeps this to
    // one event per outage.
    if (current.crashNoticed || memory.unansweredPolls >= kPollsWithoutAnswerUntilDown) {
        memory.down = true;
        memory.knowsPlayers = false;
        // Joins before a crash are stale news by the comeback.
        memory.untoldJoins.clear();
        Notify(decision, WatchEventKind::Down);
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
    // A failure count above zero is enough here even when the watcher's own count is zero.
    if (memory.unansweredPolls > 0 || current.failureCount > 0) {
        return WatchShown::NotAnswering;
    }
    return memory.answered ? WatchShown::Answering : WatchShown::Waiting;
}

}  // namespace

WatchDecision DecideWatch(const WatchMemory& previous, const PollOutcome& current,
                          WatchClock::time_point now) {
    WatchDecision decision;
    // Starting from empty memory also drops the time of the last join notice, so the new server's
    // first joins need not wait out the old server's quiet period.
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
        // The count of unanswered polls stays as it is, so a pause does not break a run: five
        // before it and one after it still make six.
        case PollResult::NotPolled:
            break;
    }
    // Any outcome may be the first after the quiet period, a pause too.
    TellJoinsWhenDue(memory, decision, now);
    decision.shown = Shown(memory, current);
    decision.memory = std::move(memory);
    return decision;
}

bool IsWanted(const WatchEvent& event, const WatchEventSwitches& switches) {
    switch (event.kind) {
        case WatchEventKind::Down:
            return switches.down;
        case WatchEventKind::Back:
            return switches.back;
        case WatchEventKind::Joined:
            return switches.joins;
        case WatchEventKind::Watched:
            return true;
        case WatchEventKind::Full:
            return switches.full;
        case WatchEventKind::Empty:
            // Zero minutes or fewer switch the event off.
            return switches.emptyMinutes > 0;
    }
    return false;
}

namespace {

// Control characters are dropped: the C0 ones, DEL and the C1 ones that
// Windows-1250 keeps in its five unassigned bytes.
Text WithoutControls(const Text& text) {
    Text plain;
    plain.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for less
        // than 0x20, so every Polish letter would be dropped.
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7f || byte == 0x81 || byte == 0x83 ||
                             byte == 0x88 || byte == 0x90 || byte == 0x98;
        if (!control) {
            plain += c;
        }
    }
    return plain;
}

Text NamedNick(const Text& nick) {
    Text named = WithoutControls(nick);
    // Measured after the control characters are gone. A nick of 32 bytes stays whole; one of 40
    // keeps its first 31 and ends in the ellipsis.
    if (named.size() > kNickLengthNamed) {
        named.resize(kNickLengthNamed - 1);
        named += PL("…");
    }
    return named;
}

}  // namespace

NotificationTexts NotificationText(const WatchEvent& notification, const Text& listedServerName) {
    const Text serverName = WithoutControls(listedServerName);
    switch (notification.kind) {
        case WatchEventKind::Down:
            return {Tr("Tray", "Serwer nie odpowiada"),
                    WithArg(Tr("Tray", "Serwer %1 przestał odpowiadać."), serverName)};
        case WatchEventKind::Back:
            return {Tr("Tray", "Serwer znów odpowiada"),
                    WithArg(Tr("Tray", "Serwer %1 znów odpowiada."), serverName)};
        case WatchEventKind::Joined: {
            Text names;
            const std::size_t named = std::min(notification.nicks.size(), kJoinedNicksNamed);
            for (std::size_t i = 0; i < named; ++i) {
                names += (i == 0 ? "" : ", ") + NamedNick(notification.nicks[i]);
            }
            // With 7 nicks, five are listed and the remaining 2 are given as a number.
            if (named < notification.nicks.size()) {
                names = WithArgs(
                    Tr("Tray", "%1 i jeszcze %2"),
                    {names,
                     IntToText(static_cast<std::int64_t>(notification.nicks.size() - named))});
            }
            // The full number of nicks picks singular or plural wording.
            if (notification.nicks.size() == 1) {
                return {Tr("Tray", "Nowy gracz"),
                        WithArgs(Tr("Tray", "Do serwera %1 dołączył %2."), {serverName, names})};
            }
            return {Tr("Tray", "Nowi gracze"),
                    WithArgs(Tr("Tray", "Do serwera %1 dołączyli: %2."), {serverName, names})};
        }
        case WatchEventKind::Watched:
        case WatchEventKind::Full:
        case WatchEventKind::Empty:
            break;
    }
    return {};
}

Text TimeAgo(std::int64_t seconds) {
    // A negative age counts as zero. Parts of a unit are cut off, not rounded: 119 s gives 1 min,
    // and 7620 s is 127 min, told as 2 h 7 min.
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

Text WatchStateText(WatchShown shown, std::int32_t failureCount) {
    switch (shown) {
        case WatchShown::Waiting:
            return Tr("Tray", "Czekam na pierwszą odpowiedź");
        case WatchShown::Answering:
            return Tr("Tray", "Serwer odpowiada");
        case WatchShown::NotAnswering:
            // Failed polls are told with their number; with a count of zero the polls merely went
            // unanswered.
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

// The status lines and the age line appear independently of each other, so the tooltip has from
// two lines (name and state) to six.
Text TrayTooltip(const TraySummary& summary) {
    Text tip = "Zorbalin: " + summary.listedName;
    if (summary.lastStatus) {
        const ServerStatus& status = *summary.lastStatus;
        tip += "\n" + status.reportedName;
        tip += "\n" + WithArg(Tr("Tray", "Mapa: %1"), status.mapName);
        tip += "\n" + WithArgs(Tr("Tray", "Gracze: %1/%2"),
                               {IntToText(status.playerCount), IntToText(status.maxPlayers)});
    }
    tip += "\n" + WatchStateText(summary.shown, summary.failureCount);
    if (summary.secondsSinceAnswer) {
        tip += "\n" +
               WithArg(Tr("Tray", "Ostatnia odpowiedź: %1"), TimeAgo(*summary.secondsSinceAnswer));
    }
    return tip;
}
