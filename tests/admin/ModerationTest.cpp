// The administration core with no window: kick, ban, the tab's unban and the
// lifting of bans whose time is up, over a plain console and sink, as a
// program that logs in by itself would use them.
#include <gmock/gmock.h>

#include <chrono>
#include <vector>

#include "admin/Moderation.h"
#include "admin/TestConsole.h"
#include "base/IntegerText.h"
#include "base/Sleep.h"
#include "base/Translation.h"
#include "support/FakeModerationLog.h"
#include "support/StatusReplyBuilder.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const ModeratedPlayer kBolek{.nick = "Bolek", .number = 7, .team = "Consp", .address = "10.0.0.7"};

// A status listing Bolek under the number given, beside Ala (4).
Text StatusWithBolekAs(const char* number) {
    StatusReplyBuilder reply;
    reply.addPlayer({.nick = "Ala", .team = "0", .key = "player_4"});
    reply.addPlayer({.nick = "Bolek", .team = "1", .key = Text("player_") + number});
    return reply.build();
}

class Core : public ::testing::Test {
protected:
    Core() {
        SetSleeperForTesting([this](unsigned milliseconds) { pauses.push_back(milliseconds); });
    }
    ~Core() override { SetSleeperForTesting({}); }

    Moderator moderator() {
        return {.console = console, .sink = sink, .log = &log, .now = [] {
                    return reg::WallTime(std::chrono::seconds(1000));
                }};
    }

    TestConsole console;
    TestSink sink;
    FakeModerationLog log;
    std::vector<unsigned> pauses;
};

TEST_F(Core, AKickGoesOutOnlyLoggedInAimedAndWithTheNumberStillTheNicks) {
    struct Case {
        const char* why;
        bool loggedIn;
        bool reachable;
        Text status;  // empty: none comes
        std::vector<Text> sent;
        std::vector<Text> lines;
    };
    const Case cases[] = {
        {"logged out",
         false,
         true,
         StatusWithBolekAs("7"),
         {},
         {PL("Niezalogowany; nic nie wysłano.")}},
        {"the server cannot be reached: the console told the user",
         true,
         false,
         StatusWithBolekAs("7"),
         {},
         {}},
        {"no status came",
         true,
         true,
         Text(),
         {TestConsole::kStatus},
         {PL("Serwer nie podał swojego stanu; nic nie wysłano.")}},
        {"the number moved on",
         true,
         true,
         StatusWithBolekAs("8"),
         {TestConsole::kStatus},
         {PL("Gracz Bolek nie ma już numeru 7; nic nie wysłano.")}},
        {"the number is still his",
         true,
         true,
         StatusWithBolekAs("7"),
         {TestConsole::kStatus, "sv kick 7"},
         {"Kicked Bolek"}},
    };
    for (const Case& c : cases) {
        console = TestConsole{};
        sink = TestSink{};
        log = FakeModerationLog{};
        console.signedIn = c.loggedIn;
        if (!c.reachable) {
            console.unreachable = Text("no such server");
        }
        console.statuses = {c.status};
        console.answers = {{"Kicked Bolek"}};
        Kick(moderator(), kBolek, {.reason = "spam"});
        EXPECT_EQ(console.sent, c.sent) << c.why;
        EXPECT_EQ(sink.lines, c.lines) << c.why;
        if (c.sent.size() == 2) {
            ASSERT_EQ(log.actions.size(), 1u) << c.why;
            EXPECT_EQ(log.actions[0].kind, reg::ActionKind::Kick) << c.why;
            EXPECT_EQ(log.actions[0].command, "sv kick 7") << c.why;
            EXPECT_EQ(log.actions[0].reply, "Kicked Bolek") << c.why;
            EXPECT_EQ(log.actions[0].reason, "spam") << c.why;
        } else {
            EXPECT_THAT(log.actions, IsEmpty()) << c.why;
        }
    }
}

