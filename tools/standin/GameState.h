#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "base/Text.h"

namespace standin {

inline constexpr int kTeamIgi = 0;
inline constexpr int kTeamConsp = 1;

// The largest server we simulate. Slot numbers stay below 100, so a player's
// key ("player_N") never carries more than two digits.
inline constexpr int kMostPlayers = 100;

struct SimulatedPlayer {
    int id = 0;  // the server's slot number, 0 .. maxPlayers-1
    Text nick;   // Windows-1250 bytes, never a backslash
    int frags = 0;
    int deaths = 0;
    int ping = 0;
    int team = kTeamIgi;  // kTeamIgi or kTeamConsp
    Text address;         // "a.b.c.d:port", what the finger command reports
};

// Server settings that the status reply reports. Texts are Windows-1250.
struct GameSettings {
    Text hostName;
    Text mapName;
    Text gameType;
    int maxPlayers = 24;
    int timeLimitMinutes = 20;
    int roundsWonIgi = 0;
    int roundsWonConsp = 0;
    bool autoBalance = true;
    bool teamDamage = false;
    bool passwordProtected = false;
};

// The simulated game of one dedicated server: its settings, its players and
// the clock of the current map. Not thread-safe; StandinServer locks it.
//
// Players are kept in the order the server lists them, which is the order
// they joined. Each holds a slot number: a leaving player frees his slot and a
// newcomer takes the lowest free one, so the listed ids are neither
// contiguous nor sorted once people come and go.
class GameState {
public:
    static constexpr std::chrono::milliseconds kDefaultStep{3000};

    // Starts with a fixed roster (the same for every seed) whose ids already
    // have a gap, a two-digit id and an unsorted order. The seed drives only
    // what step() does.
    explicit GameState(std::uint32_t seed = 1);

    GameSettings& settings() { return m_settings; }
    const GameSettings& settings() const { return m_settings; }

    const std::vector<SimulatedPlayer>& players() const { return m_players; }
    const SimulatedPlayer* findPlayer(int id) const;
    // The id of the first listed player with exactly this nick, or -1.
    int findPlayerByNick(const Text& nick) const;

    // Adds a player in the lowest free slot and returns its id; -1 when the
    // server is full or the nick holds a backslash (the game refuses those).
    // A team below 0 puts him on the smaller team, IGI on a tie.
    int addPlayer(const Text& nick, int team = -1);
    bool removePlayer(int id);
    void clearPlayers();
    bool renamePlayer(int id, const Text& nick);
    bool setScore(int id, int frags, int deaths);
    bool setPing(int id, int ping);
    bool setTeam(int id, int team);

    // Clamped to 1 .. kMostPlayers; players in slots at or above the new
    // maximum are dropped, as a server restart with fewer slots would.
    void setMaxPlayers(int maxPlayers);
    // Switches to the map and starts its clock again.
    void setMap(const Text& mapName);
    // Starts the current map's clock again and clears the scores.
    void restartMap();

    // Time since the server started and on the current map, in seconds.
    std::int64_t uptimeSeconds() const { return m_uptime.count() / 1000; }
    std::int64_t secondsOnMap() const { return m_onMap.count() / 1000; }

    // Advances the game by the given time: players score, pings drift, now
    // and then someone leaves or joins, a round ends, and when the time limit
    // runs out the next map of the rotation starts. The same seed and the
    // same calls give the same game.
    void step(std::chrono::milliseconds elapsed = kDefaultStep);

    // The answer to "\status\": keys and values in the game's fixed order,
    // then one block per player, then "final" and "queryid".
    Text statusReply(int hostPort, int queryId) const;

    static const std::vector<Text>& mapRotation();

private:
    int lowestFreeSlot() const;
    int smallerTeam() const;
    SimulatedPlayer* player(int id);
    Text addressFor(std::uint64_t joinNumber) const;
    Text unusedNick();
    void endRound();
    void simulateFrag();
    std::uint32_t roll(std::uint32_t bound);

    GameSettings m_settings;
    std::vector<SimulatedPlayer> m_players;
    std::mt19937 m_random;
    std::uint64_t m_joins = 0;
    std::chrono::milliseconds m_uptime{0};
    std::chrono::milliseconds m_onMap{0};
};

}  // namespace standin
