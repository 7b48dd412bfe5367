// Two programs lifting one server's bans whose time is up, the window and
// zorbalin-watch, each with its own register on one file and its own console
// to one stand-in game: whatever the order of their ticks, the register's
// lease lets one of them lift, so each expired ban gets exactly one
// "sv unban N", with the number its address has at that moment.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "admin/AdminReplies.h"
#include "admin/Moderation.h"
#include "admin/TestConsole.h"
#include "base/IntegerText.h"
#include "register/PlayerRegister.h"
#include "register/RegisterModerationLog.h"
#include "standin/AdminConsole.h"
#include "standin/GameState.h"
#include "support/WorkingFolder.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Both programs pass this one server to the register, so they compete for a single lease and see
// the same bans. Nothing connects to the host, because GameConsole answers from the Game object.
const reg::RegisterServer kServer{.host = "192.0.2.10", .port = 26001, .name = "Serwer"};
// The steps are timed against this term: a lease taken at 0 runs to 120, so the ticks at 119 and
// 120 stand on either side of its end.
constexpr std::chrono::seconds kTerm{120};

// 2026-05-28 20:26:40 UTC.
constexpr std::int64_t kBase = 1'780'000'000;
reg::WallTime At(std::int64_t seconds) {
    return reg::WallTime(std::chrono::seconds(kBase + seconds));
}

// Five banned addresses, 10.0.0.1 .. 10.0.0.5, listed in that order; the
// first, third and fourth are due at 0, so that each lift renumbers the
// entries after it.
constexpr int kBans = 5;
const std::set<std::string> kExpired = {"10.0.0.1", "10.0.0.3", "10.0.0.4"};

struct Unban {
    char who;
    std::string address;  // the one the number named when it went out
};

// The one game both consoles speak to.
struct Game {
    standin::GameState state;
    standin::AdminConsole admin;
    std::vector<Unban> unbans;
};

// A console to the game, logged in all along; before each command it may
// let the other program tick, as if both ran at once.
class GameConsole : public AdminConsole {
public:
    GameConsole(Game& game, char who) : m_game(game), m_who(who) {}

    // Being logged out is played by giving a program no ticks for a while, as with the window
    // between 0 and 121 in the case where it comes back too late.
    bool loggedIn() const override { return true; }
    std::optional<Text> aimForUser() override { return std::nullopt; }
    void aim() override {}
    // Hands over every reply before it returns, so drain() has nothing to wait for. The order
    // inside matters: first the other program's tick, then the record of which address the number
    // names, then the game's answer. Recorded after the answer, the address would come from a list
    // the unban has already renumbered.
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override {
        if (beforeCommand) {
            beforeCommand(text);
        }
        const Text unban = "sv unban ";
        if (text.bytes().starts_with(unban.bytes())) {
            std::int32_t number = 0;
            TryTextToInt(text.substr(unban.size()), number);
            const auto& bans = m_game.state.bans();
            m_game.unbans.push_back(
                {m_who, number >= 1 && static_cast<std::size_t>(number) <= bans.size()
                            ? bans[static_cast<std::size_t>(number - 1)].bytes()
                            : "(none)"});
        }
        for (const Text& datagram : m_game.admin.answer(CommandDatagram(text), m_game.state)) {
            reply(StripReplyFraming(datagram));
        }
    }
    void drain() override {}
    Text status() override { return m_game.state.statusReply(kServer.port, 1); }

    std::function<void(const Text& command)> beforeCommand;

private:
    Game& m_game;
    char m_who;
};