TEST_F(Core, ABanIsRecordedAndConfirmedByTheListingReadAfterIt) {
    console.statuses = {StatusWithBolekAs("7")};
    console.answers = {{"Banned"}, {"1: 10.0.0.3", "2: 10.0.0.7"}};
    Ban(moderator(), kBolek, {.reason = "cheat", .limit = reg::BanLimit::Week});
    EXPECT_THAT(console.sent, ElementsAre(TestConsole::kStatus, "sv ban 7", "sv listban"));
    EXPECT_THAT(sink.lines, ElementsAre("Banned", PL("Adres 10.0.0.7 jest na liście banów.")));
    EXPECT_THAT(log.kinds(), ElementsAre(reg::ActionKind::Ban, reg::ActionKind::ListBan));
    ASSERT_EQ(log.added.size(), 1u);
    EXPECT_EQ(log.added[0].address, "10.0.0.7");
    EXPECT_EQ(log.added[0].limit, reg::BanLimit::Week);
    EXPECT_THAT(log.states, IsEmpty()) << "active as added";

    // Not on the list afterwards: recorded, but unconfirmed, and said so.
    console = TestConsole{};
    sink = TestSink{};
    log = FakeModerationLog{};
    console.statuses = {StatusWithBolekAs("7")};
    console.answers = {{"Banned"}, {"Ban list is empty"}};
    Ban(moderator(), kBolek, {});
    const Text why =
        PL("Adresu 10.0.0.7 nie ma na liście banów: ban gracza Bolek niepotwierdzony.");
    EXPECT_THAT(sink.lines, ElementsAre("Banned", why));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::Unconfirmed);
    EXPECT_EQ(log.states[0].how, why);
}

TEST_F(Core, TheTabsUnbanIsConfirmedByTheListingAndLiftsTheAddresssBansByHand) {
    log.all = {FakeModerationLog::ban(5, "Bolek", "10.0.0.7"),
               FakeModerationLog::ban(6, "Ala", "10.0.0.4")};
    console.answers = {{"1: 10.0.0.9", "2: 10.0.0.7"},
                       {"1: 10.0.0.9", "2: 10.0.0.7"},
                       {"Unbanned"},
                       {"1: 10.0.0.9"},
                       {"1: 10.0.0.9"}};
    const UnbanOutcome outcome =
        UnbanEntry(moderator(), {.number = 2, .address = *SoleAddressIn("10.0.0.7")});
    EXPECT_THAT(console.sent,
                ElementsAre("sv listban", "sv listban", "sv unban 2", "sv listban", "sv listban"));
    EXPECT_TRUE(outcome.sent);
    EXPECT_TRUE(outcome.confirmed);
    EXPECT_THAT(sink.lines, ElementsAre("Unbanned", PL("Adres 10.0.0.7 zdjęty z listy banów.")));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].id, 5);
    EXPECT_EQ(log.states[0].state, reg::BanState::Lifted);
    EXPECT_EQ(log.states[0].how, reg::kLiftedByHand);

    // A server that cannot be reached: nothing goes out, and the outcome
    // says what the console told the user.
    console = TestConsole{};
    console.unreachable = Text("no such server");
    const UnbanOutcome unreachable =
        UnbanEntry(moderator(), {.number = 2, .address = *SoleAddressIn("10.0.0.7")});
    EXPECT_THAT(console.sent, IsEmpty());
    EXPECT_FALSE(unreachable.sent);
    EXPECT_EQ(unreachable.message, "no such server");
}

TEST_F(Core, ExpiredBansAreLiftedOneByOneWithTheListingReadAfreshForEach) {
    // The first unban renumbers the entries after it. The run pauses only
    // between bans: never between a listing and the unban chosen from it.
    log.due = {FakeModerationLog::ban(5, "Bolek", "10.0.0.7"),
               FakeModerationLog::ban(6, "Ala", "10.0.0.4")};
    console.answers = {{"1: 10.0.0.7", "2: 10.0.0.4"},
                       {"1: 10.0.0.7", "2: 10.0.0.4"},
                       {"Unbanned"},
                       {"1: 10.0.0.4"},
                       {"1: 10.0.0.4"},
                       {"1: 10.0.0.4"},
                       {"1: 10.0.0.4"},
                       {"Unbanned"},
                       {"Ban list is empty"},
                       {"Ban list is empty"}};
    LiftExpiredBans(moderator(), false);
    EXPECT_THAT(console.sent,
                ElementsAre("sv listban", "sv listban", "sv unban 1", "sv listban", "sv listban",
                            "sv listban", "sv listban", "sv unban 1", "sv listban", "sv listban"));
    EXPECT_EQ(console.drained, 2) << "each ban's listing is read on a quiet channel";
    EXPECT_THAT(pauses, IsEmpty()) << "ten commands, the pause would fall after the fifth";
    ASSERT_EQ(log.states.size(), 2u);
    for (const auto& change : log.states) {
        EXPECT_EQ(change.state, reg::BanState::Lifted);
        EXPECT_EQ(change.how, reg::kLiftedExpired);
    }
    EXPECT_THAT(sink.lines, ElementsAre(PL("Ban gracza Bolek (10.0.0.7) wygasł i został zdjęty."),
                                        PL("Ban gracza Ala (10.0.0.4) wygasł i został zdjęty.")));
    EXPECT_THAT(sink.attentions, IsEmpty());
}

