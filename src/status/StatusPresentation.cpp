/*
 * Turns a decoded status reply into translated texts and sorts its players by team, without
 * touching any control. The functions keep no state between calls except the column titles, which
 * are built once. Players and cells are handed out as pointers and references into the caller's
 * table, not as copies.
 */
#include "status/StatusPresentation.h"

#include <array>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "status/PlayerColumns.h"

namespace {

// The server's on/off flags, decoded as "TAK" and "NIE", in the language
// shown; the decoded values themselves stay as they are for the JSON.
Text Flag(const Text& decoded) {
    if (decoded == "TAK") {
        return Tr("StatusInfo", "TAK");
    }
    if (decoded == "NIE") {
        return Tr("StatusInfo", "NIE");
    }
    // Any other text passes through untranslated.
    return decoded;
}

}  // namespace

std::vector<Text> ServerInfoLines(const ServerStatus& status) {
    // The player count is shown as the server reported it, not bounded to the table: a reported 70
    // of 80 reads "70/80" though at most 65 players are listed.
    return {
        Tr("StatusInfo", "Info o serwerze:"),
        Text(),
        Tr("StatusInfo", "Nazwa: ") + status.reportedName,
        Tr("StatusInfo", "Port: ") + status.reportedPort,
        Tr("StatusInfo", "Nazwa mapy: ") + status.mapName,
        Tr("StatusInfo", "Typ gry: ") + status.gameType,
        Tr("StatusInfo", "Liczba graczy: ") + IntToText(status.playerCount) + "/" +
            IntToText(status.maxPlayers),
        Tr("StatusInfo", "Czas na mapie: ") + status.timeOnMap,
        Tr("StatusInfo", "Auto równoważenie drużyn: ") + Flag(status.autoTeamBalance),
        Tr("StatusInfo", "Serwer dedykowany: ") + Flag(status.dedicated),
        Tr("StatusInfo", "Chroniony hasłem: ") + Flag(status.passwordProtected),
    };
}

// The rounds won are the reply's own text, never parsed as a number.
Text IgiRoundsWonCaption(const ServerStatus& status) {
    return Tr("StatusInfo", "IGI - liczba wygranych rund: ") + status.igiRoundsWon;
}

Text ConspRoundsWonCaption(const ServerStatus& status) {
    return Tr("StatusInfo", "Consp - liczba wygranych rund: ") + status.conspRoundsWon;
}

// The pointers lead into `players`, so the table must outlive the result, and decoding another
// reply into it changes what they show.
TeamPlayers PlayersByTeam(const PlayerTable& players, int listed) {
    TeamPlayers teams;
    // Bounded by the table as well as by `listed`; zero or a negative count gives two empty lists.
    for (int g = 0; g < listed && g < kPlayerSlots; ++g) {
        const PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        (slot.team == "IGI" ? teams.igi : teams.consp).push_back(&slot);
    }
    return teams;
}

const Text& PlayerColumnTitle(int column) {
    // Indexed by column number, so the order must follow PlayerColumn. The texts are translated at
    // the first call and kept from then on.
    static const std::array<Text, PlayerColumn::kCount> titles = {
        Tr("PlayerColumn", "ID"),    Tr("PlayerColumn", "Nick"), Tr("PlayerColumn", "Zabójstwa"),
        Tr("PlayerColumn", "Zgony"), Tr("PlayerColumn", "Ping"), Tr("PlayerColumn", "Team"),
        Tr("PlayerColumn", "IP"),
    };
    static const Text none;
    // The range is checked before the cast, which would turn -1 into a huge index.
    return column >= 0 && column < PlayerColumn::kCount ? titles[static_cast<std::size_t>(column)]
                                                        : none;
}

// The result refers into `slot` and is valid only as long as the slot is, except for the empty
// text, which is static.
const Text& PlayerCell(const PlayerSlot& slot, int column) {
    static const Text none;
    switch (column) {
        case PlayerColumn::Id:
            return slot.id;
        case PlayerColumn::Nick:
            return slot.nick;
        case PlayerColumn::Kills:
            return slot.kills;
        case PlayerColumn::Deaths:
            return slot.deaths;
        case PlayerColumn::Ping:
            return slot.ping;
        case PlayerColumn::Team:
            return slot.team;
        default:
            return none;
    }
}
