#include "StatusPresentation.h"

#include <array>

#include "IntegerText.h"
#include "PlayerColumns.h"
#include "Translation.h"

namespace {

// The server's on/off flags, decoded as "TAK" and "NIE", in the language
// shown; the decoded values themselves stay as they are for the JSON.
Text Flag(const Text& decoded) {
    if (decoded == "TAK")
        return Tr("StatusInfo", "TAK");
    if (decoded == "NIE")
        return Tr("StatusInfo", "NIE");
    return decoded;
}

}  // namespace

std::vector<Text> ServerInfoLines(const ServerStatus& status) {
    return {
        Tr("StatusInfo", "Info o serwerze:"),
        Text(),
        Tr("StatusInfo", "Nazwa: ") + status.ReportedName,
        Tr("StatusInfo", "Port: ") + status.ReportedPort,
        Tr("StatusInfo", "Nazwa mapy: ") + status.MapName,
        Tr("StatusInfo", "Typ gry: ") + status.GameType,
        Tr("StatusInfo", "Liczba graczy: ") + IntToText(status.PlayerCount) + "/" +
            IntToText(status.MaxPlayers),
        Tr("StatusInfo", "Czas na mapie: ") + status.TimeOnMap,
        Tr("StatusInfo", "Auto równoważenie drużyn: ") + Flag(status.AutoTeamBalance),
        Tr("StatusInfo", "Serwer dedykowany: ") + Flag(status.Dedicated),
        Tr("StatusInfo", "Chroniony hasłem: ") + Flag(status.PasswordProtected),
    };
}

Text IgiRoundsWonCaption(const ServerStatus& status) {
    return Tr("StatusInfo", "IGI - liczba wygranych rund: ") + status.IgiRoundsWon;
}

Text ConspRoundsWonCaption(const ServerStatus& status) {
    return Tr("StatusInfo", "Consp - liczba wygranych rund: ") + status.ConspRoundsWon;
}

TeamPlayers PlayersByTeam(const PlayerTable& players, int listed) {
    TeamPlayers teams;
    for (int g = 0; g < listed && g < kPlayerSlots; ++g) {
        const PlayerSlot& slot = players[static_cast<std::size_t>(g)];
        (slot.Team == "IGI" ? teams.igi : teams.consp).push_back(&slot);
    }
    return teams;
}

const Text& PlayerColumnTitle(int column) {
    static const std::array<Text, PlayerColumn::kCount> titles = {
        Tr("PlayerColumn", "ID"),    Tr("PlayerColumn", "Nick"), Tr("PlayerColumn", "Zabójstwa"),
        Tr("PlayerColumn", "Zgony"), Tr("PlayerColumn", "Ping"), Tr("PlayerColumn", "Team"),
        Tr("PlayerColumn", "IP"),
    };
    static const Text none;
    return column >= 0 && column < PlayerColumn::kCount ? titles[static_cast<std::size_t>(column)]
                                                        : none;
}

const Text& PlayerCell(const PlayerSlot& slot, int column) {
    static const Text none;
    switch (column) {
        case PlayerColumn::Id:
            return slot.Id;
        case PlayerColumn::Nick:
            return slot.Nick;
        case PlayerColumn::Kills:
            return slot.Kills;
        case PlayerColumn::Deaths:
            return slot.Deaths;
        case PlayerColumn::Ping:
            return slot.Ping;
        case PlayerColumn::Team:
            return slot.Team;
        default:
            return none;
    }
}