// One ban a step, for a window's timer: each call sends at most one ban's
// commands, sleeps never, and says whether another is due.
TEST_F(Core, ExpiredBansAreLiftedOneAStep) {
    for (std::int64_t id = 1; id <= 3; ++id) {
        log.due.push_back(FakeModerationLog::ban(id, "Gracz", ("10.0.0." + IntToText(id)).c_str()));
    }
    ExpiredBanLifts lifts;
    std::vector<bool> more;
    for (int step = 0; step < 3; ++step) {
        const Text address = "10.0.0." + IntToText(step + 1);
        console.answers = {{"1: " + address},
                           {"1: " + address},
                           {"Unbanned"},
                           {"Ban list is empty"},
                           {"Ban list is empty"}};
        console.sent.clear();
        more.push_back(lifts.liftNext(moderator()));
        EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban", "sv unban 1",
                                              "sv listban", "sv listban"));
    }
    EXPECT_THAT(more, ElementsAre(true, true, false));
    EXPECT_THAT(pauses, IsEmpty());
    EXPECT_EQ(log.states.size(), 3u);
    console.sent.clear();
    EXPECT_FALSE(lifts.liftNext(moderator()));
    EXPECT_THAT(console.sent, IsEmpty());
}

// Another program on the same register holds the lease on the server's
// lifts: nothing is read or sent for a due ban, not even one marked for a
// retry after a login, which waits for the lease rather than being spent.
TEST_F(Core, NothingIsLiftedWhileAnotherProgramHoldsTheLease) {
    log.due = {FakeModerationLog::ban(5, "Bolek", "10.0.0.7", reg::BanState::NeedsAttention)};
    bool held = false;
    int asked = 0;
    Moderator leased = moderator();
    leased.holdsLease = [&] {
        ++asked;
        return held;
    };
    ExpiredBanLifts lifts;
    lifts.retryMarked();
    EXPECT_FALSE(lifts.liftNext(leased));
    LiftExpiredBans(leased, true);
    EXPECT_EQ(asked, 2);
    EXPECT_THAT(console.sent, IsEmpty());
    EXPECT_EQ(console.aimed, 0);
    EXPECT_THAT(log.states, IsEmpty());
    EXPECT_THAT(sink.lines, IsEmpty());

    held = true;
    console.answers = {{"1: 10.0.0.7"},
                       {"1: 10.0.0.7"},
                       {"Unbanned"},
                       {"Ban list is empty"},
                       {"Ban list is empty"}};
    EXPECT_FALSE(lifts.liftNext(leased));
    EXPECT_THAT(console.sent,
                ElementsAre("sv listban", "sv listban", "sv unban 1", "sv listban", "sv listban"));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].how, reg::kLiftedExpired);
}

