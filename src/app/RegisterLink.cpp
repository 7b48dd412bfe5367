// What the window tells the player register, and the register's window.
#include "admin/AddressLookup.h"
#include "admin/BanListing.h"
#include "app/MainWindow.h"
#include "base/IntegerText.h"
#include "base/Translation.h"
#include "status/PlayerTable.h"

namespace {

constexpr int kUpkeepInterval = 60 * 60 * 1000;

}  // namespace

void MainWindow::setPlayerRegister(reg::PlayerRegister* playerRegister) {
    m_register = playerRegister;
    m_registerUpkeep.stop();
    if (m_register == nullptr) {
        return;
    }
    m_registerUpkeep.setInterval(kUpkeepInterval);
    QObject::disconnect(&m_registerUpkeep, nullptr, this, nullptr);
    QObject::connect(&m_registerUpkeep, &QTimer::timeout, this, [this] {
        m_register->applyRetention(m_wallNow());
        showRegisterNotice();
    });
    m_register->applyRetention(m_wallNow());
    m_registerUpkeep.start();
}

void MainWindow::endRegisterSessions() {
    if (m_register != nullptr) {
        m_register->endSessions(m_wallNow());
    }
}

reg::RegisterServer MainWindow::registerServer() {
    return RegisterServerOf(target(), serverChoice.text());
}

void MainWindow::showRegisterNotice() {
    if (const std::optional<Text> notice = m_register->takeNotice()) {
        adminOutput.appendLine(*notice);
    }
}

void MainWindow::recordPoll(const PollOutcome& outcome) {
    if (m_register == nullptr) {
        return;
    }
    const reg::WallTime now = m_wallNow();
    if (outcome.serverChanged) {
        m_unansweredPolls = 0;
        m_fingerRecorded = false;
        m_register->endSessions(now);
    } else if (outcome.result == PollResult::Answer) {
        m_unansweredPolls = 0;
        const auto listed =
            static_cast<std::size_t>(std::clamp(m_state.listedPlayers, 0, kPlayerSlots));
        const std::vector<PlayerSlot> players(
            m_state.playerTable.begin(),
            m_state.playerTable.begin() + static_cast<std::ptrdiff_t>(listed));
        m_register->answeredPoll(registerServer(), now, players);
    } else if (outcome.result == PollResult::NoAnswer || outcome.result == PollResult::Failure) {
        ++m_unansweredPolls;
        m_register->unansweredPoll(registerServer(), now, m_unansweredPolls);
    }
    showRegisterNotice();
}

void MainWindow::recordAddresses() {
    if (m_register == nullptr) {
        return;
    }
    std::vector<std::pair<Text, Text>> seen;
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
    if (!seen.empty()) {
        m_register->addressesSeen(registerServer(), m_wallNow(), seen);
    }
}

void MainWindow::recordAction(reg::ActionKind kind, const Text& sent, const Text& reply) {
    if (m_register == nullptr) {
        return;
    }
    m_register->recordAction(registerServer(),
                             {.at = m_wallNow(), .kind = kind, .command = sent, .reply = reply});
    showRegisterNotice();
}

std::optional<std::vector<ListedBan>> MainWindow::listedBans(Text& why) {
    if (!m_state.loggedIn) {
        why = Tr("RegisterWindow", "Lista banów serwera: zaloguj się najpierw.");
        return std::nullopt;
    }
    const BanListing listing = readBanListing();
    if (!listing.answered) {
        why = Tr("RegisterWindow", "Serwer nie odpowiedział na sv listban.");
        return std::nullopt;
    }
    std::vector<ListedBan> shown;
    for (const BanListingLine& line : listing.lines) {
        if (line.entry) {
            shown.push_back({.number = line.entry->number,
                             .address = line.entry->address.text(),
                             .raw = line.raw});
        } else {
            shown.push_back({.number = std::nullopt, .address = Text(), .raw = line.raw});
        }
    }
    return shown;
}

void MainWindow::showPlayerRegister(const Text& nick) {
    if (m_register == nullptr) {
        return;
    }
    if (!m_registerWindow) {
        m_registerWindow = std::make_unique<RegisterWindow>(
            *m_register, m_wallNow, [this] { return registerServer(); },
            BanTabActions{.readListing = [this](Text& why) { return listedBans(why); },
                          .unban =
                              [this](int number, const Text& address) {
                                  if (const auto ip = SoleAddressIn(address)) {
                                      unbanEntry({.number = number, .address = *ip});
                                  }
                              }});
    }
    if (nick.empty()) {
        m_registerWindow->showTab(RegisterWindow::Players);
    } else {
        m_registerWindow->showNick(nick);
    }
}
