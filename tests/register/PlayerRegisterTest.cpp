/*
 * Drives the player register through its public calls and checks what it keeps in its SQLite file:
 * sessions, addresses, notes, bans, the journal of actions and the marks of exempt players. Tests
 * that need a file make a folder of their own and pass in polls, address lookups and actions with
 * times given by hand, so nothing waits for a real clock. Results are read back through the
 * register and, where the stored form matters, also by SQL on the file or from its raw bytes.
 * Upgrades are tested by taking a current file back to an earlier version and using it again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"
#include "register/RegisterModerationLog.h"
#include "register/Schema.h"
#include "register/SystemUser.h"
#include "register/ThisProcess.h"
#include "support/WorkingFolder.h"

namespace {

using namespace register_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the order the register gave, so a test of the list also tests its sorting. The nicks are
// turned from Windows-1250 into UTF-8 to compare with the literals of this source.
std::vector<std::string> Nicks(const std::vector<reg::PlayerSummary>& players) {
    std::vector<std::string> nicks;
    for (const auto& player : players) {
        nicks.push_back(cp1250::ToUtf8(player.nick));
    }
    return nicks;
}

std::vector<std::string> Aliases(reg::PlayerRegister& playerRegister, const char* nick) {
    std::vector<std::string> aliases;
    for (const auto& alias : playerRegister.aliases(PL(nick))) {
        aliases.push_back(
            cp1250::ToUtf8(alias.nick) + "@" + cp1250::ToUtf8(alias.address) + " " +
            std::to_string(std::chrono::system_clock::to_time_t(alias.lastSeen) - kBase));
    }
    return aliases;
}

TEST(RegisterAliases, AreTheOtherNicksOfAnySharedAddress) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.addressesSeen(kServerX, At(0), {{"Ala", "10.0.0.1"}, {"Bolek", "10.0.0.1"}});
    playerRegister.addressesSeen(kServerX, At(50), {{"Ala", "10.0.0.2"}, {"Lolek", "10.0.0.9"}});
    // Another server: an address is an address wherever it played.
    playerRegister.addressesSeen(kServerY, At(100), {{"Celina", "10.0.0.2"}});
    // Seen again later: the alias's time is its latest.
    playerRegister.addressesSeen(kServerX, At(200), {{"Bolek", "10.0.0.1"}});

    EXPECT_THAT(Aliases(playerRegister, "Ala"),
                ElementsAre("Bolek@10.0.0.1 200", "Celina@10.0.0.2 100"));
    EXPECT_THAT(Aliases(playerRegister, "Bolek"), ElementsAre("Ala@10.0.0.1 0"));
    EXPECT_THAT(Aliases(playerRegister, "Lolek"), IsEmpty());
    EXPECT_THAT(Aliases(playerRegister, "nobody"), IsEmpty());
}

TEST(RegisterPlayers, FoundByPartOfTheNickInAnyCaseOrTheStartOfAnAddress) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // Jeż is missing from the second poll and never gets an address, so he was last seen at 0. The
    // other two are seen again at 60.
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"Żółw", 1}, {"Jeż", 2}, {"kot", 3}}));
    playerRegister.answeredPoll(kServerX, At(60), Listed({{"Żółw", 1}, {"kot", 3}}));
    playerRegister.addressesSeen(kServerX, At(60),
                                 {{PL("Żółw"), "10.1.2.3"}, {"kot", "172.16.0.1"}});
    // Known from the finger walk alone.
    playerRegister.addressesSeen(kServerX, At(90), {{PL("Łoś"), "10.1.9.9"}});

    struct Case {
        const char* search;
        std::vector<std::string> expected;  // the most recently seen first
        const char* why;
    };
    // The expected lists follow the last sighting: Łoś at 90, kot and Żółw at 60, Jeż at 0. A nick
    // matches anywhere inside it, so O finds both Łoś and kot, while an address has to match from
    // its first character.
    const std::vector<Case> cases = {
        {"", {"Łoś", "kot", "Żółw", "Jeż"}, "empty: everyone"},
        {"ŻÓŁ", {"Żółw"}, "Polish letters in another case"},
        {"O", {"Łoś", "kot"}, "ASCII in another case; ó is another letter"},
        {"10.1.", {"Łoś", "Żółw"}, "the start of an address"},
        {"0.1.", {}, "an address matches from its start only"},
        {"jeż", {"Jeż"}, "a nick without an address"},
        {"x", {}, "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Nicks(playerRegister.findPlayers(PL(c.search))), c.expected) << c.why;
    }
    // The second argument bounds the list: four players are known, two come back.
    EXPECT_EQ(playerRegister.findPlayers("", 2).size(), 2u) << "bounded";

    // The search in lower case finds the nick Żółw. The polls at 0 and 60 make one session of 60
    // seconds, and the address lookup, which also came at 60, adds none.
    const auto turtle = playerRegister.findPlayers(PL("żółw")).at(0);
    EXPECT_EQ(turtle.lastAddress, "10.1.2.3");
    EXPECT_EQ(turtle.firstSeen, At(0));
    EXPECT_EQ(turtle.lastSeen, At(60));
    EXPECT_EQ(turtle.sessions, 1);
    EXPECT_EQ(turtle.played, std::chrono::seconds(60));
    EXPECT_EQ(turtle.kills, 3);
    EXPECT_EQ(turtle.deaths, 1);
}

TEST(RegisterPlayers, PolishNicksAndEveryByteComeBackAsTheyWent) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    const Text nick = PL("Zażółć gęślą jaźń");
    // Listed() gets an empty nick, and the real nick and team are put in afterwards as Text, so
    // the values stored are the very ones compared below.
    std::vector<PlayerSlot> listed = Listed({{"", 7}});
    listed[0].nick = nick;
    listed[0].team = PL("Łódź");
    playerRegister.answeredPoll(kServerX, At(0), listed);
    const auto sessions = playerRegister.sessions(nick);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].nick, nick);
    EXPECT_EQ(sessions[0].team, PL("Łódź"));

    // The file holds UTF-8, which other tools read as such.
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("SELECT nick FROM sessions"), "Zażółć gęślą jaźń");

    // Every byte of Windows-1250, the five it leaves without a letter and
    // NUL too: each is one character of its own in UTF-8 and comes back.
    std::string bytes;
    // Byte 0 comes first, so a note handled as a C string would come back empty. The loop counts
    // in an int because an eight-bit char could never reach 256 and end it.
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const Text every = Text::FromBytes(bytes);
    playerRegister.setNote(nick, every, At(1));
    EXPECT_EQ(playerRegister.note(nick).bytes(), bytes);
}

TEST(RegisterRetention, DropsWhatIsOlderThanTheSettingKeepsCountsLonger) {
    RegisterFolder folder;
    // A setting below the least is raised, not refused: 1 day becomes 7. The rows below are
    // therefore placed at 8 and 6 days, one on each side of that bound.
    reg::PlayerRegister playerRegister(folder.file, {.retentionDays = 1});
    EXPECT_EQ(playerRegister.settings().retentionDays, 7) << "at least a week";
    // Times count from kBase, and starting at day 500 leaves room for a poll 401 days back without
    // going before kBase.
    const std::int64_t now = 500 * kDay;
    auto poll = [&](std::int64_t at, std::initializer_list<Player> players) {
        playerRegister.answeredPoll(kServerX, At(at), Listed(players));
    };
    // Counts of 401 and 399 days ago.
    poll(now - 401 * kDay, {});
    poll(now - 399 * kDay, {});
    // Sessions: one ended 8 days ago, one 6 days ago, one open since 30.
    poll(now - 30 * kDay, {{"stays-on", 1}, {"old", 2}});
    // A player who leaves is left out of the two polls that follow, three seconds apart, which
    // closes his session: "old" ended 8 days ago, "recent" 6 days ago. "stays-on" is in all of
    // them up to a second before now, so his session is still open when retention runs.
    poll(now - 8 * kDay, {{"stays-on", 1}, {"old", 2}});
    poll(now - 8 * kDay + 3, {{"stays-on", 1}});
    poll(now - 8 * kDay + 6, {{"stays-on", 1}});
    poll(now - 6 * kDay, {{"stays-on", 1}, {"recent", 3}});
    poll(now - 6 * kDay + 3, {{"stays-on", 1}});
    poll(now - 6 * kDay + 6, {{"stays-on", 1}});
    poll(now - 1, {{"stays-on", 1}});
    playerRegister.addressesSeen(kServerX, At(now - 8 * kDay), {{"old", "10.0.0.8"}});
    playerRegister.addressesSeen(kServerX, At(now - 6 * kDay), {{"recent", "10.0.0.6"}});
    playerRegister.recordAction(kServerX, {.at = At(now - 8 * kDay), .command = "sv old"});
    playerRegister.recordAction(kServerX, {.at = At(now - 6 * kDay), .command = "sv recent"});
    const auto banId = playerRegister.addBan(
        kServerX,
        {.at = At(now - 300 * kDay), .address = "10.0.0.8", .limit = reg::BanLimit::Hour});
    playerRegister.setBanState(banId, reg::BanState::Lifted, At(now - 300 * kDay + 3600),
                               "expired");

    playerRegister.applyRetention(At(now));

    EXPECT_THAT(playerRegister.sessions("old"), IsEmpty());
    EXPECT_EQ(playerRegister.sessions("recent").size(), 1u);
    EXPECT_EQ(playerRegister.sessions("stays-on").size(), 1u) << "open: its player is on";
    EXPECT_EQ(playerRegister.findPlayers("10.0.0.8").size(), 0u);
    EXPECT_EQ(playerRegister.findPlayers("10.0.0.6").size(), 1u);
    const auto actions = playerRegister.actions("", "");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action.command, "sv recent");
    // The range starts 1000 days back to take in whatever is left, so the first row is the oldest
    // one kept: the count of 399 days ago is there and the one of 401 is gone, although
    // retentionDays is 7.
    const auto counts = playerRegister.counts(kServerX, At(now - 1000 * kDay), At(now));
    ASSERT_FALSE(counts.empty());
    // Counts are kept by the minute of the absolute time, so the remainder is taken of kBase plus
    // the offset and not of the offset alone. A poll 20 seconds into a minute is found under a
    // time 20 seconds earlier.
    EXPECT_EQ(counts.front().minute, At(now - 399 * kDay - (kBase + now - 399 * kDay) % 60));
    EXPECT_EQ(playerRegister.bans(kServerX).size(), 1u) << "bans are a record";

    // The setting is bounded from above too, also when it is changed on a register in use: 5000
    // becomes 3650.
    playerRegister.setSettings({.retentionDays = 5000});
    EXPECT_EQ(playerRegister.settings().retentionDays, 3650) << "at most ten years";
}

TEST(RegisterForget, DeletesTheNicksSessionsAddressesAndNoteButNotItsBans) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // Zbój and Inny share one address, so forgetting the first must take him out of the other's
    // aliases while Inny himself stays.
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"Zbój", 1}, {"Inny", 2}}));
    playerRegister.addressesSeen(kServerX, At(0), {{PL("Zbój"), "10.9.9.9"}, {"Inny", "10.9.9.9"}});
    // The note carries a marker that no other row has, to be searched for in the raw bytes.
    playerRegister.setNote(PL("Zbój"), "NOTE-MARKER-4711 cheats", At(1));
    playerRegister.addBan(kServerX, {.at = At(2), .address = "10.9.9.9", .nick = PL("Zbój")});
    playerRegister.endSessions(At(3));

    // SQLite may leave deleted text in free pages of the file and in older frames of the -wal,
    // where no query shows it. So besides asking the register, the test searches the bytes of both
    // files for the marker.
    playerRegister.forgetPlayer(PL("Zbój"));

    EXPECT_THAT(playerRegister.sessions(PL("Zbój")), IsEmpty());
    EXPECT_THAT(Aliases(playerRegister, "Inny"), IsEmpty());
    EXPECT_EQ(playerRegister.note(PL("Zbój")), "");
    EXPECT_THAT(Nicks(playerRegister.findPlayers("")), ElementsAre("Inny"));
    EXPECT_EQ(playerRegister.bansOfPlayer(PL("Zbój")).size(), 1u);
    // Deleted means gone from the file's bytes, journal included.
    EXPECT_EQ(WorkingFolder::read(folder.file.string()).find("NOTE-MARKER"), std::string::npos);
    EXPECT_EQ(WorkingFolder::read(folder.withSuffix("-wal").string()).find("NOTE-MARKER"),
              std::string::npos);
}

// The journal named him too: the address lookup's reply with his address,
// the greeting with his nick. What was sent stays, with those blanked; a
// longer nick or address that holds his stays as it is.
TEST(RegisterForget, BlanksTheNickAndItsAddressesInTheJournal) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.addressesSeen(kServerX, At(0),
                                 {{"<Snajper>", "213.134.11.14"}, {"Snajperka", "213.134.11.141"}});
    const auto record = [&](reg::ActionKind kind, const char* command, const char* reply) {
        playerRegister.recordAction(
            kServerX, {.at = At(1), .kind = kind, .command = PL(command), .reply = PL(reply)});
    };
    record(reg::ActionKind::Finger, "sv finger",
           " 2 213.134.11.14:53726\n 3 213.134.11.141:40001\n 4 5.213.134.11.14:1");
    record(reg::ActionKind::Greeting, "lo announce \"Witaj <Snajper> ;)\"", "");
    record(reg::ActionKind::Command, "sv say Snajperka, <Snajper>.", "ok");

    playerRegister.forgetPlayer("<Snajper>");

    // Read by SQL as the rows are stored, which shows that the text itself was changed and not
    // just what the register returns.
    RawFile raw(folder.file);
    // The whole nick and the whole address become ***, and the text around them stays: the port
    // after the colon, the closing quote of the greeting, the full stop after the nick. No row is
    // removed.
    EXPECT_THAT(
        raw.rows("SELECT kind, command, reply FROM actions ORDER BY id"),
        ElementsAre("finger|sv finger| 2 ***:53726\n 3 213.134.11.141:40001\n"
                    " 4 5.213.134.11.14:1",
                    "greeting|lo announce \"Witaj *** ;)\"|", "command|sv say Snajperka, ***.|ok"));
    for (const char* gone : {"<Snajper>", " 213.134.11.14:"}) {
        EXPECT_EQ(WorkingFolder::read(folder.file.string()).find(gone), std::string::npos) << gone;
        EXPECT_EQ(WorkingFolder::read(folder.withSuffix("-wal").string()).find(gone),
                  std::string::npos)
            << gone;
    }
}

TEST(RegisterBans, TimeLimitsStatesAndWhatIsDue) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // Ends at 0 + 3600 = 3600. This is the ban with its details filled in, read back field by
    // field below.
    const auto hour = playerRegister.addBan(kServerX, {.at = At(0),
                                                       .address = "10.0.0.1",
                                                       .nick = PL("Łobuz"),
                                                       .playerNumber = 4,
                                                       .reason = PL("wyzwiska"),
                                                       .who = "admin",
                                                       .limit = reg::BanLimit::Hour});
    const auto forever = playerRegister.addBan(
        kServerX, {.at = At(10), .address = "10.0.0.2", .limit = reg::BanLimit::Permanent});
    // Ends at 20 + 3600 = 3620. Unconfirmed still counts as a ban to lift, so it turns up among
    // those due.
    const auto unconfirmed = playerRegister.addBan(
        kServerX, {.at = At(20), .address = "10.0.0.3", .limit = reg::BanLimit::Hour});
    playerRegister.setBanState(unconfirmed, reg::BanState::Unconfirmed, At(21), "");
    // Ends at 30 + 3600 = 3630, but a ban in NeedsAttention is held back from the due ones even
    // 100 days later.
    const auto attention = playerRegister.addBan(
        kServerX, {.at = At(30), .address = "10.0.0.4", .limit = reg::BanLimit::Hour});
    playerRegister.setBanState(attention, reg::BanState::NeedsAttention, At(3700), "listed twice");
    // This one is on server Y and is also over at 3600, so a list of X's due bans that ignored the
    // server would include it.
    const auto other = playerRegister.addBan(
        kServerY, {.at = At(0), .address = "10.0.0.5", .limit = reg::BanLimit::Hour});

    auto due = [&](std::int64_t at) {
        std::vector<std::int64_t> ids;
        for (const auto& ban : playerRegister.bansDue(kServerX, At(at))) {
            ids.push_back(ban.id);
        }
        return ids;
    };
    // A ban is due from the very second it ends: not at 3599, but at 3600.
    EXPECT_THAT(due(3599), IsEmpty());
    EXPECT_THAT(due(3600), ElementsAre(hour));
    EXPECT_THAT(due(100 * kDay), ElementsAre(hour, unconfirmed)) << "never the permanent one";

    const auto record = playerRegister.ban(hour);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->server.name, "Serwer X");
    EXPECT_EQ(record->nick, PL("Łobuz"));
    EXPECT_EQ(record->playerNumber, 4);
    EXPECT_EQ(record->reason, PL("wyzwiska"));
    EXPECT_EQ(record->who, "admin");
    EXPECT_EQ(record->until, At(3600));
    EXPECT_EQ(record->state, reg::BanState::Active);
    EXPECT_EQ(playerRegister.ban(forever)->until, std::nullopt);
    // The text given with a state is kept in liftedHow even when the ban is not lifted. The time
    // is kept as liftedAt for a lifted ban: here 3700 was passed and liftedAt stays empty.
    EXPECT_EQ(playerRegister.ban(attention)->liftedHow, "listed twice");
    EXPECT_EQ(playerRegister.ban(attention)->liftedAt, std::nullopt);

    // Lifting takes the ban off the due list, but it stays in bans() and can still be read by its
    // id.
    playerRegister.setBanState(hour, reg::BanState::Lifted, At(3700), "expired");
    EXPECT_THAT(due(100 * kDay), ElementsAre(unconfirmed));
    EXPECT_EQ(playerRegister.ban(hour)->liftedAt, At(3700));
    EXPECT_EQ(playerRegister.ban(hour)->liftedHow, "expired");

    std::vector<std::int64_t> listed;
    for (const auto& ban : playerRegister.bans(kServerX)) {
        listed.push_back(ban.id);
    }
    EXPECT_THAT(listed, ElementsAre(attention, unconfirmed, forever, hour)) << "newest first";
    EXPECT_EQ(playerRegister.bans(kServerY).at(0).id, other);
    EXPECT_EQ(playerRegister.bans(kServerY).at(0).carriesBan, std::nullopt);

    // The same address banned on Y because X bans it: it ends with X's ban,
    // whatever the limit says, and names it.
    const auto carried = playerRegister.addBan(kServerY, {.at = At(600),
                                                          .address = "10.0.0.1",
                                                          .limit = reg::BanLimit::Day,
                                                          .carriesBan = hour,
                                                          .until = At(3600)});
    // A day from 600 would end at 600 + 86400 = 87000. The end given with the ban wins over the
    // one its limit makes, so it is 3600.
    EXPECT_EQ(playerRegister.ban(carried)->carriesBan, hour);
    EXPECT_EQ(playerRegister.ban(carried)->until, At(3600));
    // A month is a flat 30 days, 720 hours, whatever the calendar says.
    EXPECT_EQ(reg::BanDuration(reg::BanLimit::Month), std::chrono::hours(24 * 30));
}

// The lease on lifting a server's bans whose time is up, between a window
// and the service on one file: one holder at a time, renewed by its holder,
// passed on when it ends or is released.
TEST(RegisterBanLease, OneHolderAtATime) {
    using std::chrono::seconds;
    // One step of a case: who asks, when, and the answer expected. The later fields have defaults,
    // so a plain request needs three values. releaseBanLease() takes no time, so for a release the
    // time only shows its place in the order.
    struct Ask {
        char who;  // 'W' the window, 'S' the service
        std::int64_t at;
        bool held;                    // the answer expected; for a release, none
        bool release = false;         // frees it instead of asking
        seconds term = seconds(120);  // as asked
        const reg::RegisterServer* server = &kServerX;
    };
    struct Case {
        const char* why;
        std::vector<Ask> asks;
    };
    // With a term of 120, a lease taken at 0 ends at 120; renewed at 60 it ends at 180, so the
    // other is still refused at 179. Unrenewed, it is free at 120 exactly. With the clock set back
    // to -3600 the end at 120 lies 3720 seconds ahead, more than an hour, so the lease passes; at
    // -3400 it lies 3520 ahead and still holds.
    const Case cases[] = {
        {"a free lease is taken, and renewed by its holder alone",
         {{'W', 0, true}, {'S', 1, false}, {'W', 60, true}, {'S', 179, false}, {'W', 179, true}}},
        {"unrenewed, it passes at its very end, and its old holder is refused then",
         {{'W', 0, true}, {'S', 119, false}, {'S', 120, true}, {'W', 121, false}}},
        {"released, it passes at once", {{'S', 0, true}, {'S', 1, false, true}, {'W', 2, true}}},
        {"another's release leaves it where it is",
         {{'S', 0, true}, {'W', 1, false, true}, {'W', 2, false}, {'S', 3, true}}},
        {"each server has its own",
         {{'W', 0, true}, {'S', 1, true, false, seconds(120), &kServerY}, {'S', 2, false}}},
        {"a term beyond an hour is cut to an hour",
         {{'W', 0, true, false, seconds(10 * 3600)}, {'S', 3599, false}, {'S', 3600, true}}},
        {"a lease ending further ahead than an hour was made before the clock went back",
         {{'W', 0, true}, {'S', -3600, true}}},
        {"a clock set back less than that keeps it", {{'W', 0, true}, {'S', -3400, false}}},
        {"a term of nothing still holds it for a second",
         {{'W', 0, true, false, seconds(0)}, {'S', 0, false}, {'S', 1, true}}},
    };
    for (const Case& c : cases) {
        // A new file for every case, so no lease is left over from the one before. The two
        // registers open it separately, as two programs would, and learn of each other's lease
        // through the file.
        RegisterFolder folder;
        reg::PlayerRegister window(folder.file);
        reg::PlayerRegister service(folder.file);
        for (const Ask& ask : c.asks) {
            reg::PlayerRegister& asking = ask.who == 'W' ? window : service;
            // The same form as LeaseHolderName() makes: program, process number and host.
            const Text holder = ask.who == 'W' ? "zorbalin 11@desk" : "zorbalin-watch 22@desk";
            if (ask.release) {
                asking.releaseBanLease(*ask.server, holder);
                continue;
            }
            EXPECT_EQ(asking.holdBanLease(*ask.server, holder, At(ask.at), ask.term), ask.held)
                << c.why << ": " << ask.who << " at " << ask.at;
        }
        // A refused lease is an ordinary answer and leaves no notice on either side.
        EXPECT_EQ(window.takeNotice(), std::nullopt) << c.why;
        EXPECT_EQ(service.takeNotice(), std::nullopt) << c.why;
    }
}

// The file says who holds it, until when; a holder without a name, or a
// register turned off, holds nothing.
TEST(RegisterBanLease, TheFileNamesItsHolder) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    const Text holder = reg::LeaseHolderName("zorbalin-watch");
    // The lease is free here, so the refusal comes from the empty name; the next line shows the
    // same call succeeding with a name.
    EXPECT_FALSE(playerRegister.holdBanLease(kServerX, "", At(0), std::chrono::seconds(120)));
    EXPECT_TRUE(playerRegister.holdBanLease(kServerX, holder, At(0), std::chrono::seconds(120)));
    RawFile raw(folder.file);
    // The lease's row points at its server by id, hence the join. The end is stored as absolute
    // seconds; less kBase it is 0 + 120 = 120.
    EXPECT_THAT(raw.rows("SELECT s.port, l.holder, l.until - " + std::to_string(kBase) +
                         " FROM ban_leases l JOIN servers s ON s.id = l.server_id"),
                ElementsAre("26001|" + cp1250::ToUtf8(holder) + "|120"));
    playerRegister.releaseBanLease(kServerX, holder);
    EXPECT_EQ(raw.value("SELECT count(*) FROM ban_leases"), "0");

    // The lease was released above, so it is the switch, and not another holder, that refuses this
    // one.
    reg::PlayerRegister off(folder.file, {.enabled = false});
    EXPECT_FALSE(off.holdBanLease(kServerX, holder, At(1), std::chrono::seconds(120)));
}

TEST(RegisterBanLease, AHoldersNameIsTheProgramItsProcessAndItsHost) {
    const std::string name = cp1250::ToUtf8(reg::LeaseHolderName("zorbalin-watch"));
    const std::string process = std::to_string(reg::ThisProcessId());
    const std::string host = cp1250::ToUtf8(reg::ThisHostName());
    // On a host called desk, process 11 gives "zorbalin-watch 11@desk". Where the host name is
    // empty, the @ is left out with it.
    EXPECT_EQ(name, "zorbalin-watch " + process + (host.empty() ? "" : "@" + host));
    EXPECT_GT(reg::ThisProcessId(), 0);
}

// What the service records names it ("zorbalin-watch"), as the register's
// own or through the moderation log of one server; an action or ban that
// names someone keeps him; a register that names nobody records the system
// user.
TEST(RegisterActions, RecordedAsWhoTheRegisterOrTheLogSays) {
    RegisterFolder folder;
    const Text me = reg::SystemUserName();
    // Someone can be named at three levels, from the widest to the narrowest. An empty text names
    // nobody there, and the next wider level counts; when all three are empty it is the system
    // user.
    struct Case {
        const char* why;
        const char* registers;  // setWho
        const char* logs;       // the log's who
        const char* names;      // the action's and the ban's own
        Text recorded;
    };
    const Case cases[] = {
        {"nobody named: the system user", "", "", "", me},
        {"the register's own", "zorbalin-watch", "", "", "zorbalin-watch"},
        {"the log's, over the register's", "zorbalin", "zorbalin-watch", "", "zorbalin-watch"},
        {"the action's own, over both", "zorbalin", "zorbalin-watch", "ola", "ola"},
    };
    std::int64_t at = 0;
    for (const Case& c : cases) {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.setWho(c.registers);
        reg::RegisterModerationLog log(&playerRegister, kServerX, c.logs);
        // The cases share one file, so the time goes up by one for each. That makes the case's own
        // action the newest, and actions() bounded to 1 returns just that one.
        ++at;
        log.recordAction({.at = At(at), .kind = reg::ActionKind::Kick, .who = c.names});
        const auto ban = log.addBan({.at = At(at), .address = "10.0.0.1", .who = c.names});
        EXPECT_EQ(playerRegister.actions("", "", 1).at(0).action.who, c.recorded) << c.why;
        EXPECT_EQ(playerRegister.ban(ban)->who, c.recorded) << c.why;
    }
}

TEST(RegisterActions, NewestFirstFilteredAndBounded) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.recordAction(
        kServerX, {.at = At(0), .kind = reg::ActionKind::Greeting, .command = PL("say Cześć")});
    playerRegister.recordAction(kServerY, {.at = At(10),
                                           .kind = reg::ActionKind::Kick,
                                           .command = "sv kick 4",
                                           .reply = PL("Gracz wyrzucony")});
    // 70,000 bytes are more than a reply may have, so this row shows the cut at kMostReplyBytes.
    playerRegister.recordAction(kServerX, {.at = At(20),
                                           .kind = reg::ActionKind::Repeated,
                                           .command = "sv listban",
                                           .reply = Text(70'000, 'r')});

    // The commands found for a filter on the server and one on the text, in the order the register
    // gives them. An empty filter lets every row through.
    auto commands = [&](const char* server, const char* text, int most = 1000) {
        std::vector<std::string> found;
        for (const auto& record : playerRegister.actions(PL(server), PL(text), most)) {
            found.push_back(cp1250::ToUtf8(record.action.command));
        }
        return found;
    };
    EXPECT_THAT(commands("", ""), ElementsAre("sv listban", "sv kick 4", "say Cześć"));
    // Written in lower case, so the name Serwer Y has to match without regard to case. The next
    // line finds the two rows of X by host and port instead.
    EXPECT_THAT(commands("serwer y", ""), ElementsAre("sv kick 4")) << "by name";
    EXPECT_THAT(commands("192.0.2.10:26001", ""), ElementsAre("sv listban", "say Cześć"));
    // CZEŚĆ has to match Cześć, which needs the Polish letters folded as well as the ASCII ones.
    EXPECT_THAT(commands("", "CZEŚĆ"), ElementsAre("say Cześć")) << "in the command";
    EXPECT_THAT(commands("", "wyrzucony"), ElementsAre("sv kick 4")) << "in the reply";
    EXPECT_THAT(commands("", "", 1), ElementsAre("sv listban"));

    const auto newest = playerRegister.actions("", "", 1).at(0);
    EXPECT_EQ(newest.action.kind, reg::ActionKind::Repeated);
    EXPECT_EQ(newest.action.reply.size(), reg::Action::kMostReplyBytes) << "the reply is cut";
    EXPECT_EQ(newest.server.name, "Serwer X");
}

// A filter by kind (every one but the greetings, which soon are most of
// the rows) meets the others' in one bounded query; each row says who sent
// it, the system user unless the caller says otherwise.
TEST(RegisterActions, FilteredByKindEachWithWhoSentIt) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    const auto record = [&](std::int64_t at, reg::ActionKind kind, const char* command,
                            const char* who = "") {
        playerRegister.recordAction(kServerX,
                                    {.at = At(at), .kind = kind, .command = command, .who = who});
    };
    record(0, reg::ActionKind::Greeting, "lo announce 1");
    record(1, reg::ActionKind::Kick, "sv kick 1", "ola");
    record(2, reg::ActionKind::Greeting, "lo announce 2");
    record(3, reg::ActionKind::Ban, "sv ban 2");
    // The newest row has the word kick in it but is of kind Command, so a filter by text and one
    // by kind give different results below.
    record(4, reg::ActionKind::Command, "sv kick 9");
    const auto commands = [&](const reg::JournalFilter& filter, int most = 1000) {
        std::vector<std::string> found;
        for (const auto& row : playerRegister.actions(filter, most)) {
            found.push_back(cp1250::ToUtf8(row.action.command) + "/" +
                            cp1250::ToUtf8(row.action.who));
        }
        return found;
    };
    const std::string me = cp1250::ToUtf8(reg::SystemUserName());
    EXPECT_THAT(commands({.kinds = {reg::ActionKind::Kick, reg::ActionKind::Ban}}),
                ElementsAre("sv ban 2/" + me, "sv kick 1/ola"));
    // Both conditions have to hold: "sv kick 9" has the text but not the kind, so it is left out.
    EXPECT_THAT(commands({.text = "kick", .kinds = {reg::ActionKind::Kick}}),
                ElementsAre("sv kick 1/ola"))
        << "with the text filter";
    // The bound counts rows after the filter. Cut to the newest row first, only "sv kick 9" would
    // remain and no greeting would be found.
    EXPECT_THAT(commands({.kinds = {reg::ActionKind::Greeting}}, 1),
                ElementsAre("lo announce 2/" + me))
        << "bounded";
    // With no kind named, nothing is filtered by kind: all five rows come back.
    EXPECT_EQ(commands({}).size(), 5u);
}

// A ban's row in the journal leads to the ban it made (recorded after the
// server's listing was read), for its time limit: the newest ban command of
// that server in the minute before that has none yet.
TEST(RegisterActions, ABanCommandLeadsToItsBan) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    const auto sent = [&](const reg::RegisterServer& server, std::int64_t at,
                          reg::ActionKind kind) {
        playerRegister.recordAction(server, {.at = At(at), .kind = kind, .command = "sv ban 1"});
    };
    const auto banned = [&](std::int64_t at, reg::BanLimit limit) {
        return playerRegister.addBan(kServerX,
                                     {.at = At(at), .address = "10.0.0.1", .limit = limit});
    };
    sent(kServerX, 0, reg::ActionKind::Ban);  // too long before its ban
    sent(kServerX, 100, reg::ActionKind::Ban);
    sent(kServerX, 102, reg::ActionKind::ListBan);
    sent(kServerY, 102, reg::ActionKind::Ban);  // another server's
    // This ban looks back one minute, from 103 to 43. The command at 100 is within reach and the
    // one at 0 is not; of the two rows at 102 one is a listing and the other belongs to server Y.
    const auto day = banned(103, reg::BanLimit::Day);
    sent(kServerX, 200, reg::ActionKind::Ban);
    // Takes the command at 200. The one at 100 has its ban already and is also more than a minute
    // back.
    const auto permanent = banned(201, reg::BanLimit::Permanent);

    std::vector<std::string> links;
    for (const auto& row : playerRegister.actions("", "")) {
        links.push_back(
            (row.banId ? std::to_string(*row.banId) : std::string("-")) + "/" +
            (row.banUntil
                 ? std::to_string(std::chrono::system_clock::to_time_t(*row.banUntil) - kBase)
                 : std::string("-")));
    }
    // Newest first: the command at 200, the two rows at 102, then those at 100 and 0. Both rows at
    // 102 have no ban, so their order does not matter here. The day counts from the ban at 103,
    // not from its command at 100, and the permanent ban has an id but no end.
    EXPECT_THAT(links, ElementsAre(std::to_string(permanent) + "/-", "-/-", "-/-",
                                   std::to_string(day) + "/" + std::to_string(103 + kDay), "-/-"));
}

// A file of version 2 gets the journal's `who` (empty in the rows it had),
// `ban_id` and the bans' `carries`; what is recorded from then on has them.
TEST(RegisterFile, AFileOfTheVersionBeforeIsBroughtUpToDate) {
    RegisterFolder folder;
    {
        // The register lives in a block of its own, so it has closed the file before the schema is
        // taken apart. The raw connection below is likewise closed before a register uses the file
        // again.
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.recordAction(kServerX, {.at = At(0), .command = "sv old"});
    }
    {
        RawFile raw(folder.file);
        // The versions are undone from the newest down to the third, and the number is set last. A
        // current schema under the number 2, or the reverse, would not be the file this test is
        // about.
        ASSERT_EQ(WithoutVersionSix(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFive(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFour(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionThree(raw), SQLITE_OK);
        ASSERT_EQ(raw.exec("PRAGMA user_version = 2"), SQLITE_OK);
    }
    reg::PlayerRegister playerRegister(folder.file);
    // The register touches its file on first use and not when it is made, so this call is the one
    // that brings the file up to date, and its row is written with the new columns already there.
    playerRegister.recordAction(kServerX, {.at = At(1), .command = "sv new", .who = "ola"});
    const auto actions = playerRegister.actions("", "");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].action.who, "ola");
    // The old row reads back with an empty name and not with the system user's: who sent it was
    // not recorded, and the upgrade must not make it up.
    EXPECT_EQ(actions[1].action.who, "");
    EXPECT_EQ(actions[1].action.command, "sv old");
    const auto carried = playerRegister.addBan(
        kServerY, {.at = At(2), .address = "10.0.0.5", .carriesBan = 1, .until = At(90)});
    EXPECT_EQ(playerRegister.ban(carried)->carriesBan, 1);
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(reg::schema::CurrentVersion()));
}

// A file of version 3 gets the table of leases, and the lease works in it.
TEST(RegisterFile, AFileOfVersionThreeGetsTheLeases) {
    RegisterFolder folder;
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.recordAction(kServerX, {.at = At(0), .command = "sv old"});
    }
    {
        RawFile raw(folder.file);
        // Three versions are undone here and not four: a file of version 3 already has the
        // journal's names and the links to bans, and lacks the leases.
        ASSERT_EQ(WithoutVersionSix(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFive(raw), SQLITE_OK);
        ASSERT_EQ(WithoutVersionFour(raw), SQLITE_OK);
        ASSERT_EQ(raw.exec("PRAGMA user_version = 3"), SQLITE_OK);
    }
    reg::PlayerRegister playerRegister(folder.file);
    // Asking for the lease is the first use of the file, so the upgrade has to make the table
    // before the lease can be taken. The old action is still there afterwards.
    EXPECT_TRUE(playerRegister.holdBanLease(kServerX, "zorbalin-watch 1@host", At(1),
                                            std::chrono::seconds(120)));
    EXPECT_EQ(playerRegister.actions("", "").size(), 1u);
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(reg::schema::CurrentVersion()));
}

// The remote-administration password reaches no table and no journal,
// whatever the caller passes as a login's command.
TEST(RegisterActions, ALoginKeepsNoPasswordAnywhereInTheFile) {
    RegisterFolder folder;
    // The checks look for MARKER, a piece from the middle of the password, so a password kept in
    // part can be caught too.
    const std::string marker = "Pa55-MARKER-swordfish";
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
        // The caller passes the whole login line with the password in it. The register itself has
        // to drop the command of a Login, while the reply is kept.
        playerRegister.recordAction(kServerX, {.at = At(1),
                                               .kind = reg::ActionKind::Login,
                                               .command = Text::FromBytes("login " + marker),
                                               .reply = "Logged in"});
        const auto login = playerRegister.actions("", "").at(0);
        EXPECT_EQ(login.action.kind, reg::ActionKind::Login);
        EXPECT_EQ(login.action.command, "");
        EXPECT_EQ(login.action.reply, "Logged in");

        // While the program runs, the new rows are in the journal.
        const std::string journal = WorkingFolder::read(folder.withSuffix("-wal").string());
        // Finding the reply first shows that the row really is in these bytes; otherwise a missing
        // marker would prove nothing. The -wal has to be read while the register is open, as
        // SQLite normally removes it when the last connection closes.
        EXPECT_NE(journal.find("Logged in"), std::string::npos) << "the journal holds the row";
        EXPECT_EQ(journal.find("MARKER"), std::string::npos);
        EXPECT_EQ(WorkingFolder::read(folder.file.string()).find("MARKER"), std::string::npos);
    }
    // Closed, the journal went into the file.
    const std::string file = WorkingFolder::read(folder.file.string());
    // The same pair of checks on the closed file: the reply has arrived in it, the password has
    // not.
    EXPECT_NE(file.find("Logged in"), std::string::npos);
    EXPECT_EQ(file.find("MARKER"), std::string::npos);
    EXPECT_EQ(WorkingFolder::read(folder.withSuffix("-wal").string()).find("MARKER"),
              std::string::npos);
}

TEST(RegisterNotes, OnePerNickAnEmptyOneIsNone) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.setNote("A", "first", At(0));
    playerRegister.setNote("A", "second", At(1));
    playerRegister.setNote("B", "other", At(1));
    EXPECT_EQ(playerRegister.note("A"), "second");
    // An empty note deletes the row instead of storing an empty text, so B's is the one row
    // counted below. A nick without a note reads back as an empty one.
    playerRegister.setNote("A", "", At(2));
    EXPECT_EQ(playerRegister.note("A"), "");
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("SELECT count(*) FROM notes"), "1");
}

// Turned off, the register writes nothing and touches no file, even one it
// would otherwise take for damaged.
TEST(RegisterSwitch, OffWritesNothingAndLeavesTheFileAlone) {
    RegisterFolder folder;
    // Neither the file nor its folder exists yet. A register that is off must not even make the
    // folder: its writes do nothing and its reads find nothing.
    reg::PlayerRegister absent(folder.file, {.enabled = false});
    absent.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    absent.recordAction(kServerX, {.at = At(1), .command = "sv listban"});
    absent.applyRetention(At(2));
    EXPECT_THAT(absent.findPlayers(""), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder.file.parent_path()));
    EXPECT_FALSE(absent.available());

    std::filesystem::create_directories(folder.file.parent_path());
    // This content is no SQLite file, so a register that opened it would run into an error. The
    // text must be the same after all the calls below.
    WorkingFolder::write(folder.file.string(), "not a database");
    reg::PlayerRegister off(folder.file, {.enabled = false});
    off.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    off.setNote("A", "x", At(1));
    // An id of 0 tells the caller that no ban was recorded.
    EXPECT_EQ(off.addBan(kServerX, {.at = At(2), .address = "10.0.0.1"}), 0);
    EXPECT_EQ(off.takeNotice(), std::nullopt);
    EXPECT_EQ(WorkingFolder::read(folder.file.string()), "not a database");
    // Counts the entries of the folder: just the file itself, so no -wal or other file was put
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(RegisterSwitch, TurnedOffItEndsItsSessionsAndStops) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    // Turning the register off closes A's open session at the last poll that saw him, 0. The poll
    // at 3 comes while it is off and leaves no trace: A's end does not move and B never appears.
    playerRegister.setSettings({.enabled = false});
    playerRegister.answeredPoll(kServerX, At(3), Listed({{"A", 1}, {"B", 2}}));
    playerRegister.setSettings({.enabled = true});
    const auto sessions = playerRegister.sessions("A");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0].open);
    EXPECT_EQ(sessions[0].end, At(0));
    EXPECT_THAT(playerRegister.sessions("B"), IsEmpty());
}

TEST(RegisterFile, IsMadeOnFirstUseInWalModeWithTheSchemaVersion) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // Making the object must not make the file; the first poll does.
    EXPECT_FALSE(std::filesystem::exists(folder.file)) << "not before first use";
    playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    EXPECT_TRUE(std::filesystem::exists(folder.file));
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(reg::schema::CurrentVersion()));
    // This is the complete list of tables, so a table added to the schema has to be added here as
    // well.
    EXPECT_THAT(raw.rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
                ElementsAre("actions", "addresses", "ban_leases", "bans", "exempt_addresses",
                            "exempt_nicks", "notes", "player_counts", "servers", "sessions"));
    // No call of its own adds a server: the poll that named it brought this row.
    EXPECT_THAT(raw.rows("SELECT host, port, name FROM servers"),
                ElementsAre("192.0.2.10|26001|Serwer X"));
    EXPECT_TRUE(playerRegister.available());
}

// A copy of the file without its `-wal` is whole after the hourly upkeep,
// after the window closed or chose another server, and after the program
// ended while another held the file open (then SQLite itself leaves the
// journal as it is).
TEST(RegisterFile, ACopyOfTheFileAloneHoldsWhatWasWritten) {
    RegisterFolder folder;
    const std::filesystem::path copy = folder.withSuffix(".copy");
    // Copies the database file alone and asks the copy, so the answer holds only what a checkpoint
    // has moved from the -wal into the main file.
    const auto copied = [&](const char* sql) {
        // Removed first: MinGW's copy_file does not overwrite, whatever the
        // option says.
        std::filesystem::remove(copy);
        std::filesystem::copy_file(folder.file, copy);
        RawFile raw(copy);
        return raw.value(sql);
    };
    // Declared outside the block below, so this second connection is still open when the register
    // is destroyed. Were the register the last to close, SQLite would move the journal into the
    // file by itself, and the final check would say nothing about the register.
    std::optional<RawFile> reader;
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
        // Opened after the first poll, when there is a file to open. It sees the session through
        // the -wal, which the copy on the next line does not have.
        reader.emplace(folder.file);
        EXPECT_EQ(reader->value("SELECT count(*) FROM sessions"), "1");
        EXPECT_NE(copied("SELECT count(*) FROM sessions"), "1") << "SQLite has not copied it yet";
        playerRegister.applyRetention(At(10));
        EXPECT_EQ(copied("SELECT count(*) FROM sessions"), "1") << "the hourly upkeep";

        playerRegister.answeredPoll(kServerX, At(13), Listed({{"A", 1}, {"B", 2}}));
        // B's session was written after the last checkpoint, so finding two sessions in the copy
        // shows that endSessions() made another one.
        playerRegister.endSessions(At(16));
        EXPECT_EQ(copied("SELECT count(*) FROM sessions"), "2") << "the window closed";

        // No call after this one asks for a checkpoint, so it is the end of the register at the
        // close of this block that has to bring the row into the file.
        playerRegister.recordAction(kServerX, {.at = At(20), .command = "sv listmaps"});
    }
    EXPECT_EQ(copied("SELECT count(*) FROM actions"), "1") << "the program ended";
}

// A second program (another window) on the same file reads what the first
// wrote and follows the same sessions rather than starting its own.
TEST(RegisterFile, TwoProgramsShareOneFile) {
    RegisterFolder folder;
    reg::PlayerRegister first(folder.file);
    reg::PlayerRegister second(folder.file);
    // The two poll in turn, as two windows on one server would. B is first seen by one at 3 and a
    // second later by the other, which has to go on with the session it finds in the file.
    first.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
    second.answeredPoll(kServerX, At(1), Listed({{"A", 1}}));
    first.answeredPoll(kServerX, At(3), Listed({{"A", 1}, {"B", 2}}));
    second.answeredPoll(kServerX, At(4), Listed({{"A", 1}, {"B", 2}}));
    EXPECT_EQ(second.sessions("A").size(), 1u);
    EXPECT_EQ(first.sessions("B").size(), 1u);
    // This end was written by the second register at 4 and is read here by the first.
    EXPECT_EQ(first.sessions("A").at(0).end, At(4));
    EXPECT_EQ(first.takeNotice(), std::nullopt);
    EXPECT_EQ(second.takeNotice(), std::nullopt);
}

// A nick is marked exactly as the server sent it, as a note is kept; an
// address exactly as the lookup gave it. Either mark makes the player
// exempt; an empty address asks of the nick alone.
TEST(RegisterExempt, ANickOrAnAddressMarkedIsExempt) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.setNickExempt(PL("Zbój"), true, At(0));
    playerRegister.setAddressExempt("10.0.0.7", true, At(0));
    struct Case {
        const char* why;
        const char* nick;
        const char* address;
        bool exempt;
    };
    const Case cases[] = {
        {"the nick marked, no address known", "Zbój", "", true},
        {"the nick marked, from another address", "Zbój", "10.0.0.8", true},
        {"another nick from the marked address", "Nowy", "10.0.0.7", true},
        {"neither marked", "Nowy", "10.0.0.8", false},
        {"neither, no address", "Nowy", "", false},
        {"the nick in another case is another nick", "ZBÓJ", "", false},
        {"a longer address holding the marked one", "Nowy", "10.0.0.70", false},
        {"an empty nick asks of the address", "", "10.0.0.7", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playerRegister.isExempt(PL(c.nick), c.address), c.exempt) << c.why;
    }

    // Marked again: one row, its time the latest. Unmarked: gone.
    playerRegister.setNickExempt(PL("Zbój"), true, At(5));
    playerRegister.setNickExempt("Inny", true, At(5));
    EXPECT_THAT(playerRegister.exemptNicks(), ElementsAre("Inny", PL("Zbój")));
    RawFile raw(folder.file);
    EXPECT_THAT(raw.rows("SELECT nick, updated - " + std::to_string(kBase) +
                         " FROM exempt_nicks ORDER BY nick"),
                ElementsAre("Inny|5", "Zbój|5"));
    // Both marks are taken off before asking, since either one alone would still make him exempt.
    // Taking off a mark that was never set changes nothing.
    playerRegister.setNickExempt(PL("Zbój"), false, At(6));
    playerRegister.setAddressExempt("10.0.0.7", false, At(6));
    playerRegister.setAddressExempt("10.0.0.9", false, At(6));  // never marked
    EXPECT_FALSE(playerRegister.isExempt(PL("Zbój"), "10.0.0.7"));
    EXPECT_THAT(playerRegister.exemptNicks(), ElementsAre("Inny"));
    EXPECT_THAT(playerRegister.exemptAddresses(), IsEmpty());

    // An empty nick or address marks nothing: it would hold everyone.
    playerRegister.setNickExempt("", true, At(7));
    playerRegister.setAddressExempt("", true, At(7));
    // An unknown address is passed as an empty text. Had the empty mark been stored, every player
    // without a known address would match it.
    EXPECT_FALSE(playerRegister.isExempt("Nowy", ""));
    EXPECT_EQ(raw.value("SELECT count(*) FROM exempt_addresses"), "0");
}

// Forgetting a player takes his mark, and the mark of an address only he
// was seen from; an address another nick plays from stays marked for him.
// A rule's facts that named him are blanked as the rest of the journal.
TEST(RegisterForget, TakesHisMarksAndBlanksHimInTheFacts) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    playerRegister.addressesSeen(
        kServerX, At(0),
        {{PL("Zbój"), "10.9.9.9"}, {"Inny", "10.9.9.9"}, {PL("Zbój"), "10.1.1.1"}});
    playerRegister.setNickExempt(PL("Zbój"), true, At(1));
    playerRegister.setNickExempt("Inny", true, At(1));
    // Three addresses for three outcomes: one shared with Inny, one that was Zbój's alone and one
    // nobody was seen from.
    for (const char* address : {"10.9.9.9", "10.1.1.1", "10.5.5.5"}) {
        playerRegister.setAddressExempt(address, true, At(1));
    }
    playerRegister.recordAction(kServerX, {.at = At(2),
                                           .kind = reg::ActionKind::Kick,
                                           .command = "sv kick 3",
                                           .who = reg::RuleWho("evasion"),
                                           .facts = PL("Zbój z 10.1.1.1, alias Inny")});

    playerRegister.forgetPlayer(PL("Zbój"));

    EXPECT_THAT(playerRegister.exemptNicks(), ElementsAre("Inny"));
    EXPECT_THAT(playerRegister.exemptAddresses(), ElementsAre("10.5.5.5", "10.9.9.9"))
        << "10.1.1.1 was his alone; 10.5.5.5 was never his";
    EXPECT_EQ(playerRegister.actions("", "").at(0).action.facts, "*** z ***, alias Inny");
}

// A rule's action names the rule and holds what made it act; the facts
// come back as recorded, cut to their bound, and the journal's text filter
// finds them. What the window shows as a rule is only the "rule:" form.
TEST(RegisterActions, ARulesActionKeepsItsFactsAndIsFoundByThem) {
    RegisterFolder folder;
    reg::PlayerRegister playerRegister(folder.file);
    // This log carries a name and facts of its own, used for an action that brings none.
    reg::RegisterModerationLog ruleLog(&playerRegister, kServerX, reg::RuleWho("ping"),
                                       PL("ping 410, 420, 405 ms przez 3 min; próg 250"));
    ruleLog.recordAction({.at = At(1), .kind = reg::ActionKind::Kick, .command = "sv kick 4"});
    // This action brings its own facts, which win over the log's. 5000 bytes are more than facts
    // may have, so they are cut.
    ruleLog.recordAction({.at = At(2),
                          .kind = reg::ActionKind::Command,
                          .command = "sv say",
                          .facts = Text(5000, 'f')});
    // Recorded on the register directly and not through the log, so nothing adds facts to it.
    playerRegister.recordAction(kServerX, {.at = At(3), .command = "sv kick 5", .who = "ola"});

    // Newest first, so the indexes run against the order of recording: rows[2] is the action at 1.
    const auto rows = playerRegister.actions("", "");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].action.who, "rule:ping");
    EXPECT_EQ(rows[2].action.facts, PL("ping 410, 420, 405 ms przez 3 min; próg 250"))
        << "the log's facts";
    EXPECT_EQ(rows[1].action.facts.size(), reg::Action::kMostFactsBytes)
        << "the action's own facts, cut";
    EXPECT_EQ(rows[0].action.facts, "") << "a person's";

    // The facts are searched without regard to case, Polish letters included. One row is found,
    // since the action at 2 had facts of its own in place of the log's.
    const auto found = playerRegister.actions("", PL("PRÓG 250"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].action.command, "sv kick 4");

    struct Case {
        const char* who;
        std::optional<Text> rule;
    };
    // Only an exact "rule:" at the start counts, and it is taken off once: "rule:rule:x" names the
    // rule "rule:x". A capital R, or nothing after the colon, gives no rule.
    const Case cases[] = {
        {"rule:ping", Text("ping")}, {"rule:rule:x", Text("rule:x")},
        {"rule:", std::nullopt},  // no name
        {"Rule:ping", std::nullopt}, {"zorbalin-watch", std::nullopt},
        {"ola", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reg::RuleOfWho(c.who), c.rule) << c.who;
    }
}

// A file of version 5 gets the marks and the journal's facts, empty in the
// rows it had.
TEST(RegisterFile, AFileOfVersionFiveGetsTheMarksAndTheFacts) {
    RegisterFolder folder;
    {
        reg::PlayerRegister playerRegister(folder.file);
        playerRegister.recordAction(kServerX, {.at = At(0), .command = "sv old", .who = "ola"});
        // A file of version 5 already has notes and the names in its journal, so this note and the
        // "ola" above must come through the upgrade unchanged.
        playerRegister.setNote("Kowal", "stary", At(0));
    }
    {
        RawFile raw(folder.file);
        // Undoing one version is enough here, as version 6 is the one that added the marks and the
        // facts.
        ASSERT_EQ(WithoutVersionSix(raw), SQLITE_OK);
        ASSERT_EQ(raw.exec("PRAGMA user_version = 5"), SQLITE_OK);
    }
    reg::PlayerRegister playerRegister(folder.file);
    // The first use is a read this time, and it too must bring the file up to date. The new tables
    // of marks are empty, so nobody is exempt yet.
    EXPECT_FALSE(playerRegister.isExempt("Kowal", "10.0.0.1"));
    playerRegister.setNickExempt("Kowal", true, At(1));
    playerRegister.recordAction(
        kServerX, {.at = At(2), .command = "sv new", .who = reg::RuleWho("x"), .facts = "why"});
    EXPECT_TRUE(playerRegister.isExempt("Kowal", ""));
    const auto actions = playerRegister.actions("", "");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].action.facts, "why");
    EXPECT_EQ(actions[1].action.facts, "");
    EXPECT_EQ(actions[1].action.who, "ola");
    EXPECT_EQ(playerRegister.note("Kowal"), "stary");
    RawFile raw(folder.file);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(reg::schema::CurrentVersion()));
}

}  // namespace
