// The player register's window, made on first use, and its ban list's tab.
#include "admin/BanListing.h"
#include "app/MainWindow.h"
#include "base/Translation.h"

// Only the register link keeps the pointer; moderation, the ban lease and the register window ask
// it each time. Null is allowed and turns recording off.
void MainWindow::setPlayerRegister(reg::PlayerRegister* playerRegister) {
    m_registerLink.setRegister(playerRegister);
}

// No value and an empty list differ: the first means the listing could not be had, with the reason
// in why, the second that the server answered with no lines. On success why is left untouched.
std::optional<std::vector<ListedBan>> MainWindow::listedBans(Text& why) {
    // Checked before the listing is read, so that a logged-out window sends nothing to the server.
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
            // A line that could not be read as a ban is still shown in its raw form, without a
            // number or an address.
            shown.push_back({.number = std::nullopt, .address = Text(), .raw = line.raw});
        }
    }
    return shown;
}

void MainWindow::showPlayerRegister(const Text& nick) {
    reg::PlayerRegister* const playerRegister = m_registerLink.playerRegister();
    if (playerRegister == nullptr) {
        return;
    }
    // Made once and then kept, so the register and clock given here stay with it. The callbacks
    // capture this, which outlives the window it owns.
    if (!m_registerWindow) {
        m_registerWindow = std::make_unique<RegisterWindow>(
            *playerRegister, m_registerLink.wallClock(), [this] { return m_session.server(); },
            BanTabActions{.readListing = [this](Text& why) { return listedBans(why); },
                          .unban =
                              [this](int number, const Text& address) {
                                  // The tab gives the address back as text; if no single address
                                  // can be read from it, nothing is lifted.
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
