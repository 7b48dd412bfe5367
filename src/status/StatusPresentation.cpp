#include "StatusPresentation.h"

#include <array>

#include "IntegerText.h"
#include "PlayerColumns.h"

std::vector<Text> ServerInfoLines(const ServerStatus& status) {
    static const Text autoBalance = PL("Auto równoważenie drużyn: ");
    static const Text password = PL("Chroniony hasłem: ");
    return {
        "Info o serwerze:",
        Text(),
        "Nazwa: " + status.ReportedName,
        "Port: " + status.ReportedPort,
        "Nazwa mapy: " + status.MapName,
        "Typ gry: " + status.GameType,
        "Liczba graczy: " + IntToText(status.PlayerCount) + "/" + IntToText(status.MaxPlayers),
        "Czas na mapie: " + status.TimeOnMap,
        autoBalance + status.AutoTeamBalance,
        "Serwer dedykowany: " + status.Dedicated,
        password + status.PasswordProtected,
    };
}

Text IgiRoundsWonCaption(const ServerStatus& status) {
    return "IGI - liczba wygranych rund: " + status.IgiRoundsWon;
}

Text ConspRoundsWonCaption(const ServerStatus& status) {
    return "Consp - liczba wygranych rund: " + status.ConspRoundsWon;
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
        "ID", "Nick", PL("Zabójstwa"), "Zgony", "Ping", "Team", "IP",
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