// One program: its register on the shared file, its console, its lifts,
// asking the lease right before each lift as zorbalin-watch does.
struct Program {
    // Members are built in the order of their declaration, so the register exists before the log
    // that gets a pointer to it. That pointer and the lambda capturing this tie a Program to its
    // address: it must not be copied or moved, and the test holds it by unique_ptr. Both clocks
    // read the caller's variable by reference, so one assignment moves both programs, and the
    // variable must outlive them.
    Program(const std::filesystem::path& file, Game& game, char who, const std::int64_t& now)
        : playerRegister(file),
          log(&playerRegister, kServer),
          console(game, who),
          holder(who == 'W' ? "zorbalin 11@desk" : "zorbalin-watch 22@desk"),
          lifts(
              [&now] { return std::chrono::steady_clock::time_point(std::chrono::seconds(now)); }),
          moderator{.console = console,
                    .sink = sink,
                    .log = &log,
                    .now = [&now] { return At(now); },
                    .holdsLease =
                        [this, &now] {
                            // At any one step the holder is the only argument that differs between
                            // the two programs, so it alone tells them apart in the register.
                            return playerRegister.holdBanLease(kServer, holder, At(now), kTerm);
                        }} {}

    reg::PlayerRegister playerRegister;
    reg::RegisterModerationLog log;
    GameConsole console;
    TestSink sink;
    Text holder;
    ExpiredBanLifts lifts;
    Moderator moderator;
};

struct Step {
    enum What {
        Tick,      // one liftNext
        Dies,      // ends without releasing its lease
        Releases,  // another server chosen, or the program ends
    };
    char who;
    std::int64_t at = 0;
    What what = Tick;
    // For a tick: the other program ticks too, right before this one's
    // first command that starts with this.
    const char* otherTicksBefore = nullptr;
};

struct Case {
    const char* why;
    std::vector<Step> steps;
    int windowUnbans;
    int serviceUnbans;
};

