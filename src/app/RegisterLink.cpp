/*
 * Carries what happens in the main window over to the player register: polls, addresses, logins
 * and the commands sent. Poll outcomes arrive through the session's polled signal, the rest
 * through direct calls from the handlers. All of it goes under the server the session names and
 * the time of the wall clock. Without a register the calls record nothing. An hourly timer applies
 * the register's retention, and notices the register has waiting are appended to the memo.
 */
#include "app/RegisterLink.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "admin/AddressLookup.h"
#include "admin/BanListing.h"
#include "app/ServerSession.h"
#include "base/Translation.h"
#include "ui/Controls.h"

namespace {

// In milliseconds: 60 * 60 * 1000 = 3,600,000, one hour.
constexpr int kUpkeepInterval = 60 * 60 * 1000;

}  // namespace

RegisterLink::RegisterLink(ServerSession& session, const ProgramState& state, ui::Memo& notices)
    : m_session(session), m_state(state), m_notices(notices) {
    m_upkeep.setInterval(kUpkeepInterval);
    // m_register is used without a null check because the timer runs only while there is a
    // register; setRegister keeps to that. With m_upkeep as the context object, both connections
    // end when it is destroyed, so neither lambda runs after that.
    QObject::connect(&m_upkeep, &QTimer::timeout, &m_upkeep, [this] {
        m_register->applyRetention(m_wallNow());
        showNotice();
    });
    QObject::connect(&m_session, &ServerSession::polled, &m_upkeep,
                     [this](const PollOutcome& outcome) { polled(outcome); });
}

void RegisterLink::setRegister(reg::PlayerRegister* playerRegister) {
    m_register = playerRegister;
    // Stopped before the null check, so that taking the register away also ends the upkeep that
    // would use it.
    m_upkeep.stop();
    if (m_register == nullptr) {
        return;
    }
    // Applied at once because the timer's first timeout is an hour away, which a short run may
    // never reach.
    m_register->applyRetention(m_wallNow());
    m_upkeep.start();
}

void RegisterLink::endSessions() {
    if (m_register != nullptr) {
        m_register->endSessions(m_wallNow());
    }
}

// Callers must have made sure that m_register is not null.
void RegisterLink::showNotice() {
    if (const std::optional<Text> notice = m_register->takeNotice()) {
        m_notices.appendLine(*notice);
    }
}

void RegisterLink::polled(const PollOutcome& outcome) {
    if (m_register == nullptr) {
        return;
    }
    const reg::WallTime now = m_wallNow();
    const WatchedServer& watched = m_session.watched();
    // A change of server is looked at first and ends the sessions whatever the result says. An
    // outcome that is neither a change, an answer nor a missed poll, such as a pause, records
    // nothing and only shows a waiting notice.
    if (outcome.serverChanged) {
        // Lets the new server's first lookup into the journal again.
        m_lookupRecorded = false;
        m_register->endSessions(now);
    } else if (outcome.result == PollResult::Answer) {
        m_register->answeredPoll(m_session.server(), now, watched.players);
    } else if (outcome.result == PollResult::NoAnswer || outcome.result == PollResult::Failure) {
        // The session's count of polls in a row without an answer: the
        // sessions end at the very poll that makes the server down.
        m_register->unansweredPoll(m_session.server(), now, watched.memory.unansweredPolls);
    }
    showNotice();
}

void RegisterLink::recordAddresses() {
    if (m_register == nullptr) {
        return;
    }
    std::vector<std::pair<Text, Text>> seen;
    // The clamp keeps the index within the slots whatever the count says: -1 gives 0 and no pass
    // through the loop, and anything above kPlayerSlots gives kPlayerSlots.
    const int listed = std::clamp(m_state.listedPlayers, 0, kPlayerSlots);
    for (int slot = 0; slot < listed; ++slot) {
        const PlayerSlot& player = m_state.playerTable[static_cast<std::size_t>(slot)];
        if (const auto line = AddressForIdCell(m_state.addressTable, player.id)) {
            // The lookup's line holds the address with the port the player
            // happens to use; the register keeps the address.
            const std::optional<Ipv4> address = SoleAddressIn(*line);
            if (address && !player.nick.empty()) {
                seen.emplace_back(player.nick, address->text());
            }
        }
    }
    // If no listed player had both a nick and an address, the register is not called at all.
    if (!seen.empty()) {
        m_register->addressesSeen(m_session.server(), m_wallNow(), seen);
    }
}

void RegisterLink::recordLookup(const Text& replies) {
    // Lookups come back with the polls, so only the first after a login or a change of server is
    // recorded; otherwise they would fill the journal.
    if (!m_lookupRecorded) {
        m_lookupRecorded = true;
        // The + 1 leaves the datagram's first character out of the recorded command.
        recordAction(reg::ActionKind::Finger, Text(kFingerDatagram + 1), replies);
    }
}

void RegisterLink::recordLogin(bool accepted) {
    // Reset after a refused login as well as an accepted one, so the next lookup is recorded in
    // both cases.
    m_lookupRecorded = false;
    recordAction(reg::ActionKind::Login, Text(),
                 accepted ? Tr("Administration", "Zalogowany")
                          : Tr("Administration", "Brak dostępu - Złe hasło."));
}

void RegisterLink::recordAction(reg::ActionKind kind, const Text& sent, const Text& reply) {
    if (m_register == nullptr) {
        return;
    }
    m_register->recordAction(m_session.server(),
                             {.at = m_wallNow(), .kind = kind, .command = sent, .reply = reply});
    showNotice();
}