// IGI 2 unbans by position: a second administrator's unban between our
// listing and ours moves the entries up, and ours lifts someone else's ban.
// That is said at once, naming him, and his ban is made again when he is
// next seen.
TEST_F(Core, AnUnbanThatLiftedAnotherBanSaysWhoseAndBansHimAgainWhenSeen) {
    log.all = {FakeModerationLog::ban(4, "Xawery", "10.0.0.1"),
               FakeModerationLog::ban(5, "Ala", "10.0.0.2"),
               FakeModerationLog::ban(6, "Bolek", "10.0.0.3")};
    log.due = {log.all[1]};
    // Both listings agree; entry 1 goes between the second and the unban.
    console.answers = {{"1: 10.0.0.1", "2: 10.0.0.2", "3: 10.0.0.3"},
                       {"1: 10.0.0.1", "2: 10.0.0.2", "3: 10.0.0.3"},
                       {"Unbanned 10.0.0.3"},
                       {"1: 10.0.0.2"},
                       {"1: 10.0.0.2"}};
    LiftExpiredBans(moderator(), false);
    EXPECT_THAT(console.sent,
                ElementsAre("sv listban", "sv listban", "sv unban 2", "sv listban", "sv listban"));
    const Text told =
        PL("sv unban 2 zdjął ban Bolek (10.0.0.3), nie Ala (10.0.0.2): lista banów "
           "zmieniła się w międzyczasie. Zostanie zbanowany ponownie, gdy jego "
           "adres wróci na serwer.");
    ASSERT_FALSE(sink.attentions.empty());
    EXPECT_EQ(sink.attentions[0], told) << sink.attentions[0];
    EXPECT_EQ(sink.lines[0], told);
    ASSERT_EQ(log.states.size(), 2u);
    EXPECT_EQ(log.states[0].id, 6);
    EXPECT_EQ(log.states[0].state, reg::BanState::NeedsAttention);
    EXPECT_EQ(log.states[0].how, reg::kBanAgain);
    EXPECT_EQ(log.states[1].id, 5);
    EXPECT_EQ(log.states[1].state, reg::BanState::NeedsAttention);

    // Bolek comes back under number 3: banned again, with the number check.
    console = TestConsole{};
    sink = TestSink{};
    log.states.clear();
    console.statuses = {StatusWithBolekAs("3")};
    console.answers = {
        {"1: 10.0.0.2"}, {"1: 10.0.0.2"}, {"Banned"}, {"1: 10.0.0.2", "2: 10.0.0.3"}};
    BanAgainWhenSeen(moderator(),
                     {{.nick = "Bolek", .number = 3, .team = "1", .address = " 3 10.0.0.3"},
                      {.nick = "Ala", .number = 4, .team = "0", .address = "10.0.0.9"}});
    EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban", TestConsole::kStatus,
                                          "sv ban 3", "sv listban"))
        << "the list is read steady first: his address is not on it";
    ASSERT_EQ(log.added.size(), 1u);
    EXPECT_EQ(log.added[0].address, "10.0.0.3");
    EXPECT_EQ(log.added[0].nick, "Bolek");
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].id, 6);
    EXPECT_EQ(log.states[0].state, reg::BanState::Lifted);
    EXPECT_EQ(log.states[0].how, reg::kBannedAgain);

    // A timed ban whose time ran out meanwhile is not made again.
    console = TestConsole{};
    log.states.clear();
    log.all[2].state = reg::BanState::NeedsAttention;
    log.all[2].liftedHow = reg::kBanAgain;
    log.all[2].until = reg::WallTime(std::chrono::seconds(999));
    BanAgainWhenSeen(moderator(),
                     {{.nick = "Bolek", .number = 3, .team = "1", .address = "10.0.0.3"}});
    EXPECT_THAT(console.sent, IsEmpty());
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].how, reg::kLiftedExpired);
}

