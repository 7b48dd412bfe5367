#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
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

// The longest ban list the stand-in keeps. A demo runs for days; a ban beyond
// this is refused rather than an old one forgotten, which would lift it
// unasked.
inline constexpr std::size_t kMostBans = 1000;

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
//
// The ban list holds addresses without their ports ("a.b.c.d"), in the order
// they were banned, numbered from 1 as "sv listban" shows them. Nobody joins
// from a banned address, whether the simulation or the console brings him.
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
    // server is full, the nick holds a backslash (the game refuses those) or
    // the address is banned. A team below 0 puts him on the smaller team, IGI
    // on a tie. An empty address gives him one of the simulation's: now and
    // then that of someone who left, as a player who comes back.
    int addPlayer(const Text& nick, int team = -1, const Text& address = {});
    bool removePlayer(int id);
    void clearPlayers();
    bool renamePlayer(int id, const Text& nick);
    bool setScore(int id, int frags, int deaths);
    bool setPing(int id, int ping);
    // Sets every player's ping.
    void setEveryPing(int ping);
    // Adds `ms` to every player's ping as the status reply shows it, on top
    // of the ping each player has, newcomers included: the server's line
    // lagging rather than one player's. 0 ends it; the pings underneath go
    // on drifting meanwhile.
    void setLag(int ms) { m_lag = std::max(0, ms); }
    int lag() const { return m_lag; }
    // The ping the status reply gives the player: his own plus the lag.
    int reportedPing(const SimulatedPlayer& p) const { return p.ping + m_lag; }
    bool setTeam(int id, int team);
    // Gives every player the next higher slot number in use, the highest one
    // the lowest, so that with two players or more each number now belongs
    // to someone else while the listed numbers stay the same set. False (and
    // nothing changed) with fewer than two players.
    bool renumberPlayers();

    // Bans the player's address and removes him; false when there is no such
    // player or the ban list is full (then he stays).
    bool banPlayer(int id);
    // Lifts the ban with this number (1 is the oldest); the later ones move
    // up one. False when there is no such number.
    bool unban(std::size_t number);
    const std::vector<Text>& bans() const { return m_bans; }
    // Whether "a.b.c.d" or "a.b.c.d:port" is from a banned address.
    bool isBanned(const Text& address) const;
    // Joins refused because of a ban, since the start.
    std::uint64_t refusedJoins() const { return m_refusedJoins; }

    // Clamped to 1 .. kMostPlayers; players in slots at or above the new
    // maximum are dropped, as a server restart with fewer slots would.
    void setMaxPlayers(int maxPlayers);
    // Switches to the map and starts its clock again.
    void setMap(const Text& mapName);
    // Starts the current map's clock again and clears the scores.
    void restartMap();
    // Switches to the map after the current one in the rotation (the first
    // when the current one is not in it); the current map again when the
    // rotation is empty. Returns the map now played.
    const Text& nextMap();

    // The map rotation "sv listmaps" shows and the time limit goes by.
    // Starts as mapRotation(); each entry is an installed map, one may be
    // listed twice.
    const std::vector<Text>& rotation() const { return m_rotation; }
    void addToRotation(const Text& mapName) { m_rotation.push_back(mapName); }
    void clearRotation() { m_rotation.clear(); }
    void resetRotation() { m_rotation = mapRotation(); }

    // The installed map with this name in any case, as the game takes a
    // map command's name; nullptr when there is none.
    static const Text* installedMap(const Text& name);

    // Ends the round: the winner's rounds won goes up by one and the round's
    // clock, the time left that the status reply shows, starts again.
    void endRound(int winner);
    // Sets the time left on the current round's clock, as the status reply's
    // "timeleft" shows it; false (and nothing changed) when it is longer than
    // the time limit.
    bool setTimeLeft(std::chrono::seconds left);
    // What a server is once restarted: nobody on it, the rotation it starts
    // with, its first map from the beginning with no rounds won, no lag and
    // an uptime of zero. The ban list and the settings stay, as the game keeps
    // them in its files.
    void restartServer();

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

    // Every installed map, in the rotation a server starts (and restarts)
    // with.
    static const std::vector<Text>& mapRotation();

private:
    int lowestFreeSlot() const;
    int smallerTeam() const;
    SimulatedPlayer* player(int id);
    Text addressFor(std::uint64_t joinNumber) const;
    void rememberLeaver(const SimulatedPlayer& p);
    Text unusedNick();
    void simulateFrag();
    std::uint32_t roll(std::uint32_t bound);

    GameSettings m_settings;
    std::vector<SimulatedPlayer> m_players;
    std::mt19937 m_random;
    std::uint64_t m_joins = 0;
    std::vector<Text> m_bans;
    std::uint64_t m_refusedJoins = 0;
    // Addresses of the latest players to leave, the oldest first, so that
    // some newcomers come back from them.
    std::vector<Text> m_leavers;
    std::chrono::milliseconds m_uptime{0};
    std::chrono::milliseconds m_onMap{0};
    std::vector<Text> m_rotation = mapRotation();
    int m_lag = 0;
};

}  // namespace standin
