// The standing duties of one server, against the stand-in's game run in
// this process: its administration answers each command as the real
// console does, and a console double may lose commands and answers.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "admin/AdminReplies.h"
#include "admin/Moderation.h"
#include "admin/ServerDuties.h"
#include "admin/TestConsole.h"
#include "base/IntegerText.h"
#include "register/PlayerRegister.h"
#include "register/RegisterModerationLog.h"
#include "standin/AdminConsole.h"
#include "standin/GameState.h"
#include "status/StatusReply.h"
#include "support/WorkingFolder.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

using Kind = DutyReport::Kind;

// A console logged in to the stand-in's game. Each command is lost before
// the game sees it with `loss`, and, separately, its answer after the game
// carried it out (all of its replies: a listing comes whole or not at
// all; with `perDatagram`, each reply on its own, as UDP loses them, so
// that a listing may lose single lines); the status query is lost as
// often. A read that got no answer is
// asked once more, as the service's console does; a command that changes
// the server never is. `lose` and `loseAnswer` decide for a command in
// place of chance.
class GameConsole : public AdminConsole {
public:
    // With the default loss of 0 the outcome rests on the `lose` and `loseAnswer` hooks alone.
    // With a loss, the fixed seed makes a run repeatable as long as the same draws are made in the
    // same order, so a change in how many commands the duties send shifts which of the later ones
    // are lost.
    explicit GameConsole(standin::GameState& game, double loss = 0, std::uint32_t seed = 1)
        : m_game(game), m_loss(loss), m_random(seed) {}

    bool loggedIn() const override { return true; }
    std::optional<Text> aimForUser() override { return std::nullopt; }
    void aim() override {}
    // Runs the whole exchange before it returns: `reply` is called once for each datagram that got
    // through, and not at all when everything was lost. A caller therefore learns of a failure
    // only by having received nothing.
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override {
        const bool read = text == "sv listban" || text == "sv finger";
        for (int attempt = 0; attempt < (read ? 2 : 1); ++attempt) {
            // Recorded before any loss is decided, and once per attempt. `sent`, and so `count`
            // and `countStarting`, tell what was sent, not what the game carried out: a listing
            // asked twice counts as two.
            sent.push_back(text);
            if (beforeGame) {
                beforeGame(text);
            }
            // The hook is asked first, and when it says the command is lost no random number is
            // drawn. It is called for each attempt, so a counter kept inside it counts attempts
            // too. For a command that changes the server, `continue` ends the loop, as it has one
            // attempt only.
            if ((lose && lose(text)) || lost()) {
                continue;
            }
            if (onGame) {
                onGame(text);
            }
            // The game changes here, before the answer's fate is decided. A loss further down
            // leaves a ban, kick or unban carried out that the sender heard nothing of, which is
            // the case the duties must settle by reading the list.
            std::vector<Text> replies = m_admin.answer("/" + text, m_game);
            if (loseAnswer && loseAnswer(text)) {
                continue;
            }
            if (perDatagram) {
                // Each datagram gets a draw of its own. A listing that lost some of its lines but
                // not all still counts as an answer, so it is passed on short and is not asked for
                // again. Only when nothing is left does the second attempt of a read follow.
                std::erase_if(replies, [&](const Text&) { return lost(); });
                if (replies.empty()) {
                    continue;
                }
            } else if (lost()) {
                continue;
            }
            // The framing is taken off here, so the receiver sees the bare content of each reply,
            // in the order the game gave them.
            for (const Text& datagram : replies) {
                reply(StripReplyFraming(datagram));
            }
            return;
        }
    }
    void drain() override {}
    // Two attempts, as for a read command. Only an answered query takes a new query number, and an
    // empty text stands for no answer after both were lost.
    Text status() override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!lost()) {
                return m_game.statusReply(26001, ++m_queryId);
            }
        }
        return Text();
    }

    int count(const Text& command) const {
        return static_cast<int>(std::count(sent.begin(), sent.end(), command));
    }
    int countStarting(const Text& start) const {
        return static_cast<int>(std::count_if(
            sent.begin(), sent.end(), [&](const Text& text) { return text.starts_with(start); }));
    }

    std::vector<Text> sent;
    // Called with each command before the game may see it.
    std::function<void(const Text&)> beforeGame;
    // Called with each command the game sees, before it carries it out.
    std::function<void(const Text&)> onGame;
    bool perDatagram = false;
    std::function<bool(const Text&)> lose;
    std::function<bool(const Text&)> loseAnswer;

private:
    bool lost() {
        // The test for zero comes first so that a console without loss never touches the
        // generator.
        return m_loss > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < m_loss;
    }

    standin::GameState& m_game;
    standin::AdminConsole m_admin;
    double m_loss;
    std::mt19937 m_random;
    int m_queryId = 0;
};

// One server's bans and actions kept in memory as the register keeps them.
class MemoryLog : public ModerationLog {
public:
    void recordAction(const reg::Action& action) override {
        ++actions;
        recorded.push_back(action);
    }
    // The id is the record's place in `records` counted from 1: the first ban gets 1 and sits at
    // index 0. `ban` relies on this, so records must never be erased or reordered; the tests mark
    // old ones as lifted instead.
    std::int64_t addBan(const reg::NewBan& ban) override {
        reg::BanRecord record;
        record.id = static_cast<std::int64_t>(records.size()) + 1;
        record.address = ban.address;
        record.nick = ban.nick;
        record.playerNumber = ban.playerNumber;
        record.reason = ban.reason;
        record.who = ban.who;
        record.at = ban.at;
        record.carriesBan = ban.carriesBan;
        const auto duration = reg::BanDuration(ban.limit);
        // An end given by the caller wins over the limit. Otherwise the end is the start plus the
        // limit's duration, and a limit without a duration leaves the ban with no end. An hour's
        // ban asked with an end two hours away thus ends after two hours.
        record.until = ban.until  ? ban.until
                       : duration ? std::optional(ban.at + *duration)
                                  : std::nullopt;
        records.push_back(record);
        return record.id;
    }
    void setBanState(std::int64_t banId, reg::BanState state, reg::WallTime at,
                     const Text& how) override {
        // The note in `liftedHow` is replaced at every change of state, while `liftedAt` is set
        // for a lifted ban only and cleared for every other state, so a record never shows a lift
        // time without being lifted.
        reg::BanRecord& record = ban(banId);
        record.state = state;
        record.liftedHow = how;
        record.liftedAt = state == reg::BanState::Lifted ? std::optional(at) : std::nullopt;
    }
    std::vector<reg::BanRecord> bansDue(reg::WallTime now) override {
        std::vector<reg::BanRecord> due;
        for (const reg::BanRecord& record : records) {
            // A ban that waits for the administrator is left out along with the lifted ones, so
            // the duties are not handed it again as due. The end itself counts as due, and a ban
            // without an end never is.
            if ((record.state == reg::BanState::Active ||
                 record.state == reg::BanState::Unconfirmed) &&
                record.until && *record.until <= now) {
                due.push_back(record);
            }
        }
        return due;
    }
    // The newest ban comes first, the reverse of the order in which they are stored.
    std::vector<reg::BanRecord> bans() override { return {records.rbegin(), records.rend()}; }

    // An id that was never given throws. The reference points into the vector, so a later `addBan`
    // may leave it dangling; use it before the duties take another step.
    reg::BanRecord& ban(std::int64_t id) { return records.at(static_cast<std::size_t>(id - 1)); }