// The server sends a listing one datagram a line, and a line may be lost on
// its own. Ala (10.0.0.2) is entry 2 of three and her ban is due; what is
// read after "sv unban 2" decides, four reads taken together. A lost line
// is never taken for an address gone: only an address that no read held
// left, and the reply naming Ala alone says it for her.
TEST_F(Core, AnUnbanIsConfirmedOnlyByReadsTakenTogetherOrTheReplyNamingTheAddress) {
    using Lines = std::vector<Text>;
    const Lines all = {"1: 10.0.0.1", "2: 10.0.0.2", "3: 10.0.0.3"};
    const Lines lifted = {"1: 10.0.0.1", "2: 10.0.0.3"};
    const Text stillListed = PL("po sv unban 2 adres nadal jest na liście banów.");
    struct Case {
        const char* why;
        Lines reply;               // to "sv unban 2"
        std::vector<Lines> after;  // each read after it
        int reads;                 // listings read after it
        Text how;                  // Ala's ban: kLiftedExpired, or why it is marked
    };
    const Case cases[] = {
        {"the unban lost, and her line in the first read",
         {},
         {lifted, all, all, all},
         4,
         stillListed},
        {"the unban lost, her line lost in three reads of four",
         {},
         {all, lifted, lifted, lifted},
         4,
         stillListed},
        {"lifted, and the first read lost Bolek's line",
         {},
         {{"1: 10.0.0.1"}, lifted, lifted, lifted},
         4,
         reg::kLiftedExpired},
        {"lifted, each read losing a line, none held by no read",
         {},
         {{"1: 10.0.0.1"}, {"2: 10.0.0.3"}, {}, {"2: 10.0.0.3"}},
         4,
         reg::kLiftedExpired},
        {"lifted, every read lost: nothing concluded",
         {},
         {},
         4,
         PL("po sv unban 2 nie udało się odczytać listy banów.")},
        {"the unban lost, and Bolek's line lost in the first read: nobody left",
         {},
         {{"1: 10.0.0.1", "2: 10.0.0.2"}, all, all, all},
         4,
         stillListed},
        {"the reply names her, every listing lost",
         {"Unbanned 10.0.0.2"},
         {},
         1,
         reg::kLiftedExpired},
        {"the reply names her, but the read after it still holds her",
         {"Unbanned 10.0.0.2"},
         {all},
         4,
         stillListed},
    };
    for (const Case& c : cases) {
        console = TestConsole{};
        sink = TestSink{};
        log = FakeModerationLog{};
        log.all = {FakeModerationLog::ban(4, "Xawery", "10.0.0.1"),
                   FakeModerationLog::ban(5, "Ala", "10.0.0.2"),
                   FakeModerationLog::ban(6, "Bolek", "10.0.0.3")};
        log.due = {log.all[1]};
        console.answers = {all, all, c.reply};
        console.answers.insert(console.answers.end(), c.after.begin(), c.after.end());
        Moderator fourReads = moderator();
        fourReads.readsForAbsence = 4;
        ExpiredBanLifts lifts;
        lifts.liftNext(fourReads);
        std::vector<Text> expected = {"sv listban", "sv listban", "sv unban 2"};
        expected.insert(expected.end(), static_cast<std::size_t>(c.reads), "sv listban");
        EXPECT_EQ(console.sent, expected) << c.why;
        ASSERT_EQ(log.states.size(), 1u) << c.why << ": Ala's ban alone, nobody marked";
        EXPECT_EQ(log.states[0].id, 5) << c.why;
        EXPECT_EQ(log.states[0].state, c.how == reg::kLiftedExpired ? reg::BanState::Lifted
                                                                    : reg::BanState::NeedsAttention)
            << c.why;
        EXPECT_EQ(log.states[0].how, c.how) << c.why;
        EXPECT_EQ(sink.attentions.size(), c.how == reg::kLiftedExpired ? 0u : 1u)
            << c.why << ": no word of another address's ban lifted";
    }
}

// A read that came back unanswered (its request lost, or the console's
// login) holds nothing: where the console may lose them in runs, it is
// asked again, up to moreAsksWhenUnanswered more, so that the first read
// is no refusal, and an absence concluded after the unban does not rest on
// fewer reads than asked for.
TEST_F(Core, UnansweredReadsAreAskedAgainWhereTheConsoleLosesThem) {
    using Lines = std::vector<Text>;
    const Lines all = {"1: 10.0.0.1", "2: 10.0.0.2", "3: 10.0.0.3"};
    const Lines lifted = {"1: 10.0.0.1", "2: 10.0.0.3"};
    struct Case {
        const char* why;
        std::vector<Lines> before;  // the reads before the unban
        std::vector<Lines> after;   // each read after it, its reply lost
        int reads;                  // after it
        Text how;
    };
    const Case cases[] = {
        {"the first read unanswered", {{}, all, all}, {lifted, lifted}, 2, reg::kLiftedExpired},
        {"one unanswered between two after it",
         {all, all},
         {lifted, {}, lifted},
         3,
         reg::kLiftedExpired},
        {"the read asked again still holds her",
         {all, all},
         {lifted, {}, all},
         3,
         PL("po sv unban 2 adres nadal jest na liście banów.")},
        {"none answered after it, four asked",
         {all, all},
         {},
         4,
         PL("po sv unban 2 nie udało się odczytać listy banów.")},
    };
    for (const Case& c : cases) {
        console = TestConsole{};
        log = FakeModerationLog{};
        log.due = {FakeModerationLog::ban(5, "Ala", "10.0.0.2")};
        console.answers = {c.before.begin(), c.before.end()};
        console.answers.push_back({});
        console.answers.insert(console.answers.end(), c.after.begin(), c.after.end());
        Moderator patient = moderator();
        patient.readsForAbsence = 2;
        patient.moreAsksWhenUnanswered = 2;
        ExpiredBanLifts lifts;
        lifts.liftNext(patient);
        std::vector<Text> expected(c.before.size(), "sv listban");
        expected.push_back("sv unban 2");
        expected.insert(expected.end(), static_cast<std::size_t>(c.reads), "sv listban");
        EXPECT_EQ(console.sent, expected) << c.why;
        ASSERT_EQ(log.states.size(), 1u) << c.why;
        EXPECT_EQ(log.states[0].how, c.how) << c.why;
    }
}