TEST(BanLease, EachExpiredBanIsUnbannedOnceWithItsNumberWhateverTheOrderOfTicks) {
    // A tick that gets the lease lifts one ban, so three expired bans take three such ticks, and
    // further ticks check that nothing more goes out. When the window stops renewing, its lease
    // from 0 is over at 120 and the service takes it then, so the window's tick at 121 finds it
    // held and stays at one unban.
    const Case cases[] = {
        {"the window asks first; the service, ticking between, lifts none",
         {{'W', 0}, {'S', 1}, {'W', 4}, {'S', 5}, {'W', 8}, {'S', 9}, {'W', 12}, {'S', 13}},
         3,
         0},
        {"the service asks first",
         {{'S', 0}, {'W', 1}, {'S', 4}, {'W', 5}, {'S', 8}, {'W', 9}, {'S', 12}},
         0,
         3},
        {"the window dies holding it: the service waits until its lease runs out",
         {{'W', 0},
          {'W', 1, Step::Dies},
          {'S', 30},
          {'S', 119},
          {'S', 120},
          {'S', 124},
          {'S', 128}},
         1,
         2},
        {"the window stops renewing (logged out) and comes back too late",
         {{'W', 0}, {'S', 60}, {'S', 120}, {'W', 121}, {'S', 124}, {'W', 125}, {'S', 128}},
         1,
         2},
        {"the window releases it: the service goes on at once",
         {{'W', 0}, {'W', 1, Step::Releases}, {'S', 2}, {'S', 6}, {'W', 7}},
         1,
         2},
        {"both tick at once: the service's tick while the window reads its listing",
         {{'W', 0, Step::Tick, "sv listban"},
          {'W', 4, Step::Tick, "sv listban"},
          {'W', 8, Step::Tick, "sv unban"}},
         3,
         0},
        {"both tick at once with the service holding it, the window's inside its unban",
         {{'S', 0, Step::Tick, "sv unban"},
          {'S', 4, Step::Tick, "sv listban"},
          {'S', 8, Step::Tick, "sv unban"}},
         0,
         3},
    };
    for (const Case& c : cases) {
        WorkingFolder folder;
        const std::filesystem::path file = std::filesystem::path(folder.path()) / "register.sqlite";
        Game game;
        game.state.clearPlayers();
        std::int64_t now = 0;
        {
            reg::PlayerRegister made(file);
            for (int n = 1; n <= kBans; ++n) {
                const Text address = "10.0.0." + IntToText(n);
                const int id = game.state.addPlayer("Gracz" + IntToText(n), -1, address + ":1024");
                ASSERT_TRUE(game.state.banPlayer(id)) << c.why;
                const bool expired = kExpired.contains(address.bytes());
                made.addBan(kServer, {.at = At(expired ? -3600 - n : -60),
                                      .address = address,
                                      .nick = "Gracz" + IntToText(n),
                                      .limit = reg::BanLimit::Hour});
            }
        }
        std::unique_ptr<Program> window = std::make_unique<Program>(file, game, 'W', now);
        std::unique_ptr<Program> service = std::make_unique<Program>(file, game, 'S', now);
        for (const Step& step : c.steps) {
            std::unique_ptr<Program>& self = step.who == 'W' ? window : service;
            std::unique_ptr<Program>& other = step.who == 'W' ? service : window;
            ASSERT_NE(self, nullptr) << c.why << ": a program that died";
            now = step.at;
            switch (step.what) {
                case Step::Tick: {
                    bool otherTicked = step.otherTicksBefore == nullptr;
                    // Without otherTicksBefore the flag starts as true, so starts_with is not
                    // reached with a null pointer. It is set before the nested tick, so a second
                    // matching command does not bring another one.
                    self->console.beforeCommand = [&](const Text& command) {
                        if (!otherTicked && command.bytes().starts_with(step.otherTicksBefore)) {
                            otherTicked = true;
                            // The nested tick runs to its end inside the first program's command,
                            // which gives a fixed overlap without threads. The first program must
                            // hold the lease by its listing already, or the expected 3 and 0 could
                            // not come out. The other program must be alive here: only self is
                            // checked for null, and no case with a nested tick has a Dies step.
                            other->lifts.liftNext(other->moderator);
                        }
                    };
                    self->lifts.liftNext(self->moderator);
                    // The lambda refers to locals of this block. Left in place, it would run after
                    // they are gone, at this program's next command.
                    self->console.beforeCommand = {};
                    EXPECT_TRUE(otherTicked) << c.why << ": the other's tick never came";
                    break;
                }
                case Step::Dies:
                    // Destroys the program and its register without calling releaseBanLease, so
                    // the lease is left to run out.
                    self.reset();
                    break;
                case Step::Releases:
                    self->playerRegister.releaseBanLease(kServer, self->holder);
                    break;
            }
        }

        std::set<std::string> unbanned;
        int byWindow = 0;
        for (const Unban& unban : game.unbans) {
            EXPECT_TRUE(kExpired.contains(unban.address))
                << c.why << ": " << unban.who << " unbanned " << unban.address;
            EXPECT_TRUE(unbanned.insert(unban.address).second)
                << c.why << ": " << unban.address << " unbanned twice";
            byWindow += unban.who == 'W' ? 1 : 0;
        }
        // The loop above rejects a wrong address and a repeated one; this comparison adds that no
        // expired ban was left out.
        EXPECT_EQ(unbanned, kExpired) << c.why;
        EXPECT_EQ(byWindow, c.windowUnbans) << c.why;
        EXPECT_EQ(static_cast<int>(game.unbans.size()) - byWindow, c.serviceUnbans) << c.why;
        std::vector<std::string> left;
        for (const Text& address : game.state.bans()) {
            left.push_back(address.bytes());
        }
        EXPECT_THAT(left, ElementsAre("10.0.0.2", "10.0.0.5")) << c.why;

        // A register opened afresh shows what reached the file, not what either program's own
        // object may hold.
        reg::PlayerRegister after(file);
        for (const reg::BanRecord& ban : after.bans(kServer)) {
            const bool expired = kExpired.contains(ban.address.bytes());
            EXPECT_EQ(ban.state, expired ? reg::BanState::Lifted : reg::BanState::Active)
                << c.why << ": " << ban.address.bytes();
            EXPECT_EQ(ban.liftedHow, expired ? reg::kLiftedExpired : "")
                << c.why << ": " << ban.address.bytes();
        }
        for (const std::unique_ptr<Program>* program : {&window, &service}) {
            if (*program != nullptr) {
                EXPECT_THAT((*program)->sink.attentions, IsEmpty()) << c.why;
                EXPECT_EQ((*program)->playerRegister.takeNotice(), std::nullopt) << c.why;
            }
        }
    }
}

}  // namespace