    std::vector<reg::BanRecord> records;
    int actions = 0;
    std::vector<reg::Action> recorded;
};

// The players an answered poll of the game lists.
std::vector<PlayerSlot> Listed(const standin::GameState& game) {
    PlayerTable table{};
    std::vector<Text> elements;
    const int listed = ListedSlots(DecodeStatusReply(game.statusReply(26001, 1), elements, table));
    return {table.begin(), table.begin() + listed};
}

ModeratedPlayer Player(const standin::GameState& game, int id) {
    const standin::SimulatedPlayer* player = game.findPlayer(id);
    return {.nick = player->nick,
            .number = id,
            .team = Text(),
            .address = SoleAddressIn(player->address)->text()};
}

bool OnList(const standin::GameState& game, const Text& address) {
    return std::find(game.bans().begin(), game.bans().end(), address) != game.bans().end();
}

std::vector<Kind> KindsOf(const std::vector<DutyReport>& reports) {
    std::vector<Kind> kinds;
    for (const DutyReport& report : reports) {
        kinds.push_back(report.kind);
    }
    return kinds;
}

// The clocks every test steps by hand: a poll every 20 seconds, the two
// clocks in step.
struct Clocks {
    reg::WallTime wall = reg::WallTime(std::chrono::seconds(1'780'000'000));
    std::chrono::steady_clock::time_point steady{};

    // Both clocks move by the same amount, so a wait measured on the steady clock and a ban's end
    // on the wall clock stay comparable. No test depends on real time passing.
    void pass(std::chrono::seconds period) {
        wall += period;
        steady += period;
    }
};

// --- Ban everywhere: two servers and one register file.

TEST(BanEverywhere, ABanOnOneServerIsMadeOnTheOtherWhenSeenAndEndsWithIt) {
    enum class End { LiftedByHand, TimeUp, NeedsAttention };
    struct Case {
        const char* why;
        End end;
    };
    const Case cases[] = {
        {"lifted by hand on the first before its hour is up", End::LiftedByHand},
        {"its hour runs out: each server lifts its own", End::TimeUp},
        {"the first's ban waits for the administrator: carried nowhere", End::NeedsAttention},
    };
    for (const Case& c : cases) {
        WorkingFolder folder;
        Clocks clocks;
        // The clocks are captured by reference, so everything built with this function sees each
        // later `pass`.
        const auto wallNow = [&] { return clocks.wall; };
        reg::PlayerRegister playerRegister("register.sqlite");
        const reg::RegisterServer first{.host = "192.0.2.10", .port = 26001, .name = "A"};
        const reg::RegisterServer second{.host = "192.0.2.20", .port = 26001, .name = "B"};
        reg::RegisterModerationLog firstLog(&playerRegister, first);
        reg::RegisterModerationLog secondLog(&playerRegister, second);
        standin::GameState firstGame;
        standin::GameState secondGame;
        // Emptied first, so that the players added below are the only ones either game lists.
        firstGame.clearPlayers();
        secondGame.clearPlayers();
        GameConsole firstConsole(firstGame);
        GameConsole secondConsole(secondGame);
        TestSink quiet;

        // The window's administrator bans Zbój on the first for an hour.
        const int zboj = firstGame.addPlayer("Zboj", 0, "10.1.1.1:2000");
        const Moderator window{
            .console = firstConsole, .sink = quiet, .log = &firstLog, .now = wallNow};
        // This ban is made by `Ban` directly, as the window does it, not by the duties. It is
        // written through the first server's log, and the second server can learn of it only from
        // the shared register.
        ASSERT_TRUE(Ban(window, Player(firstGame, zboj),
                        {.reason = "aimbot", .limit = reg::BanLimit::Hour}));
        const std::int64_t banId = playerRegister.bans(first).at(0).id;
        if (c.end == End::NeedsAttention) {
            // Only the register's record changes; the entry stays on the first game's list. The
            // case thus shows that the carrying goes by the record's state.
            playerRegister.setBanState(banId, reg::BanState::NeedsAttention, clocks.wall,
                                       "listed twice");
        }

        // Both servers get the same setup with the roles exchanged: each writes to its own log and
        // looks for bans in the other's part of the register. The inner function copies `other`,
        // so it does not depend on the parameter of a call that has ended.
        const auto dutiesOf = [&](GameConsole& console, ModerationLog& log,
                                  const reg::RegisterServer& other) {
            return std::make_unique<ServerDuties>(ServerDuties::Setup{
                .console = console,
                .log = log,
                .wallNow = wallNow,
                .steadyNow = [&] { return clocks.steady; },
                .settings = {.liftBans = true, .banEverywhere = true},
                .elsewhere = {.active =
                                  [&playerRegister, other] {
                                      std::vector<reg::BanRecord> active;
                                      for (const reg::BanRecord& ban : playerRegister.bans(other)) {
                                          // This filter keeps the ban that waits for the
                                          // administrator from being carried: the second server's
                                          // duties never hear of it.
                                          if (ban.state == reg::BanState::Active) {
                                              active.push_back(ban);
                                          }
                                      }
                                      return active;
                                  },
                              .find = [&](std::int64_t id) { return playerRegister.ban(id); }}});
        };
        const auto firstDuties = dutiesOf(firstConsole, firstLog, second);
        const auto secondDuties = dutiesOf(secondConsole, secondLog, first);

        // He comes to the second server, under another nick.
        secondGame.addPlayer("Ktos", 1, "10.1.1.1:2001");
        clocks.pass(20s);
        const DutyStep seen = secondDuties->step(Listed(secondGame), {});
        // The addresses found are returned with the nicks even when nothing is carried, so this
        // holds for all three cases.
        EXPECT_THAT(seen.addresses, ElementsAre(std::pair<Text, Text>("Ktos", "10.1.1.1")))
            << c.why;
        if (c.end == End::NeedsAttention) {
            EXPECT_THAT(seen.reports, IsEmpty()) << c.why;
            EXPECT_EQ(secondConsole.countStarting("sv ban"), 0) << c.why;
            EXPECT_THAT(playerRegister.bans(second), IsEmpty()) << c.why;
            continue;
        }
        ASSERT_THAT(KindsOf(seen.reports), ElementsAre(Kind::BanCarried)) << c.why;
        EXPECT_EQ(seen.reports[0].carries, banId) << c.why;
        EXPECT_EQ(seen.reports[0].from.name, "A") << c.why;
        EXPECT_THAT(secondGame.bans(), ElementsAre("10.1.1.1")) << c.why;
        const std::vector<reg::BanRecord> carried = playerRegister.bans(second);
        ASSERT_EQ(carried.size(), 1u) << c.why;
        EXPECT_EQ(carried[0].carriesBan, banId) << c.why;
        EXPECT_EQ(carried[0].state, reg::BanState::Active) << c.why;
        EXPECT_EQ(carried[0].reason, "aimbot") << c.why;
        // The end is copied, not counted anew. Made at T for an hour, the ban ends at T + 60 min;
        // carried 20 seconds later, it must still end then and not at T + 60 min 20 s.
        EXPECT_EQ(carried[0].until, playerRegister.ban(banId)->until) << c.why << ": ends with it";

        // Nothing more while both stand: one ban, one report.
        clocks.pass(20s);
        EXPECT_THAT(secondDuties->step(Listed(secondGame), {}).reports, IsEmpty()) << c.why;
        EXPECT_EQ(playerRegister.bans(second).size(), 1u) << c.why;

        if (c.end == End::LiftedByHand) {
            // The lift is made on the first server only and written to its log. The second
            // server's next step then finds that the ban it carried no longer stands, and takes
            // its own entry off although the hour is not up.
            const UnbanOutcome byHand =
                UnbanEntry(window, {.number = 1, .address = *SoleAddressIn("10.1.1.1")});
            ASSERT_TRUE(byHand.confirmed) << c.why;
            clocks.pass(20s);
            const DutyStep lifted = secondDuties->step(Listed(secondGame), {});
            ASSERT_THAT(KindsOf(lifted.reports), ElementsAre(Kind::CarriedBanLifted)) << c.why;
            EXPECT_EQ(lifted.reports[0].from.name, "A") << c.why;
            EXPECT_EQ(playerRegister.ban(carried[0].id)->liftedHow, reg::kLiftedWithCarried)
                << c.why;
        } else {
            // The ban is now 20 s + 20 s + 61 min old, that is 3700 s against the hour's 3600, so
            // both records are due. Each server lifts its own entry, and the reason kept is the
            // expiry, not the lift of the ban it was carried from.
            clocks.pass(61min);
            EXPECT_THAT(KindsOf(firstDuties->step(Listed(firstGame), {}).reports),
                        ElementsAre(Kind::BanLifted))
                << c.why;
            EXPECT_THAT(KindsOf(secondDuties->step(Listed(secondGame), {}).reports),
                        ElementsAre(Kind::BanLifted))
                << c.why;
            EXPECT_EQ(playerRegister.ban(carried[0].id)->liftedHow, reg::kLiftedExpired) << c.why;
        }
        EXPECT_THAT(secondGame.bans(), IsEmpty()) << c.why;
        EXPECT_EQ(playerRegister.ban(carried[0].id)->state, reg::BanState::Lifted) << c.why;
        // Counted over the whole case, so it also shows that no unban went out while both bans
        // stood. The number is 1 because his entry is the only one on the list.
        EXPECT_EQ(secondConsole.count("sv unban 1"), 1) << c.why;
        clocks.pass(20s);
        EXPECT_THAT(secondDuties->step(Listed(secondGame), {}).reports, IsEmpty()) << c.why;
    }
}

// --- One server, no register file.

struct OneServer {
    // The functions given to the duties hold `this`, so a `OneServer` must stay where it was made
    // and not be copied or moved. They read the members at each call, which lets a test change
    // `leaseHeld` or `elsewhere` between two steps.
    explicit OneServer(double loss = 0, std::uint32_t seed = 1,
                       DutySettings settings = {.liftBans = true, .banEverywhere = true})
        : console(game, loss, seed),
          duties({.console = console,
                  .log = log,
                  .wallNow = [this] { return clocks.wall; },
                  .steadyNow = [this] { return clocks.steady; },
                  .holdsLease = [this] { return leaseHeld; },
                  .settings = settings,
                  .elsewhere = {.active = [this] { return elsewhere; },
                                .find = [this](std::int64_t id) -> std::optional<reg::BanRecord> {
                                    // The same list serves both `active` and `find`. Taking a ban
                                    // out of `elsewhere` therefore makes it unknown to the duties,
                                    // not merely inactive.
                                    for (const reg::BanRecord& ban : elsewhere) {
                                        if (ban.id == id) {
                                            return ban;
                                        }
                                    }
                                    return std::nullopt;
                                }}}) {
        game.clearPlayers();
    }

    // A poll later.
    DutyStep step(const ConsoleHealth& health = {}) {
        // The time passes before the players are read, so whatever a test does between two steps
        // happens before the next poll, and a ban made in a step carries a time later than the one
        // the test saw before it.
        clocks.pass(20s);
        return duties.step(Listed(game), health);
    }

    // A ban the window made two hours ago for an hour, on the list since.
    std::int64_t expiredBan(const Text& nick, const Text& address) {
        const int id = game.addPlayer(nick, 0, address + ":1");
        game.banPlayer(id);
        return log.addBan({.at = clocks.wall - 2h,
                           .address = address,
                           .nick = nick,
                           .limit = reg::BanLimit::Hour});
    }

    Clocks clocks;
    standin::GameState game;
    GameConsole console;
    MemoryLog log;
    bool leaseHeld = true;
    std::vector<reg::BanRecord> elsewhere;
    // Declared last because it is built from references to the console and the log, and its
    // functions read the clocks and the lease. Members are initialised in the order of their
    // declaration, whatever the order in the constructor.
    ServerDuties duties;
};

TEST(ServerDuties, AKickIsConfirmedByTheNextPollAndTriedOnceMore) {
    struct Case {
        const char* why;
        int kicksLost;       // the first ones lost before the game sees them
        bool leavesHimself;  // after the first kick, before the retry
        int kicksSent;
        bool stillThere;
        std::vector<Kind> reports;  // over every poll
    };
    const Case cases[] = {
        {"kicked at once", 0, false, 1, false, {}},
        {"the first kick lost: the next poll lists him, the second kicks", 1, false, 2, false, {}},
        {"both lost: the administrator is told once",
         2,
         false,
         2,
         true,
         {Kind::NeedsAdministrator}},
        {"he left by himself: no second kick", 1, true, 1, false, {}},
    };
    for (const Case& c : cases) {
        OneServer server;
        const int bolek = server.game.addPlayer("Bolek", 0, "10.0.0.7:1");
        server.game.addPlayer("Ala", 1, "10.0.0.4:1");
        int lost = 0;
        server.console.lose = [&](const Text& command) {
            // The counter moves for kicks only, as the second half is not reached for other
            // commands. With `kicksLost` at 1 the first kick compares 0 < 1 and is lost, the
            // second 1 < 1 and gets through.
            return command.starts_with("sv kick") && lost++ < c.kicksLost;
        };
        ASSERT_TRUE(server.duties.kick(Player(server.game, bolek), {.reason = "spam"}));
        std::vector<Kind> reports;
        // Five polls are more than two tries need, so that a third kick or a second report would
        // show.
        for (int poll = 0; poll < 5; ++poll) {
            const std::vector<Kind> kinds = KindsOf(server.step().reports);
            reports.insert(reports.end(), kinds.begin(), kinds.end());
            // The first poll has sent the kick by now, so he goes before the poll that would send
            // the second. That poll no longer lists him, and the duty must end without a command
            // and without a report.
            if (poll == 0 && c.leavesHimself) {
                server.game.removePlayer(bolek);
            }
        }
        EXPECT_EQ(server.console.count("sv kick " + IntToText(bolek)), c.kicksSent) << c.why;
        EXPECT_EQ(server.game.findPlayer(bolek) != nullptr, c.stillThere) << c.why;
        EXPECT_EQ(reports, c.reports) << c.why;
        // A kick names a number only, so a wrong one would hit the bystander.
        EXPECT_NE(server.game.findPlayerByNick("Ala"), -1) << c.why;
    }
}

// A ban a rule asks for goes out once, at the next step, with the number
// check; the listing confirms it, and one the listing lacks is followed up
// as every ban this program makes. It names the rule and ends when the rule
// says.
TEST(ServerDuties, ABanAskedForGoesOutOnceWithTheNumberCheckAndIsFollowedUp) {
    enum class Before { Nothing, Leaves, AnotherTakesHisNumber };
    struct Case {
        const char* why;
        Before before;
        bool banLost;     // "sv ban" lost before the game sees it, the first time
        bool answerLost;  // its answer lost after the game banned him
        int bansSent;     // over three polls
        std::optional<reg::BanState> state;
        std::vector<Kind> reports;
    };
    const Case cases[] = {
        {"banned and confirmed", Before::Nothing, false, false, 1, reg::BanState::Active, {}},
        {"the answer lost: the listing still confirms it, never sent twice",
         Before::Nothing,
         false,
         true,
         1,
         reg::BanState::Active,
         {}},
        {"the ban lost: the listing lacks it, the next poll bans him once more",
         Before::Nothing,
         true,
         false,
         2,
         reg::BanState::Active,
         {}},
        {"he left before it went out: nothing sent, nothing told",
         Before::Leaves,
         false,
         false,
         0,
         std::nullopt,
         {}},
        {"his number is another nick's now: nobody banned",
         Before::AnotherTakesHisNumber,
         false,
         false,
         0,
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        // The lifting and the carrying are switched off, so that every ban command and record seen
        // here comes from the ban that was asked for.
        OneServer server(0, 1, {.liftBans = false, .banEverywhere = false});
        const int bolek = server.game.addPlayer("Bolek", 0, "10.0.0.7:1");
        const int ala = server.game.addPlayer("Ala", 1, "10.0.0.4:1");
        // Taken while he is still in the game, as `Player` needs him there; the cases below then
        // make this description out of date.
        ModeratedPlayer meant = Player(server.game, bolek);
        if (c.before == Before::Leaves) {
            server.game.removePlayer(bolek);
        } else if (c.before == Before::AnotherTakesHisNumber) {
            server.game.removePlayer(bolek);
            // The description now joins Bolek's nick to Ala's number. The number exists, so only a
            // comparison of the nick with the player who holds it keeps Ala from being banned.
            meant.number = ala;
        }
        bool lost = false;
        server.console.lose = [&](const Text& command) {
            // `exchange` gives back the old value, so only the first ban command is lost: the
            // first time it returns false and the command goes, after that it returns true and the
            // next ones pass.
            return c.banLost && command.starts_with("sv ban") && !std::exchange(lost, true);
        };
        server.console.loseAnswer = [&](const Text& command) {
            return c.answerLost && command.starts_with("sv ban");
        };
        // Accepted in every case, also when he has left already: the request is only taken in
        // here, and whether a command goes out is decided at the next step. The end of 2 h goes
        // with an hour's limit on purpose, to show which of the two counts.
        ASSERT_TRUE(server.duties.ban(meant, {.reason = "ping", .limit = reg::BanLimit::Hour}, 2h,
                                      {.who = "rule:ping", .facts = "ping 400 400 400"}));
        const reg::WallTime asked = server.clocks.wall;
        std::vector<Kind> reports;
        for (int poll = 0; poll < 3; ++poll) {
            const std::vector<Kind> kinds = KindsOf(server.step().reports);
            reports.insert(reports.end(), kinds.begin(), kinds.end());
        }
        EXPECT_EQ(server.console.countStarting("sv ban "), c.bansSent) << c.why;
        EXPECT_EQ(reports, c.reports) << c.why;
        EXPECT_NE(server.game.findPlayerByNick("Ala"), -1) << c.why << ": the other stays";
        if (!c.state) {
            // A request that came to nothing must leave no record, or the ban would later be
            // looked for on the list and lifted.
            EXPECT_THAT(server.log.records, IsEmpty()) << c.why;
            continue;
        }
        ASSERT_EQ(server.log.records.size(), 1u) << c.why;
        const reg::BanRecord& ban = server.log.records[0];
        EXPECT_EQ(ban.state, *c.state) << c.why;
        EXPECT_EQ(ban.nick, "Bolek") << c.why;
        EXPECT_EQ(ban.who, "rule:ping") << c.why;
        ASSERT_TRUE(ban.until) << c.why;
        EXPECT_EQ(*ban.until - ban.at, 2h) << c.why << ": the rule's end, not the limit's";
        // The ban starts when it is sent, one poll after it was asked for, so its two hours count
        // from there.
        EXPECT_GT(ban.at, asked) << c.why;
        EXPECT_TRUE(OnList(server.game, "10.0.0.7")) << c.why;
        const auto banRow = std::find_if(
            server.log.recorded.begin(), server.log.recorded.end(),
            [](const reg::Action& action) { return action.kind == reg::ActionKind::Ban; });
        ASSERT_NE(banRow, server.log.recorded.end()) << c.why;
        EXPECT_EQ(banRow->who, "rule:ping") << c.why;
        EXPECT_EQ(banRow->facts, "ping 400 400 400") << c.why;
    }
}

// A kick a rule asks for names it in its row, with what made it act; the
// service's own rows name nobody but the register's who.
TEST(ServerDuties, AKickAskedForByARuleNamesItInItsRow) {
    OneServer server;
    const int bolek = server.game.addPlayer("Bolek", 0, "10.0.0.7:1");
    ASSERT_TRUE(server.duties.kick(Player(server.game, bolek), {.reason = "names"},
                                   {.who = "rule:names", .facts = "word: cheat"}));
    server.step();
    const auto kickRow = std::find_if(
        server.log.recorded.begin(), server.log.recorded.end(),
        [](const reg::Action& action) { return action.kind == reg::ActionKind::Kick; });
    ASSERT_NE(kickRow, server.log.recorded.end());
    EXPECT_EQ(kickRow->who, "rule:names");
    EXPECT_EQ(kickRow->facts, "word: cheat");
    // The rule's name must stay on the kick's row. Every other row written in the step is the
    // service's own and has nobody named in it.
    for (const reg::Action& action : server.log.recorded) {
        if (action.kind != reg::ActionKind::Kick) {
            EXPECT_EQ(action.who, "") << StableName(action.kind).bytes();
        }
    }
}

TEST(ServerDuties, AnExpiredBanIsLiftedUnderTheLeaseAndAFailedLiftTriedOnceMoreFromANewListing) {
    struct Case {
        const char* why;
        bool leaseHeld;
        int unbansLost;
        bool listingAfterLost;  // the answer to the listing after the first unban, asked twice
        int unbansSent;
        reg::BanState state;
        std::vector<Kind> reports;
    };
    const Case cases[] = {
        {"lifted", true, 0, false, 1, reg::BanState::Lifted, {Kind::BanLifted}},
        {"another program holds the lease", false, 0, false, 0, reg::BanState::Active, {}},
        {"the first unban lost: the next poll reads the list again and lifts it",
         true,
         1,
         false,
         2,
         reg::BanState::Lifted,
         {Kind::BanLifted}},
        {"both lost: needs the administrator, told once",
         true,
         2,
         false,
         2,
         reg::BanState::NeedsAttention,
         {Kind::NeedsAdministrator}},
        {"the unban went through unconfirmed: the next poll's listing lacks it, no second unban",
         true,
         0,
         true,
         1,
         reg::BanState::Lifted,
         {Kind::BanLifted}},
    };
    for (const Case& c : cases) {
        OneServer server;
        server.leaseHeld = c.leaseHeld;
        const std::int64_t id = server.expiredBan("Bolek", "10.0.0.7");
        int lost = 0;
        server.console.lose = [&](const Text& command) {
            // An unban lost here never reaches the game, so the entry is still on the list when
            // the duties read it afterwards. With `unbansLost` at 2 both tries go this way and the
            // ban is left to the administrator.
            return command.starts_with("sv unban") && lost++ < c.unbansLost;
        };
        int listings = 0;
        server.console.loseAnswer = [&](const Text& command) {
            // Two readings before the unban; the third and its second
            // asking after it.
            return command == "sv listban" && ++listings >= 3 && listings <= 4 &&
                   c.listingAfterLost;
        };
        std::vector<Kind> reports;
        for (int poll = 0; poll < 6; ++poll) {
            const std::vector<Kind> kinds = KindsOf(server.step().reports);
            reports.insert(reports.end(), kinds.begin(), kinds.end());
        }
        // A confirmed lift and a lift whose confirmation was lost must both show one unban. A
        // second one would be dangerous on a longer list, since the number 1 would by then belong
        // to another entry.
        EXPECT_EQ(server.console.count("sv unban 1"), c.unbansSent) << c.why;
        EXPECT_EQ(server.log.ban(id).state, c.state) << c.why;
        // The register and the game must agree: the entry is gone exactly when the record says
        // lifted, and stays while the ban is active or waits for the administrator.
        EXPECT_EQ(OnList(server.game, "10.0.0.7"), c.state != reg::BanState::Lifted) << c.why;
        EXPECT_EQ(reports, c.reports) << c.why;
    }
}

TEST(ServerDuties, ACarriedBanIsConfirmedByTheListingAndMadeOnceMoreOnlyAfterANewOne) {
    struct Case {
        const char* why;
        int bansLost;
        bool firstListingLost;  // the answer to the listing after the first ban, asked twice
        int bansSent;
        reg::BanState state;
        std::vector<Kind> reports;
    };
    const Case cases[] = {
        {"banned and listed at once", 0, false, 1, reg::BanState::Active, {Kind::BanCarried}},
        {"banned, but the listing after it lost: the next poll's shows it, no second ban",
         0,
         true,
         1,
         reg::BanState::Active,
         {Kind::BanCarried}},
        {"the first ban lost: the next poll's listing lacks it and he is still here",
         1,
         false,
         2,
         reg::BanState::Active,
         {Kind::BanCarried}},
        {"both lost: needs the administrator, told once",
         2,
         false,
         2,
         reg::BanState::NeedsAttention,
         {Kind::NeedsAdministrator}},
    };
    for (const Case& c : cases) {
        OneServer server;
        reg::BanRecord other;
        other.id = 77;
        other.address = "10.0.0.9";
        other.reason = "wallhack";
        other.until = server.clocks.wall + 24h;
        // The ban from elsewhere has an end a day ahead, so it does not run out during the five
        // polls and no lift mixes with the carrying.
        server.elsewhere = {other};
        server.game.addPlayer("Celina", 1, "10.0.0.9:1");
        int lost = 0;
        server.console.lose = [&](const Text& command) {
            return command.starts_with("sv ban") && lost++ < c.bansLost;
        };
        int listings = 0;
        server.console.loseAnswer = [&](const Text& command) {
            // A carried ban is sent without reading the list first, so the first listing is
            // already the one that should confirm it. Its two askings are numbers 1 and 2, and
            // with both lost the ban stays open until the next poll's listing.
            return command == "sv listban" && ++listings <= 2 && c.firstListingLost;
        };
        std::vector<Kind> reports;
        for (int poll = 0; poll < 5; ++poll) {
            const std::vector<Kind> kinds = KindsOf(server.step().reports);
            reports.insert(reports.end(), kinds.begin(), kinds.end());
        }
        EXPECT_EQ(server.console.countStarting("sv ban "), c.bansSent) << c.why;
        // The record is made once and kept through the second try, whatever the outcome. A new
        // record for each try would leave one behind with no entry of its own on the list.
        ASSERT_EQ(server.log.records.size(), 1u) << c.why << ": a second try keeps the record";
        EXPECT_EQ(server.log.records[0].carriesBan, 77) << c.why;
        EXPECT_EQ(server.log.records[0].state, c.state) << c.why;
        // When both commands were lost the address is not on the list, and the record must not
        // claim an active ban.
        EXPECT_EQ(OnList(server.game, "10.0.0.9"), c.state == reg::BanState::Active) << c.why;
        EXPECT_EQ(reports, c.reports) << c.why;
    }
}

TEST(ServerDuties, TheLoginsTroublesAreToldOncePerSpell) {
    OneServer server;
    std::vector<Kind> reports;
    // The two refusals in a row give one report, and the healthy poll between them and the next
    // refusal makes that one a new spell. Of the relogin counts 6, 9, 4, 3, 6 only the two sixes
    // are told: 9 belongs to the spell already told, and after the fall to 4 and 3 a new one
    // begins.
    for (const ConsoleHealth health :
         {ConsoleHealth{.refused = true}, ConsoleHealth{.refused = true}, ConsoleHealth{},
          ConsoleHealth{.refused = true}, ConsoleHealth{.recentRelogins = 6},
          ConsoleHealth{.recentRelogins = 9}, ConsoleHealth{.recentRelogins = 4},
          ConsoleHealth{.recentRelogins = 3}, ConsoleHealth{.recentRelogins = 6}}) {
        const std::vector<Kind> kinds = KindsOf(server.step(health).reports);
        reports.insert(reports.end(), kinds.begin(), kinds.end());
    }
    EXPECT_THAT(reports, ElementsAre(Kind::PasswordRefused, Kind::PasswordRefused,
                                     Kind::ConsoleDrops, Kind::ConsoleDrops));
}

// A thousand actions of each kind the duties do, a kick, the lift of a ban
// whose time is up and a ban carried from another server, with 30 % of the
// commands and, separately, 30 % of the answers lost. No unban ever names
// an entry other than the one meant; no action's command goes out more than
// twice; each action ends done on the game, or needs the administrator with
// exactly one report.
TEST(ServerDuties, AThousandActionsOverAConsoleThatLosesAThirdOfItsDatagrams) {
    OneServer server(0.3, 20270104);
    std::vector<Text> meantToLift;
    std::vector<Text> wrongUnbans;
    // Checked before the loss is decided, so an unban with a wrong number counts as wrong even if
    // it never reaches the game.
    server.console.beforeGame = [&](const Text& command) {
        if (!command.starts_with("sv unban ")) {
            return;
        }
        std::int32_t number = 0;
        // The number starts at 0 and the result of the conversion is not needed: a text that is no
        // number is expected to leave it out of range and so be counted as wrong. "sv unban " is
        // nine characters long, and the number after it counts entries from 1.
        TryTextToInt(command.substr(9), number);
        const auto& list = server.game.bans();
        if (number < 1 || static_cast<std::size_t>(number) > list.size() ||
            std::find(meantToLift.begin(), meantToLift.end(),
                      list[static_cast<std::size_t>(number - 1)]) == meantToLift.end()) {
            wrongUnbans.push_back(command);
        }
    };
    std::map<std::int64_t, int> toldOfBan;
    int kicksTold = 0;
    int done = 0;
    int needingAdministrator = 0;
    for (int action = 0; action < 1000; ++action) {
        const Text address = "10." + IntToText(action / 250) + "." + IntToText(action % 250) + ".9";
        const Text nick = "P" + IntToText(action);
        server.game.clearPlayers();
        server.game.addPlayer("Staly", 0, "10.200.0.1:1");
        std::function<bool()> succeeded;
        std::optional<std::int64_t> banId;
        const std::size_t sentBefore = server.console.sent.size();
        Text changing;
        // The kinds take turns, which gives 334 kicks, 333 lifts and 333 carried bans. Each case
        // sets the start of the command that is counted and a test for success that looks at the
        // game itself, not at what the duties report.
        switch (action % 3) {
            case 0: {
                const int id = server.game.addPlayer(nick, 1, address + ":1");
                server.duties.kick(Player(server.game, id), {.reason = "test"});
                changing = "sv kick " + IntToText(id);
                succeeded = [&server, id] { return server.game.findPlayer(id) == nullptr; };
                break;
            }
            case 1: {
                meantToLift.push_back(address);
                banId = server.expiredBan(nick, address);
                changing = "sv unban";
                succeeded = [&server, address, id = *banId] {
                    return server.log.ban(id).state == reg::BanState::Lifted &&
                           !OnList(server.game, address);
                };
                break;
            }
            default: {
                // The ids elsewhere start far above those the log gives, so a mix-up of a ban's
                // own id with the id of the ban it carries would not pass unnoticed.
                const std::int64_t otherId = 10'000 + action;
                reg::BanRecord other;
                other.id = otherId;
                other.server = {.host = "192.0.2.99", .port = 26001, .name = "Inny"};
                other.address = address;
                other.nick = nick;
                other.at = server.clocks.wall;
                other.until = server.clocks.wall + 24h;
                server.elsewhere = {other};
                server.game.addPlayer(nick, 1, address + ":1");
                changing = "sv ban";
                succeeded = [&server, address, otherId] {
                    // The duties make the record of a carried ban themselves, so its id is not
                    // known in advance and it is found by the ban it carries.
                    for (const reg::BanRecord& ban : server.log.records) {
                        if (ban.carriesBan == otherId) {
                            return ban.state == reg::BanState::Active &&
                                   OnList(server.game, address);
                        }
                    }
                    return false;
                };
                break;
            }
        }
        const int kicksToldBefore = kicksTold;
        bool finished = false;
        for (int poll = 0; poll < 40 && !finished; ++poll) {
            for (const DutyReport& report : server.step().reports) {
                if (report.kind == Kind::NeedsAdministrator) {
                    // The log's ids start at 1, so a report with ban id 0 is one about a kick.
                    if (report.banId != 0) {
                        ++toldOfBan[report.banId];
                    } else {
                        ++kicksTold;
                    }
                }
            }
            // Looked up after the step, because that is when the record may have appeared. A
            // report of the same step is already in `toldOfBan`, so the next test finds it.
            if (action % 3 == 2 && !banId) {
                for (const reg::BanRecord& ban : server.log.records) {
                    if (ban.carriesBan == 10'000 + action) {
                        banId = ban.id;
                    }
                }
            }
            const bool told = banId && toldOfBan.contains(*banId);
            // An action ends with success on the game or with a report to the administrator. A
            // kick has no id, so its report is recognised by the count having grown since the
            // action began.
            finished = succeeded() || told || (action % 3 == 0 && kicksTold > kicksToldBefore);
        }
        ASSERT_TRUE(finished) << "action " << action << " never ended";
        int sent = 0;
        for (std::size_t k = sentBefore; k < server.console.sent.size(); ++k) {
            sent += server.console.sent[k].starts_with(changing) ? 1 : 0;
        }
        EXPECT_LE(sent, 2) << "action " << action << ": " << changing;
        if (succeeded()) {
            ++done;
        } else {
            ++needingAdministrator;
            if (banId) {
                EXPECT_EQ(toldOfBan[*banId], 1) << "action " << action;
            } else {
                EXPECT_EQ(kicksTold, kicksToldBefore + 1) << "action " << action;
            }
        }
        // The leftovers are removed directly in the game, with no command sent and nothing lost.
        // Taking entry 1 off again and again empties the list, as the next entry moves up each
        // time.
        server.elsewhere.clear();
        while (!server.game.bans().empty()) {
            server.game.unban(1);
        }
        // The next action starts on an empty list.
        for (reg::BanRecord& ban : server.log.records) {
            // The records stay, since their places are their ids. Marked as lifted they are no
            // longer due, and the duties have no reason to compare them with the emptied list.
            ban.state = reg::BanState::Lifted;
        }
    }
    EXPECT_THAT(wrongUnbans, IsEmpty());
    for (const auto& [id, told] : toldOfBan) {
        EXPECT_EQ(told, 1) << "ban " << id;
    }
    EXPECT_EQ(done + needingAdministrator, 1000);
    // Two tries are both lost on the way with a chance of 0.3 × 0.3 = 9 %, so about 910 of the
    // thousand should succeed. The bound leaves room below that, but a duty that gave up after one
    // try, with about 700, would fail it.
    EXPECT_GT(done, 800) << "a lost command is mostly made up for by the second try";
}

// A list that moves at every read (another administrator busy at the
// game's console: here its first entry goes to the end each time) gives no
// steady listing, and the lift is put off, nothing sent, poll after poll.
// Once it holds still the ban is lifted; when it never does, the ban is the
// administrator's after kMostLiftFollowUps polls, told once.
TEST(ServerDuties, ALiftPutOffPollAfterPollEndsWithTheAdministratorToldOnce) {
    // The polls go on past the limit, so that a second report after the administrator was told
    // would be seen.
    constexpr int kPolls = ServerDuties::kMostLiftFollowUps + 5;
    struct Case {
        const char* why;
        int movingPolls;
        std::vector<Kind> reports;
        int toldAt;  // the poll of the first report
        reg::BanState state;
    };
    const Case cases[] = {
        {"the list holds still from the fourth poll",
         3,
         {Kind::BanLifted},
         3,
         reg::BanState::Lifted},
        {"the list never holds still",
         kPolls,
         {Kind::NeedsAdministrator},
         ServerDuties::kMostLiftFollowUps - 1,
         reg::BanState::NeedsAttention},
    };
    for (const Case& c : cases) {
        OneServer server;
        const std::int64_t id = server.expiredBan("Ala", "10.0.0.2");
        // The due ban is entered first and these two after it, so moving the first entry to the
        // end changes its number: from 1 to 3 at the first reading, then to 2, then to 1 again.
        server.game.banPlayer(server.game.addPlayer("Stary", 1, "10.250.0.1:1"));
        server.game.banPlayer(server.game.addPlayer("Dawny", 1, "10.250.0.2:1"));
        int poll = 0;
        server.console.beforeGame = [&](const Text& command) {
            // `poll` is the loop's own counter, declared outside it and captured by reference, so
            // the moving stops by itself once the poll reaches `movingPolls`.
            if (command != "sv listban" || poll >= c.movingPolls) {
                return;
            }
            // A copy, as the entry it comes from is removed on the next line. The same address is
            // then banned through a new player, so the list keeps its three addresses and only
            // their order changes.
            const Text first = server.game.bans().front();
            server.game.unban(1);
            server.game.banPlayer(server.game.addPlayer("Znowu", 1, first + ":1"));
        };
        std::vector<DutyReport> reports;
        int toldAt = -1;
        for (; poll < kPolls; ++poll) {
            for (DutyReport& report : server.step().reports) {
                // Keeps the poll of the first report; later ones leave it as it is.
                toldAt = toldAt < 0 ? poll : toldAt;
                reports.push_back(std::move(report));
            }
        }
        EXPECT_EQ(KindsOf(reports), c.reports) << c.why;
        EXPECT_EQ(toldAt, c.toldAt) << c.why;
        ASSERT_FALSE(reports.empty()) << c.why;
        EXPECT_EQ(reports[0].banId, id) << c.why;
        EXPECT_EQ(server.log.ban(id).state, c.state) << c.why;
        // With a moving list no number can be trusted, so not even one attempt may be sent. A lost
        // confirmation is no excuse here, because this console loses nothing.
        EXPECT_EQ(server.console.countStarting("sv unban"),
                  c.state == reg::BanState::Lifted ? 1 : 0)
            << c.why;
        EXPECT_EQ(OnList(server.game, "10.0.0.2"), c.state != reg::BanState::Lifted) << c.why;
    }
}

// Thirty bans on the list, twenty of them due, with 30 % of the commands
// lost and, apart, 30 % of the reply datagrams, each on its own: hardly a
// read of the thirty-line listing is whole. Each due ban ends lifted (gone
// from the list) or waiting for the administrator (still listed), told
// once; no "sv unban" reaches the game but for an entry whose ban is due,
// and none for a ban lifted already.
TEST(ServerDuties, ALongListOverALossyConsoleEndsEachDueBanLiftedOrToldOnce) {
    int lifted = 0;
    int waiting = 0;
    // Several fixed seeds, so that the result does not hang on one lucky order of losses; a
    // failure names its seed and can be run again.
    for (const std::uint32_t seed : {1u, 7u, 33u, 99u}) {
        OneServer server(0.3, seed);
        server.console.perDatagram = true;
        std::vector<std::int64_t> due;
        std::vector<std::int64_t> standing;
        std::vector<Text> dueAddresses;
        for (int i = 0; i < 30; ++i) {
            const Text address = "10.33.0." + IntToText(i + 1);
            const Text nick = "P" + IntToText(i);
            // Every third ban is permanent, at i = 2, 5 and so on to 29, which makes ten standing
            // bans among twenty due. They lie between the due ones, so an unban with a number that
            // is off by one can hit a ban that must stay.
            if (i % 3 != 2) {
                due.push_back(server.expiredBan(nick, address));
                dueAddresses.push_back(address);
                continue;
            }
            server.game.banPlayer(server.game.addPlayer(nick, 1, address + ":1"));
            standing.push_back(server.log.addBan({.at = server.clocks.wall - 1h,
                                                  .address = address,
                                                  .nick = nick,
                                                  .limit = reg::BanLimit::Permanent}));
        }
        std::vector<Text> wrongUnbans;
        std::map<Text, int> unbansCarriedOut;
        // Runs only for commands that arrive, and before the game acts, so the number is looked up
        // in the list as it is at that moment. Afterwards the entries behind the removed one have
        // moved up, and the same number would name another ban.
        server.console.onGame = [&](const Text& command) {
            std::int32_t number = 0;
            if (!command.starts_with("sv unban ") || !TryTextToInt(command.substr(9), number)) {
                return;
            }
            const auto& list = server.game.bans();
            if (number < 1 || static_cast<std::size_t>(number) > list.size()) {
                return;  // the game refuses it
            }
            const Text& address = list[static_cast<std::size_t>(number - 1)];
            if (std::find(dueAddresses.begin(), dueAddresses.end(), address) ==
                dueAddresses.end()) {
                wrongUnbans.push_back(command + " (" + address + ")");
            }
            ++unbansCarriedOut[address];
        };
        std::map<std::int64_t, int> told;
        const auto settled = [&] {
            return std::all_of(due.begin(), due.end(), [&](std::int64_t id) {
                const reg::BanState state = server.log.ban(id).state;
                // A ban that waits for the administrator counts as settled only once the report
                // about it was seen, so a state set without a report runs into the limit of polls
                // and fails the test.
                return state == reg::BanState::Lifted ||
                       (state == reg::BanState::NeedsAttention && told.contains(id));
            });
        };
        for (int poll = 0; poll < 400 && !settled(); ++poll) {
            for (const DutyReport& report : server.step().reports) {
                if (report.kind == Kind::NeedsAdministrator) {
                    ++told[report.banId];
                }
            }
        }
        ASSERT_TRUE(settled()) << "seed " << seed;
        EXPECT_THAT(wrongUnbans, IsEmpty()) << "seed " << seed;
        for (const std::int64_t id : due) {
            const reg::BanRecord& ban = server.log.ban(id);
            if (ban.state == reg::BanState::Lifted) {
                ++lifted;
                EXPECT_FALSE(OnList(server.game, ban.address))
                    << "seed " << seed << ", " << ban.address;
                // One unban carried out for each lifted ban. The count includes unbans whose
                // answers were lost, so a repeat after a lift that went through unheard would show
                // here or among the wrong ones.
                EXPECT_EQ(unbansCarriedOut[ban.address], 1)
                    << "seed " << seed << ", " << ban.address;
                EXPECT_FALSE(told.contains(id)) << "seed " << seed << ", " << ban.address;
            } else {
                ++waiting;
                EXPECT_TRUE(OnList(server.game, ban.address))
                    << "seed " << seed << ", " << ban.address;
                // If an unban had arrived, the entry would be gone and nothing would be left for
                // the administrator to do. An address that was never unbanned is not in the map
                // yet, and reading it this way gives 0.
                EXPECT_EQ(unbansCarriedOut[ban.address], 0)
                    << "seed " << seed << ", " << ban.address;
                EXPECT_EQ(told[id], 1) << "seed " << seed << ", " << ban.address;
            }
        }
        // The permanent bans may be missing from a listing that lost lines. Such a gap must not be
        // taken for a lift or for a matter for the administrator.
        for (const std::int64_t id : standing) {
            EXPECT_EQ(server.log.ban(id).state, reg::BanState::Active) << "seed " << seed;
            EXPECT_TRUE(OnList(server.game, server.log.ban(id).address)) << "seed " << seed;
            EXPECT_FALSE(told.contains(id)) << "seed " << seed;
        }
    }
    // Twenty due bans for each of four seeds; a ban counted in neither group would be missing from
    // the sum.
    EXPECT_EQ(lifted + waiting, 80);
    // Both of a ban's unbans lost, about one in eleven, leave it to the
    // administrator; a lift never made is another matter.
    EXPECT_GE(lifted, 64) << "most due bans are lifted, not left to the administrator; " << waiting
                          << " wait";
}

// A thousand lifts of bans whose time is up and a thousand bans carried from
// another server, with 30 % of the commands lost on arrival and, apart, 30 %
// of the reply datagrams, each on its own: a listing loses single lines.
// Two standing bans, whose players are on the server, share the list with
// each action's entry, before it, around it or after it. No "sv unban"
// reaches the game but for the entry whose ban is due; no "sv ban" for an
// address it lists already; at each action's end the register and the list
// agree for every ban not waiting for the administrator, and each one
// waiting was told once and nothing else was.
TEST(ServerDuties, AThousandLiftsAndBansOverAConsoleThatLosesSingleDatagrams) {
    OneServer server(0.3, 20270104);
    server.console.perDatagram = true;
    Text due;  // the address whose ban is due, while one is
    std::vector<Text> wrongUnbans;
    std::vector<Text> bannedTwice;
    server.console.onGame = [&](const Text& command) {
        std::int32_t number = 0;
        const auto& list = server.game.bans();
        // The game has not yet acted, so `list` still shows the entries the number was meant for.
        // Any unban that does not point at the address due in this action is wrong, including one
        // for a standing ban.
        if (command.starts_with("sv unban ") && TryTextToInt(command.substr(9), number)) {
            if (number < 1 || static_cast<std::size_t>(number) > list.size() ||
                list[static_cast<std::size_t>(number - 1)] != due) {
                wrongUnbans.push_back(command);
            }
        } else if (command.starts_with("sv ban ") && TryTextToInt(command.substr(7), number)) {
            const standin::SimulatedPlayer* player = server.game.findPlayer(number);
            // A ban for an address that is listed already means that the duties took a shortened
            // listing as proof that the first ban had failed.
            if (player != nullptr && OnList(server.game, SoleAddressIn(player->address)->text())) {
                bannedTwice.push_back(command);
            }
        }
    };
    std::map<std::int64_t, int> told;
    int lifted = 0;
    int carried = 0;
    int needingAdministrator = 0;
    constexpr int kActions = 2000;
    constexpr int kMostPolls = 400;
    for (int action = 0; action < kActions; ++action) {
        // Lifts and carried bans take turns, a thousand of each. The place changes from one lift
        // to the next: actions 0, 2 and 4 put the due entry first, second and third on the list.
        const bool lift = action % 2 == 0;
        const Text address = "10." + IntToText(action / 250) + "." + IntToText(action % 250) + ".9";
        const Text nick = "P" + IntToText(action);
        const int place = (action / 2) % 3;  // of the action's entry among the standing two
        server.game.clearPlayers();
        while (!server.game.bans().empty()) {
            server.game.unban(1);
        }
        // The records of earlier actions are closed and kept, as their ids are their places. The
        // list is emptied together with them, so the two agree before the new entries are made.
        for (reg::BanRecord& ban : server.log.records) {
            ban.state = reg::BanState::Lifted;
        }
        server.elsewhere.clear();
        // The id the next record will get. The loops below start from it and so look at this
        // action's bans only, the two standing ones included.
        const std::int64_t firstId = static_cast<std::int64_t>(server.log.records.size()) + 1;
        server.game.addPlayer("Staly", 0, "10.200.0.1:1");
        // Enters a ban in the game and in the log alike. It began an hour ago and has no end, so
        // the duties should never touch it, though they see it in each full listing.
        const auto standing = [&](const Text& standingNick, const Text& standingAddress) {
            server.game.banPlayer(server.game.addPlayer(standingNick, 1, standingAddress + ":1"));
            server.log.addBan({.at = server.clocks.wall - 1h,
                               .address = standingAddress,
                               .nick = standingNick,
                               .limit = reg::BanLimit::Permanent});
        };
        std::optional<std::int64_t> banId;
        // The order of these calls is the order of the list. Lines can be lost before or after the
        // due entry, so each place tests a different way for its number to be misread.
        if (lift) {
            if (place == 0) {
                banId = server.expiredBan(nick, address);
            }
            standing("Stary", "10.250.0.1");
            if (place == 1) {
                banId = server.expiredBan(nick, address);
            }
            standing("Dawny", "10.250.0.2");
            if (place == 2) {
                banId = server.expiredBan(nick, address);
            }
            due = address;
        } else {
            standing("Stary", "10.250.0.1");
            standing("Dawny", "10.250.0.2");
            reg::BanRecord other;
            other.id = 100'000 + action;
            other.server = {.host = "192.0.2.99", .port = 26001, .name = "Inny"};
            other.address = address;
            other.nick = nick;
            other.at = server.clocks.wall;
            other.until = server.clocks.wall + 24h;
            server.elsewhere = {other};
            server.game.addPlayer(nick, 1, address + ":1");
        }
        // Searched anew at each call and not kept, because a new record may move the vector and
        // leave an older pointer dangling.
        const auto carrying = [&]() -> const reg::BanRecord* {
            for (const reg::BanRecord& ban : server.log.records) {
                if (ban.carriesBan == 100'000 + action) {
                    return &ban;
                }
            }
            return nullptr;
        };
        const auto succeeded = [&] {
            if (lift) {
                return server.log.ban(*banId).state == reg::BanState::Lifted &&
                       !OnList(server.game, address);
            }
            const reg::BanRecord* ban = carrying();
            return ban != nullptr && ban->state == reg::BanState::Active &&
                   OnList(server.game, address);
        };
        // Every ban of this action that waits for the administrator was
        // told.
        const auto waitingTold = [&] {
            // Covers the standing bans as well: a listing with lost lines may lead the duties to
            // hand one of them to the administrator, and then the report about it must come before
            // the action may end.
            for (std::int64_t id = firstId;
                 id <= static_cast<std::int64_t>(server.log.records.size()); ++id) {
                if (server.log.ban(id).state == reg::BanState::NeedsAttention &&
                    !told.contains(id)) {
                    return false;
                }
            }
            return true;
        };
        const std::size_t sentBefore = server.console.sent.size();
        bool finished = false;
        for (int poll = 0; poll < kMostPolls && !finished; ++poll) {
            for (const DutyReport& report : server.step().reports) {
                if (report.kind == Kind::NeedsAdministrator) {
                    // No kick is asked for in this test, so a report that names no ban has no
                    // place here.
                    ASSERT_NE(report.banId, 0) << "action " << action;
                    ++told[report.banId];
                }
            }
            if (!lift && !banId && carrying() != nullptr) {
                banId = carrying()->id;
            }
            // The action's own ban being settled is not enough: the loop goes on while another ban
            // of this action waits without a report, or the checks after it would come too early.
            finished = (succeeded() || (banId && told.contains(*banId))) && waitingTold();
        }
        // Cleared as soon as the polls are over, so that the next action does not start with this
        // one's address counted as due.
        due = Text();
        ASSERT_TRUE(finished) << "action " << action << " never ended";
        int changing = 0;
        for (std::size_t k = sentBefore; k < server.console.sent.size(); ++k) {
            // The space after "sv ban" is part of the command as sent with a number; the two
            // prefixes never match the same command.
            changing += server.console.sent[k].starts_with(lift ? "sv unban" : "sv ban ") ? 1 : 0;
        }
        // Two tries at most, counted as sent, so a try lost on its way uses up one of them.
        EXPECT_LE(changing, 2) << "action " << action;
        if (succeeded()) {
            ++(lift ? lifted : carried);
        } else {
            ++needingAdministrator;
        }
        for (std::int64_t id = firstId; id <= static_cast<std::int64_t>(server.log.records.size());
             ++id) {
            const reg::BanRecord& ban = server.log.ban(id);
            // For a ban left to the administrator the list may show either state, as a command may
            // have arrived without being confirmed. Only the single report is required, and the
            // comparison with the list is skipped.
            if (ban.state == reg::BanState::NeedsAttention) {
                EXPECT_EQ(told[id], 1) << "action " << action << ", ban " << id;
                continue;
            }
            EXPECT_FALSE(told.contains(id)) << "action " << action << ", ban " << id << ": "
                                            << "told, but " << static_cast<int>(ban.state);
            // For all other bans the list and the record must agree: listed as long as the record
            // is not lifted. This covers the standing two, so a neighbour removed by mistake is
            // found even when the action itself succeeded.
            EXPECT_EQ(OnList(server.game, ban.address), ban.state != reg::BanState::Lifted)
                << "action " << action << ", ban " << id << " (" << ban.address << ")";
        }
    }
    EXPECT_THAT(wrongUnbans, IsEmpty());
    EXPECT_THAT(bannedTwice, IsEmpty());
    EXPECT_EQ(lifted + carried + needingAdministrator, kActions);
}

}  // namespace