// A ban marked to be made again, the unban's listing having lacked its
// address: before he is banned once more the list is read, the reads taken
// together. One that holds him says the listing after the unban lost his
// line, and his ban is Active again with no command; with nothing read,
// nothing goes out this time.
TEST_F(Core, NobodyIsBannedAgainWhomTheListStillHolds) {
    struct Case {
        const char* why;
        std::vector<std::vector<Text>> reads;
        bool active;
    };
    const Case cases[] = {
        {"listed", {{"1: 10.0.0.2", "2: 10.0.0.3"}, {"1: 10.0.0.2", "2: 10.0.0.3"}}, true},
        {"listed in one read of the two", {{"1: 10.0.0.2"}, {"1: 10.0.0.2", "2: 10.0.0.3"}}, true},
        {"the list unanswered", {}, false},
    };
    for (const Case& c : cases) {
        console = TestConsole{};
        log = FakeModerationLog{};
        log.all = {FakeModerationLog::ban(6, "Bolek", "10.0.0.3", reg::BanState::NeedsAttention)};
        log.all[0].liftedHow = reg::kBanAgain;
        console.statuses = {StatusWithBolekAs("3")};
        console.answers = {c.reads.begin(), c.reads.end()};
        BanAgainWhenSeen(moderator(),
                         {{.nick = "Bolek", .number = 3, .team = "1", .address = "10.0.0.3"}});
        EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban")) << c.why << ": no ban";
        if (c.active) {
            ASSERT_EQ(log.states.size(), 1u) << c.why;
            EXPECT_EQ(log.states[0].state, reg::BanState::Active) << c.why;
            EXPECT_EQ(log.states[0].how, "") << c.why;
        } else {
            EXPECT_THAT(log.states, IsEmpty()) << c.why;
        }
        EXPECT_THAT(log.added, IsEmpty()) << c.why;
    }
}

// Between the two readings the list changed (entry 1 went), and no read
// came after: nothing goes out, the ban stays due for the next round. A
// late datagram of a finger walk is drained before the listing is read,
// never taken for an entry.
TEST_F(Core, AnUnbanGoesOutOnlyOnASteadyListingReadOnAQuietChannel) {
    log.due = {FakeModerationLog::ban(5, "Ala", "10.0.0.2")};
    console.answers = {{"1: 10.0.0.1", "2: 10.0.0.2"}, {"1: 10.0.0.2"}};
    LiftExpiredBans(moderator(), false);
    EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban", "sv listban", "sv listban"))
        << "the list moved, and nothing was read after the read that showed it";
    EXPECT_THAT(log.states, IsEmpty());
    EXPECT_THAT(sink.lines, ElementsAre(PL("Lista banów zmieniała się między dwoma odczytami; "
                                           "ban gracza Ala (10.0.0.2) poczeka.")));

    console = TestConsole{};
    console.late = {" 7 10.0.0.7"};
    log.due = {FakeModerationLog::ban(6, "Bolek", "10.0.0.7")};
    console.answers = {{"1: 10.0.0.1"}, {"1: 10.0.0.1"}};
    LiftExpiredBans(moderator(), false);
    EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban")) << "no unban 7";
    EXPECT_EQ(console.drained, 1);
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::NeedsAttention);
}

