/*
 * Keeps the simulated game in memory and turns it into the text of a status reply. The constructor
 * builds a fixed roster through addPlayer and removePlayer, the same calls used later, so slots,
 * teams and addresses follow one set of rules. step() moves the clocks on and draws frags, pings,
 * rounds, leavers and newcomers from m_random through roll(), so the order of its draws decides a
 * seed's game. Addresses come from the join counter m_joins instead. statusReply only reads this
 * state.
 */
#include "standin/GameState.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "base/IntegerText.h"
#include "base/Strings.h"

namespace standin {
namespace {

// The roster every stand-in starts with. Some nicks carry Polish letters
// (Windows-1250 bytes once converted), one starts with "<" and one with "&",
// so a display that treats nicks as markup or as UTF-8 shows it at once.
constexpr std::array<std::string_view, 12> kStartingNicks = {
    "Zbyszek-ąę", "Łukasz", "<Snajper>", "&Kasia",     "GROM_Wilk", "Jędrek",
    "Kowal",      "Żbik",   "Ślązak",    "Mateusz_PL", "Ćma",       "Heniek",
};
// Slots of the starting roster that leave again, and who then takes the
// lowest of them: the start already has a gap (6) and lists id 4 last.
constexpr std::array<int, 2> kStartingLeavers = {4, 6};
constexpr std::string_view kStartingLateJoiner = "Gżegżółka";

// Who may join while the simulation runs. One nick holds double quotes,
// which a greeting must not put inside its quoted text.
constexpr std::array<std::string_view, 18> kJoiningNicks = {
    "Bartek",   "Dziadek", "Pszczółka", "Rambo_PL", "Szeregowy", "Kapral_Ździch",
    "Mr \"Q\"", "Anka",    "Wąż",       "Tygrys",   "Snajper<3", "Mały&Gruby",
    "Gość",     "Kuba",    "Borsuk",    "Zenek",    "GROM_Wilk", "Kowal",
};

// The order matters: mapRotation() copies it, the first entry is the map a new game starts on, and
// installedMap() accepts only these names.
constexpr std::array<std::string_view, 6> kMaps = {
    "Sandstorm", "Timberland", "Chinese Temple", "Redstone", "Forest Raid", "Mountain Outpost",
};

// Address blocks of Polish access providers, for addresses that look real.
constexpr std::array<std::string_view, 6> kAddressPrefixes = {
    "83.23.", "89.64.", "188.146.", "31.0.", "213.134.", "79.184.",
};

// How many leavers' addresses the simulation remembers for players who come
// back.
constexpr std::size_t kRememberedLeavers = 16;

// Limits only the leavers that step() picks; removePlayer and banPlayer can take the roster below
// it.
constexpr int kFewestPlayers = 4;
// These bounds hold for the drift in step() alone. A ping of 900 set through setPing stays until
// the next step pulls it down to 450.
constexpr int kLowestPing = 15;
constexpr int kHighestPing = 450;

// Spreads a join number over 64 bits, so that addressFor can cut several independent-looking draws
// out of one value. The arithmetic is unsigned and wraps, so the same number gives the same bits
// everywhere.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// "a.b.c.d" of "a.b.c.d:port"; a ban holds no port, since a player who
// comes back usually comes through another one.
Text HostOf(const Text& address) {
    return address.substr(0, address.find(':'));
}

Text Number(std::int64_t value) {
    return IntToText(value);
}

// With hours, 7985 seconds give "2:13:05". Without them the minutes are not cut at 60, so 3600
// seconds give "60:00".
Text Clock(std::int64_t seconds, bool withHours) {
    char buffer[32];
    if (withHours) {
        std::snprintf(
            buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return buffer;
}

}  // namespace

// No random number is drawn here, which keeps the roster equal for all seeds. The twelve nicks
// take slots 0 to 11, and the teams alternate because each join goes to the smaller one, IGI on a
// tie.
GameState::GameState(std::uint32_t seed) : m_random(seed) {
    m_settings.hostName = PL("Zorbalin stand-in – Łódź");
    m_settings.mapName = Text::FromBytes(kMaps[0]);
    m_settings.gameType = "Objective";
    m_uptime = std::chrono::hours(2) + std::chrono::minutes(13) + std::chrono::seconds(5);
    m_onMap = std::chrono::minutes(7) + std::chrono::seconds(14);

    for (std::size_t i = 0; i < kStartingNicks.size(); ++i) {
        const int id = addPlayer(PL(kStartingNicks[i]));
        const int n = static_cast<int>(i);
        // The products only scatter the values in a repeatable way: the sixth player (n = 5) gets
        // 13 frags, 10 deaths and a ping of 65.
        setScore(id, (n * 7 + 3) % 25, (n * 5 + 2) % 17);
        setPing(id, 30 + (n * 37) % 150);
    }
    for (const int id : kStartingLeavers) {
        removePlayer(id);
    }
    // Slots 4 and 6 are free now, so he gets 4 but stands at the end of the list: 0, 1, 2, 3, 5,
    // 7, 8, 9, 10, 11, 4. Both leavers were on IGI, so he joins that team.
    const int late = addPlayer(PL(kStartingLateJoiner));
    setPing(late, 88);
    m_settings.roundsWonIgi = 3;
    m_settings.roundsWonConsp = 2;
}

const std::vector<Text>& GameState::mapRotation() {
    static const std::vector<Text> maps = [] {
        std::vector<Text> all;
        for (const std::string_view map : kMaps) {
            all.push_back(Text::FromBytes(map));
        }
        return all;
    }();
    return maps;
}

// The pointer leads into m_players, so adding or removing a player can make it invalid. Use it
// before any such call.
const SimulatedPlayer* GameState::findPlayer(int id) const {
    const auto it = std::find_if(m_players.begin(), m_players.end(),
                                 [id](const SimulatedPlayer& p) { return p.id == id; });
    return it == m_players.end() ? nullptr : &*it;
}

SimulatedPlayer* GameState::player(int id) {
    return const_cast<SimulatedPlayer*>(std::as_const(*this).findPlayer(id));
}

int GameState::findPlayerByNick(const Text& nick) const {
    for (const SimulatedPlayer& p : m_players) {
        if (p.nick == nick) {
            return p.id;
        }
    }
    return -1;
}

// Tries the numbers upwards against the whole list, since the list is not sorted by id. With ids
// 0, 1, 3 it returns 2.
int GameState::lowestFreeSlot() const {
    for (int id = 0; id < m_settings.maxPlayers; ++id) {
        if (findPlayer(id) == nullptr) {
            return id;
        }
    }
    return -1;
}

// Whoever is not on IGI counts as Consp. That works because addPlayer and setTeam store only those
// two values.
int GameState::smallerTeam() const {
    const auto igi = std::count_if(m_players.begin(), m_players.end(),
                                   [](const SimulatedPlayer& p) { return p.team == kTeamIgi; });
    const auto consp = static_cast<std::ptrdiff_t>(m_players.size()) - igi;
    return consp < igi ? kTeamConsp : kTeamIgi;
}

Text GameState::addressFor(std::uint64_t joinNumber) const {
    const std::uint64_t h = Mix(joinNumber);
    Text address;
    // One newcomer in four, once someone has left, is one of them coming
    // back: from the same address, through a port of his router's choice.
    // Drawn from the join number rather than from the game's random numbers,
    // so that it leaves the rest of each seed's game as it is.
    if ((h >> 48) % 4 == 0 && !m_leavers.empty()) {
        // Remembered addresses hold no port, so the colon is added here and the port below, as for
        // a new address.
        address = m_leavers[(h >> 52) % m_leavers.size()] + ":";
    } else {
        // The prefix supplies the first two numbers; the other two fall between 1 and 254. Each
        // draw uses a different shift of h.
        address = Text::FromBytes(kAddressPrefixes[h % kAddressPrefixes.size()]);
        address += Number(static_cast<int>((h >> 8) % 254 + 1)) + ".";
        address += Number(static_cast<int>((h >> 16) % 254 + 1)) + ":";
    }
    // Most clients keep the game's default port; some sit behind a router
    // that rewrites it.
    address += Number((h >> 24) % 3 == 0 ? 26001 : 49152 + static_cast<int>((h >> 32) % 16000));
    return address;
}

int GameState::addPlayer(const Text& nick, int team, const Text& address) {
    // statusReply writes keys and values between backslashes without escaping, so a backslash in a
    // nick would split it and shift the fields a client reads after it.
    if (nick.find('\\') != Text::npos) {
        return -1;
    }
    const int id = lowestFreeSlot();
    if (id < 0) {
        return -1;
    }
    SimulatedPlayer p;
    p.id = id;
    p.nick = nick;
    p.ping = 60;
    p.team = team < 0 ? smallerTeam() : (team == kTeamIgi ? kTeamIgi : kTeamConsp);
    // The counter goes up before the ban check, so a newcomer refused for his address uses up his
    // number and the next one draws another address. A full server returns earlier and uses none.
    p.address = address.empty() ? addressFor(m_joins++) : address;
    if (isBanned(p.address)) {
        ++m_refusedJoins;
        return -1;
    }
    m_players.push_back(std::move(p));
    return id;
}

void GameState::rememberLeaver(const SimulatedPlayer& p) {
    // Drops the oldest entry first, which keeps at most 16. One address can be in the list several
    // times and is then drawn more often.
    if (m_leavers.size() == kRememberedLeavers) {
        m_leavers.erase(m_leavers.begin());
    }
    m_leavers.push_back(HostOf(p.address));
}

bool GameState::removePlayer(int id) {
    const auto it = std::find_if(m_players.begin(), m_players.end(),
                                 [id](const SimulatedPlayer& p) { return p.id == id; });
    if (it == m_players.end()) {
        return false;
    }
    // This must come before the erase, which ends the life of the player the iterator points to.
    rememberLeaver(*it);
    m_players.erase(it);
    return true;
}

bool GameState::renumberPlayers() {
    if (m_players.size() < 2) {
        return false;
    }
    // The numbers are copied before any is changed, so each lookup sees the old set. With ids 0, 1
    // and 3, 0 becomes 1, 1 becomes 3 and 3 becomes 0. The list order, nicks and scores stay where
    // they are.
    std::vector<int> ids;
    for (const SimulatedPlayer& p : m_players) {
        ids.push_back(p.id);
    }
    std::sort(ids.begin(), ids.end());
    for (SimulatedPlayer& p : m_players) {
        const auto at = std::lower_bound(ids.begin(), ids.end(), p.id);
        p.id = at + 1 == ids.end() ? ids.front() : *(at + 1);
    }
    return true;
}

bool GameState::banPlayer(int id) {
    const SimulatedPlayer* p = findPlayer(id);
    if (p == nullptr || m_bans.size() >= kMostBans) {
        return false;
    }
    // A second player from a listed address lists it again, which shows a
    // client a listing that holds one address twice.
    m_bans.push_back(HostOf(p->address));
    return removePlayer(id);
}

bool GameState::unban(std::size_t number) {
    // Zero has to be refused before the subtraction, since an unsigned 0 - 1 would wrap to a huge
    // index. An address listed twice stays banned until both entries are lifted.
    if (number < 1 || number > m_bans.size()) {
        return false;
    }
    m_bans.erase(m_bans.begin() + static_cast<std::ptrdiff_t>(number - 1));
    return true;
}

bool GameState::isBanned(const Text& address) const {
    return std::find(m_bans.begin(), m_bans.end(), HostOf(address)) != m_bans.end();
}

// Unlike removePlayer, this does not remember the addresses, so newcomers do not come back from
// them on account of it.
void GameState::clearPlayers() {
    m_players.clear();
}

bool GameState::renamePlayer(int id, const Text& nick) {
    SimulatedPlayer* p = player(id);
    if (p == nullptr || nick.find('\\') != Text::npos) {
        return false;
    }
    p->nick = nick;
    return true;
}

bool GameState::setScore(int id, int frags, int deaths) {
    SimulatedPlayer* p = player(id);
    if (p == nullptr) {
        return false;
    }
    p->frags = frags;
    p->deaths = deaths;
    return true;
}

bool GameState::setPing(int id, int ping) {
    SimulatedPlayer* p = player(id);
    if (p == nullptr) {
        return false;
    }
    p->ping = ping;
    return true;
}

void GameState::setEveryPing(int ping) {
    for (SimulatedPlayer& p : m_players) {
        p.ping = ping;
    }
}

bool GameState::setTeam(int id, int team) {
    SimulatedPlayer* p = player(id);
    if (p == nullptr) {
        return false;
    }
    p->team = team == kTeamIgi ? kTeamIgi : kTeamConsp;
    return true;
}

void GameState::setMaxPlayers(int maxPlayers) {
    // The new maximum is stored first because the condition below reads it. Lowering it to 10
    // drops the players in slots 10 and 11, wherever they stand in the list.
    m_settings.maxPlayers = std::clamp(maxPlayers, 1, kMostPlayers);
    std::erase_if(m_players,
                  [this](const SimulatedPlayer& p) { return p.id >= m_settings.maxPlayers; });
}

void GameState::setMap(const Text& mapName) {
    m_settings.mapName = mapName;
    m_settings.roundsWonIgi = 0;
    m_settings.roundsWonConsp = 0;
    restartMap();
}

const Text& GameState::nextMap() {
    if (m_rotation.empty()) {
        restartMap();
        return m_settings.mapName;
    }
    const auto current = std::find(m_rotation.begin(), m_rotation.end(), m_settings.mapName);
    // The end test comes first, as current + 1 may not be formed from the end iterator. After the
    // last map the rotation begins again.
    const auto next = current == m_rotation.end() || current + 1 == m_rotation.end()
                          ? m_rotation.begin()
                          : current + 1;
    setMap(Text(*next));
    return m_settings.mapName;
}

// The pointer leads into the static list of mapRotation(), so it stays valid and gives the name in
// its listed spelling.
const Text* GameState::installedMap(const Text& name) {
    for (const Text& map : mapRotation()) {
        if (EqualsIgnoringAsciiCase(map, name)) {
            return &map;
        }
    }
    return nullptr;
}

// Leaves the rounds won alone; setMap clears them itself before it calls this.
void GameState::restartMap() {
    m_onMap = std::chrono::milliseconds(0);
    for (SimulatedPlayer& p : m_players) {
        p.frags = 0;
        p.deaths = 0;
    }
}

// Returns 0 to bound - 1. The bound must not be zero, so callers check for an empty list first.
// Each call uses up one random number: adding, removing or moving a call changes the rest of a
// seed's game.
std::uint32_t GameState::roll(std::uint32_t bound) {
    // mt19937's output is fixed by the standard, unlike the distributions, so
    // a seed gives the same game with every standard library.
    return static_cast<std::uint32_t>(m_random() % bound);
}

Text GameState::unusedNick() {
    // One draw picks the starting point and the loop goes round the list from there, so the number
    // of taken nicks does not change how many random numbers are used. When all are taken, the
    // join counter makes the name, such as "Gracz40".
    const std::uint32_t start = roll(static_cast<std::uint32_t>(kJoiningNicks.size()));
    for (std::size_t k = 0; k < kJoiningNicks.size(); ++k) {
        const Text nick = PL(kJoiningNicks[(start + k) % kJoiningNicks.size()]);
        if (findPlayerByNick(nick) < 0) {
            return nick;
        }
    }
    return "Gracz" + Number(static_cast<std::int64_t>(m_joins));
}

void GameState::simulateFrag() {
    if (m_players.size() < 2) {
        return;
    }
    SimulatedPlayer& killer = m_players[roll(static_cast<std::uint32_t>(m_players.size()))];
    // The pointers stay valid because nobody joins or leaves before the victim is drawn. If all
    // players are on one team the list is empty and no frag is counted.
    std::vector<SimulatedPlayer*> victims;
    for (SimulatedPlayer& p : m_players) {
        if (p.team != killer.team) {
            victims.push_back(&p);
        }
    }
    if (victims.empty()) {
        return;
    }
    SimulatedPlayer& victim = *victims[roll(static_cast<std::uint32_t>(victims.size()))];
    ++killer.frags;
    ++victim.deaths;
}

void GameState::endRound(int winner) {
    ++(winner == kTeamIgi ? m_settings.roundsWonIgi : m_settings.roundsWonConsp);
    m_onMap = std::chrono::milliseconds(0);
}

bool GameState::setTimeLeft(std::chrono::seconds left) {
    const std::chrono::milliseconds limit = std::chrono::minutes(m_settings.timeLimitMinutes);
    if (left.count() < 0 || left > limit) {
        return false;
    }
    // The clock counts time played, so it is set from the other end: with a limit of 20 minutes, 5
    // minutes left means 15 played. Zero left is accepted, and the next step then changes the map.
    m_onMap = limit - left;
    return true;
}

void GameState::restartServer() {
    m_players.clear();
    m_leavers.clear();
    m_lag = 0;
    // Must come before front() below, since clearRotation can have left the rotation empty.
    // m_random and m_joins are not reset, so the game after a restart goes on from where the draws
    // were.
    resetRotation();
    m_settings.mapName = m_rotation.front();
    m_settings.roundsWonIgi = 0;
    m_settings.roundsWonConsp = 0;
    m_uptime = std::chrono::milliseconds(0);
    m_onMap = std::chrono::milliseconds(0);
}

void GameState::step(std::chrono::milliseconds elapsed) {
    m_uptime += elapsed;
    m_onMap += elapsed;
    // Runs before the frags, so those of this step count on the new map. A new game has played 434
    // of its 1200 seconds, so with steps of 3 seconds the map changes on the 256th.
    if (m_onMap >= std::chrono::minutes(m_settings.timeLimitMinutes)) {
        nextMap();
    }

    for (std::uint32_t n = roll(3); n > 0; --n) {
        simulateFrag();
    }
    for (SimulatedPlayer& p : m_players) {
        // The draw of 0 to 20 less 10 moves a ping by -10 to +10. The lag is not part of p.ping
        // and so does not drift.
        p.ping = std::clamp(p.ping + static_cast<int>(roll(21)) - 10, kLowestPing, kHighestPing);
    }
    // A round the simulation ends counts for its winner and leaves the map's
    // clock running, so that the time limit still moves the rotation on.
    if (roll(40) == 0) {
        ++(roll(2) == 0 ? m_settings.roundsWonIgi : m_settings.roundsWonConsp);
    }
    const auto count = static_cast<int>(m_players.size());
    // The count is tested before the draw, so a roster of four or fewer uses no random number here
    // and loses nobody.
    if (count > kFewestPlayers && roll(12) == 0) {
        removePlayer(m_players[roll(static_cast<std::uint32_t>(count))].id);
    }
    // The size is read again, as someone may just have left; his slot can be taken in the same
    // step. The chance is one in three below six players and one in ten from there on. A newcomer
    // from a banned address is refused by addPlayer.
    if (static_cast<int>(m_players.size()) < m_settings.maxPlayers &&
        roll(m_players.size() < 6 ? 3 : 10) == 0) {
        addPlayer(unusedNick());
    }
}

Text GameState::statusReply(int hostPort, int queryId) const {
    Text reply;
    const auto add = [&reply](const Text& key, const Text& value) {
        reply += '\\';
        reply += key;
        reply += '\\';
        reply += value;
    };
    const auto flag = [](bool on) { return Text(on ? "1" : "0"); };
    const std::int64_t limit = std::int64_t{m_settings.timeLimitMinutes} * 60;
    // Held at zero because settings() lets the time limit be lowered below the time already
    // played. A new game gives 1200 - 434 = 766 seconds, shown as "12:46".
    const std::int64_t left = std::max<std::int64_t>(0, limit - secondsOnMap());

    add("gamename", "projectigi2r");
    add("gamever", "1.3");
    add("location", "0");
    add("hostname", m_settings.hostName);
    add("hostport", Number(hostPort));
    add("mapname", m_settings.mapName);
    add("gametype", m_settings.gameType);
    add("numplayers", Number(static_cast<std::int64_t>(m_players.size())));
    add("maxplayers", Number(m_settings.maxPlayers));
    add("gamemode", "openplaying");
    add("bwidth", "20");
    add("maxout", "3");
    add("uptime", Clock(uptimeSeconds(), true));
    add("timeleft", Clock(left, false));
    add("mapstat", "1");
    add("timelimit", Number(m_settings.timeLimitMinutes));
    add("autobalance", flag(m_settings.autoBalance));
    add("teamdamage", flag(m_settings.teamDamage));
    add("sniper", "1");
    add("bombrepos", "1");
    add("specmode", "0");
    add("pingmax", "0");
    add("plossmax", "0");
    add("bwidth", "20");
    add("maxout", "3");
    add("dedicated", "1");
    add("password", flag(m_settings.passwordProtected));
    add("team_t0", "IGI");
    add("team_t1", "Consp");
    add("score_t0", Number(m_settings.roundsWonIgi));
    add("score_t1", Number(m_settings.roundsWonConsp));
    for (const SimulatedPlayer& p : m_players) {
        // Keys carry the slot number, not the place in the list: the starting 11 players include a
        // player_11 and no player_6. A reader must go by the suffix and not count up to
        // numplayers.
        const Text n = Number(p.id);
        add("player_" + n, p.nick);
        add("frags_" + n, Number(p.frags));
        add("deaths_" + n, Number(p.deaths));
        add("ping_" + n, Number(reportedPing(p)));
        add("team_" + n, Number(p.team));
    }
    // The empty value leaves two backslashes in a row before queryid. With queryId 7 the reply
    // ends in "queryid\7.1".
    add("final", "");
    add("queryid", Number(queryId) + ".1");
    return reply;
}

}  // namespace standin
