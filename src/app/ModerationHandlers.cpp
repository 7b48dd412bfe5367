// The grids' moderation items and the bans' time limits: each passes the
// window's channel, memo and register to the administration core.
#include "app/MainWindow.h"

#include "base/Translation.h"

std::optional<ModeratedPlayer> MainWindow::selectedPlayer() const {
    if (m_selectedGrid == nullptr) {
        return std::nullopt;
    }
    return PlayerOnRow(*m_selectedGrid, m_selectedRow, m_state.addressTable);
}

ModerationContext MainWindow::moderation() {
    m_registerLog = reg::RegisterModerationLog(m_registerLink.playerRegister(), chosenServer());
    return {
        .channel = *m_channel,
        .target = target(),
        .adminOutput = adminOutput,
        .loggedIn = m_state.loggedIn,
        .log = m_moderationLog != nullptr ? m_moderationLog : &m_registerLog,
        .now = m_registerLink.wallClock(),
        // What cannot be lifted safely waits for the administrator, who may
        // be away from the window: the session tells whoever follows it.
        .attention = [this](const Text& message) { m_session.tellAdministrator(message); },
    };
}

void MainWindow::cellMenuOpening() {
    // Logged out, kick and ban are not offered at all; on a row without a
    // player nothing is.
    const std::optional<ModeratedPlayer> selected = selectedPlayer();
    const bool player = selected.has_value();
    kickItem.setVisible(m_state.loggedIn);
    banItem.setVisible(m_state.loggedIn);
    kickItem.setEnabled(player);
    banItem.setEnabled(player);
    historyItem.setEnabled(player);
    // The menu acts on the cell chosen last, and the rows move with every
    // poll: the player's name on the items says whom they act on.
    if (player) {
        kickItem.setCaption(WithArg(Tr("MainWindow", "Wyrzuć gracza %1…"), selected->nick));
        banItem.setCaption(WithArg(Tr("MainWindow", "Zbanuj gracza %1…"), selected->nick));
        historyItem.setCaption(WithArg(Tr("MainWindow", "Historia gracza %1…"), selected->nick));
    } else {
        kickItem.setCaption(Tr("MainWindow", "Wyrzuć gracza…"));
        banItem.setCaption(Tr("MainWindow", "Zbanuj gracza…"));
        historyItem.setCaption(Tr("MainWindow", "Historia gracza…"));
    }
}

void MainWindow::kickItemClicked() {
    if (const auto player = selectedPlayer()) {
        KickPlayer(moderation(), *player);
    }
}

void MainWindow::banItemClicked() {
    if (const auto player = selectedPlayer()) {
        BanPlayer(moderation(), *player);
    }
}

void MainWindow::historyItemClicked() {
    const auto player = selectedPlayer();
    if (!player) {
        return;
    }
    if (m_playerHistory) {
        m_playerHistory(player->nick);
    } else {
        showPlayerRegister(player->nick);
    }
}

bool MainWindow::renewBanLease() {
    reg::PlayerRegister* const playerRegister = m_registerLink.playerRegister();
    if (playerRegister == nullptr || m_moderationLog != nullptr) {
        return true;
    }
    const reg::RegisterServer server = chosenServer();
    if (m_leasedServer &&
        (m_leasedServer->host != server.host || m_leasedServer->port != server.port)) {
        releaseBanLease();
    }
    m_leasedServer = server;
    return playerRegister->holdBanLease(server, m_leaseHolder, m_registerLink.wallClock()(),
                                        kBanLeaseTerm);
}

void MainWindow::releaseBanLease() {
    reg::PlayerRegister* const playerRegister = m_registerLink.playerRegister();
    if (playerRegister != nullptr && m_leasedServer) {
        playerRegister->releaseBanLease(*m_leasedServer, m_leaseHolder);
    }
    m_leasedServer.reset();
}

void MainWindow::banExpiryTick() {
    // One ban a tick, so that the window never waits for more than one ban's
    // exchanges; while more are due the timer comes back sooner, which also
    // paces the commands.
    ModerationContext context = moderation();
    // While logged in the window holds the lease on the server's lifts,
    // renewed at every tick, so that zorbalin-watch or another window on
    // the same register leaves them to it, or it to them. The lift comes
    // right after, in this tick.
    if (m_state.loggedIn) {
        const bool held = renewBanLease();
        context.holdsLease = [held] { return held; };
    }
    const bool more = LiftNextExpiredBan(context, m_banLifts);
    banExpiryTimer.setInterval(more ? kNextBanLiftPauseMs : kBanExpiryIntervalMs);
}

std::vector<ModeratedPlayer> MainWindow::playersShown() const {
    std::vector<ModeratedPlayer> players;
    for (const ui::StringGrid* grid : {&igiGrid, &conspGrid}) {
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (std::optional<ModeratedPlayer> player =
                    PlayerOnRow(*grid, row, m_state.addressTable)) {
                players.push_back(std::move(*player));
            }
        }
    }
    return players;
}

BanListing MainWindow::readBanListing() {
    return ReadBanListing(WindowModeration(moderation()).moderator());
}

UnbanOutcome MainWindow::unbanEntry(const BanEntry& shown) {
    return UnbanEntry(WindowModeration(moderation()).moderator(), shown);
}