// A listing comes one datagram a line, and hardly any read of a long one is
// whole: the reads are taken together, each read losing lines of the same
// list, as long as none disagrees with the others (ReadsDisagree). One that
// does says that the list moved, and the entry is chosen only from the
// reads after it. Ala (10.0.0.2) is entry 2 of three and her ban is due.
TEST_F(Core, AnUnbansEntryIsChosenFromReadsTakenTogetherSinceTheListLastMoved) {
    using Lines = std::vector<Text>;
    const Lines all = {"1: 10.0.0.1", "2: 10.0.0.2", "3: 10.0.0.3"};
    const Lines withoutAla = {"1: 10.0.0.1", "3: 10.0.0.3"};
    const Lines moved = {"1: 10.0.0.2", "2: 10.0.0.3"};  // entry 1 went
    const Text putOff =
        PL("Lista banów zmieniała się między dwoma odczytami; ban gracza Ala "
           "(10.0.0.2) poczeka.");
    struct Case {
        const char* why;
        std::vector<Lines> reads;
        int listings;  // reads made before an unban would go
        Text unban;    // empty: none goes out
        Text how;      // Ala's ban: kLiftedExpired, why it is marked, or empty: put off
    };
    const Case cases[] = {
        {"the second read lost a line the first holds",
         {all, withoutAla},
         2,
         "sv unban 2",
         reg::kLiftedExpired},
        {"the first lost her line: the second brings it, a third nothing new",
         {withoutAla, all, {"2: 10.0.0.2"}},
         3,
         "sv unban 2",
         reg::kLiftedExpired},
        {"each read lost a line: four reads",
         {{"1: 10.0.0.1"}, {"2: 10.0.0.2"}, {"3: 10.0.0.3"}, {"1: 10.0.0.1"}},
         4,
         "sv unban 2",
         reg::kLiftedExpired},
        {"her line lost from both reads: not chosen",
         {withoutAla, withoutAla},
         2,
         Text(),
         PL("Adresu 10.0.0.2 nie ma na liście banów.")},
        {"her address in a line one read could not read",
         {{"1: 10.0.0.1", "2 - 10.0.0.2", "3: 10.0.0.3"}, withoutAla},
         2,
         Text(),
         PL("Adres 10.0.0.2 stoi w wierszu listy banów, którego nie odczytano.")},
        {"a whole read lost between two", {all, {}, all}, 3, "sv unban 2", reg::kLiftedExpired},
        {"entry 1 went after the first read: chosen from the reads after it",
         {all, moved, moved},
         3,
         "sv unban 1",
         reg::kLiftedExpired},
        {"the list moved, and only one read came after", {all, moved}, 4, Text(), Text()},
        {"the list moved at every read", {all, moved, all, moved}, 4, Text(), Text()},
    };
    for (const Case& c : cases) {
        console = TestConsole{};
        sink = TestSink{};
        log = FakeModerationLog{};
        log.due = {FakeModerationLog::ban(5, "Ala", "10.0.0.2")};
        console.answers = {c.reads.begin(), c.reads.end()};
        console.answers.resize(static_cast<std::size_t>(c.listings));
        console.answers.push_back({"Unbanned 10.0.0.2"});
        console.answers.push_back({"1: 10.0.0.1"});
        ExpiredBanLifts lifts;
        lifts.liftNext(moderator());
        std::vector<Text> expected(static_cast<std::size_t>(c.listings), "sv listban");
        if (!c.unban.empty()) {
            expected.push_back(c.unban);
            expected.push_back("sv listban");
        }
        EXPECT_EQ(console.sent, expected) << c.why;
        if (c.how.empty()) {
            EXPECT_THAT(log.states, IsEmpty()) << c.why;
            EXPECT_THAT(sink.lines, ElementsAre(putOff)) << c.why;
            EXPECT_EQ(lifts.putOff(), 5) << c.why;
            continue;
        }
        EXPECT_EQ(lifts.putOff(), std::nullopt) << c.why;
        ASSERT_EQ(log.states.size(), 1u) << c.why;
        EXPECT_EQ(log.states[0].state, c.how == reg::kLiftedExpired ? reg::BanState::Lifted
                                                                    : reg::BanState::NeedsAttention)
            << c.why;
        EXPECT_EQ(log.states[0].how, c.how) << c.why;
    }
}

TEST_F(Core, AnExpiredBanThatCannotBeLiftedSafelyCallsForTheAdministrator) {
    log.due = {FakeModerationLog::ban(5, "Bolek", "10.0.0.7"),
               FakeModerationLog::ban(6, "Ala", "10.0.0.4", reg::BanState::NeedsAttention)};
    console.answers = {{"1: 10.0.0.7", "2: 10.0.0.7"}, {"1: 10.0.0.7", "2: 10.0.0.7"}};
    LiftExpiredBans(moderator(), false);
    EXPECT_THAT(console.sent, ElementsAre("sv listban", "sv listban"))
        << "the marked ban waits for a login";
    const Text line =
        PL("Ban gracza Bolek (10.0.0.7) wygasł, ale go nie zdjęto: Adres 10.0.0.7 jest na liście "
           "banów więcej niż raz.");
    EXPECT_THAT(sink.lines, ElementsAre(line));
    EXPECT_THAT(sink.attentions, ElementsAre(line));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::NeedsAttention);

    // A server that cannot be reached ends the round before anything goes
    // out; the bans stay due.
    console = TestConsole{};
    sink = TestSink{};
    log.states.clear();
    console.unreachable = Text("no such server");
    LiftExpiredBans(moderator(), true);
    EXPECT_THAT(console.sent, IsEmpty());
    EXPECT_THAT(sink.lines, ElementsAre(PL("Nie udało się zdjąć wygasłych banów: no such server")));
    EXPECT_THAT(log.states, IsEmpty());

    // Logged out, nothing is even looked at.
    console = TestConsole{};
    console.signedIn = false;
    log.dueAsked = 0;
    LiftExpiredBans(moderator(), true);
    EXPECT_EQ(log.dueAsked, 0);
}

// A ban marked because its address was listed twice: once the listing the
// window reads holds it once (the administrator lifted the other entry by
// hand), it is active again and the next round lifts it.
TEST_F(Core, AMarkedBanIsTriedAgainOnceTheListingHoldsItsAddressOnce) {
    const reg::BanRecord marked =
        FakeModerationLog::ban(5, "Bolek", "10.0.0.7", reg::BanState::NeedsAttention);
    log.all = {marked};
    log.due = {marked};
    console.answers = {{"1: 10.0.0.7", "2: 10.0.0.7"}, {"1: 10.0.0.7"}};
    ReadBanListing(moderator());
    EXPECT_THAT(log.states, IsEmpty()) << "still listed twice";
    ReadBanListing(moderator());
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::Active);
    EXPECT_EQ(log.states[0].how, "") << "the old reason is no longer true";

    console.answers = {{"1: 10.0.0.7"},
                       {"1: 10.0.0.7"},
                       {"Unbanned"},
                       {"Ban list is empty"},
                       {"Ban list is empty"}};
    console.sent.clear();
    ExpiredBanLifts lifts;
    EXPECT_FALSE(lifts.liftNext(moderator()));
    EXPECT_THAT(console.sent,
                ElementsAre("sv listban", "sv listban", "sv unban 1", "sv listban", "sv listban"));
    EXPECT_EQ(log.states.back().state, reg::BanState::Lifted);
}

// An hour's ban, and the wall clock set a month forward with half a minute
// really gone: the ban is not lifted, the administrator is asked, and no
// later round lifts it by itself. Time that really passed lifts it.
TEST_F(Core, ABanDueOnlyByAClockSetForwardIsNotLiftedButAsked) {
    using namespace std::chrono_literals;
    const reg::WallTime made = reg::WallTime(std::chrono::seconds(1000));
    reg::WallTime wall = made;
    std::chrono::steady_clock::time_point steady{};
    const Moderator clocked{
        .console = console, .sink = sink, .log = &log, .now = [&] { return wall; }};
    reg::BanRecord ban = FakeModerationLog::ban(5, "Bolek", "10.0.0.7");
    ban.at = made;
    ban.until = made + 1h;
    ExpiredBanLifts lifts([&] { return steady; });
    EXPECT_FALSE(lifts.liftNext(clocked)) << "nothing due yet";

    log.due = {ban};
    wall += 24h * 31;
    steady += 30s;
    EXPECT_FALSE(lifts.liftNext(clocked));
    EXPECT_THAT(console.sent, IsEmpty());
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::NeedsAttention);
    EXPECT_EQ(log.states[0].how, reg::kClockJumped);
    ASSERT_EQ(sink.attentions.size(), 1u);
    EXPECT_NE(sink.attentions[0].find("743 h"), Text::npos) << sink.attentions[0];

    // Not even after a login.
    lifts.retryMarked();
    EXPECT_FALSE(lifts.liftNext(clocked));
    EXPECT_THAT(console.sent, IsEmpty());

    // The same ban, its hour really gone by both clocks: lifted.
    ExpiredBanLifts honest([&] { return steady; });
    log.due.clear();
    log.states.clear();
    wall = made;
    EXPECT_FALSE(honest.liftNext(clocked));
    log.due = {ban};
    wall += 61min;
    steady += 61min;
    console.answers = {{"1: 10.0.0.7"},
                       {"1: 10.0.0.7"},
                       {"Unbanned"},
                       {"Ban list is empty"},
                       {"Ban list is empty"}};
    EXPECT_FALSE(honest.liftNext(clocked));
    ASSERT_EQ(log.states.size(), 1u);
    EXPECT_EQ(log.states[0].state, reg::BanState::Lifted);
}

}  // namespace
