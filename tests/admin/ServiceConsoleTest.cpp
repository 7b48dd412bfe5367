#include "admin/ServiceConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "channel/SocketFailure.h"
#include "support/ScriptedChannel.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using namespace std::chrono_literals;
using Login = ServiceConsole::Login;

constexpr char kPassword[] = "tajne";
constexpr char kLogin[] = "/tajne";

Text Framed(const Text& content) {
    return Text(24, 'h') + content + "tttt";
}

const Text kAccepted = Text(65, 'a');

// A steady clock that moves only when told.
struct TestClock {
    std::chrono::steady_clock::time_point at{std::chrono::hours(1000)};
    ServiceConsole::Clock clock() {
        return [this] { return at; };
    }
};

class ServiceConsoleTest : public ::testing::Test {
protected:
    std::vector<Text> command(const Text& text) {
        std::vector<Text> replies;
        m_console.command(text, [&](const Text& content) { replies.push_back(content); });
        return replies;
    }

    ScriptedChannel m_channel;
    TestClock m_time;
    ServiceConsole m_console{m_channel, "10.0.0.9", 26015, kPassword, m_time.clock()};
};

TEST(NextCommandStep, SilenceBringsOneLoginAndOnlyAReadGoesOutAgain) {
    struct Case {
        CommandSoFar soFar;
        CommandStep step;
        const char* why;
    };
    constexpr bool kRead = true;
    constexpr bool kChange = false;
    constexpr std::nullopt_t kNone = std::nullopt;
    // What it is, sendings so far, whether the last was answered, the
    // login made again.
    const Case cases[] = {
        {{kChange, 0, false, kNone}, CommandStep::Send, "every command goes out once"},
        {{kChange, 1, true, kNone}, CommandStep::Done, "an answered kick is done"},
        {{kRead, 1, false, kNone},
         CommandStep::LogInAgain,
         "a dropped login, a lost command and a lost reply all look like silence"},
        {{kChange, 1, false, kNone},
         CommandStep::LogInAgain,
         "a kick that met silence may have met a dropped login: the console logs in again"},
        {{kRead, 1, false, Login::Accepted},
         CommandStep::Send,
         "a dropped login: the listing asked again after the login changes nothing"},
        {{kChange, 1, false, Login::Accepted},
         CommandStep::Unanswered,
         "a lost reply: the kick was carried out, and sent again it could kick whoever holds the "
         "number now"},
        {{kRead, 2, true, Login::Accepted}, CommandStep::Done, "the read sent again was answered"},
        {{kRead, 2, false, Login::Accepted},
         CommandStep::Unanswered,
         "a lost command a second time: never a second login nor a third sending"},
        {{kRead, 1, false, Login::Refused},
         CommandStep::Unanswered,
         "a refused password: nothing more goes out"},
        {{kRead, 1, false, Login::Unreachable},
         CommandStep::Unanswered,
         "the server cannot be reached"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextCommandStep(c.soFar), c.step) << c.why;
    }
}

TEST(IsPureRead, OnlyTheListingAndTheLookup) {
    struct Case {
        Text command;
        bool read;
        const char* why;
    };
    const Case cases[] = {
        {"sv listban", true, "the ban listing"},
        {"sv finger", true, "the address lookup"},
        {" SV Finger ", true, "blanks around and the case do not make another command"},
        {"sv kick 5", false, "a kick"},
        {"sv ban 5", false, "a ban"},
        {"sv unban 1", false, "an unban: the numbers move"},
        {"sv listbans", false, "a word the console does not know may do anything"},
        {"sv finger 3", false, "an argument makes another command"},
        {"sv map mp_dam", false, "a map change"},
        {"", false, "nothing is no read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPureRead(c.command), c.read) << c.why;
    }
}

TEST_F(ServiceConsoleTest, LoginIsAcceptedOnlyBySixtyFiveCharacters) {
    struct Case {
        std::vector<Text> receives;
        Login login;
        const char* why;
    };
    const Case cases[] = {
        {{kAccepted}, Login::Accepted, "the server's acceptance"},
        {{Text(64, 'r')}, Login::Refused, "one character short"},
        {{Text(66, 'r')}, Login::Refused, "one character long"},
        {{}, Login::Unanswered, "silence: the login or its answer was lost"},
        {{Framed("Kicked Ala (id 3)"), kAccepted},
         Login::Accepted,
         "a late reply to an earlier command comes before the acceptance"},
    };
    for (const Case& c : cases) {
        ScriptedChannel channel;
        channel.queueReceives(c.receives);
        ServiceConsole console(channel, "10.0.0.9", 26015, kPassword, m_time.clock());
        EXPECT_EQ(console.logIn(), c.login) << c.why;
        EXPECT_EQ(console.login(), c.login) << c.why;
        EXPECT_EQ(console.loggedIn(), c.login == Login::Accepted) << c.why;
        EXPECT_THAT(channel.sent(),
                    ElementsAre(ScriptedChannel::SentDatagram{"10.0.0.9", 26015, kLogin}))
            << c.why;
    }
}

TEST_F(ServiceConsoleTest, AChannelFailureIsUnreachableAndItsTextHoldsNoPassword) {
    m_channel.failNextSend(SocketFailure(11001));
    EXPECT_EQ(m_console.logIn(), Login::Unreachable);
    EXPECT_EQ(m_console.problem(), SocketFailure(11001).message());
    EXPECT_EQ(m_console.problem().find(kPassword), Text::npos);

    m_channel.queueReceiveFailure(SocketFailure(10054));
    EXPECT_EQ(m_console.logIn(), Login::Unreachable) << "no pause after an unreachable server";
    EXPECT_EQ(m_console.problem(), SocketFailure(10054).message());

    m_channel.queueReceive(kAccepted);
    EXPECT_EQ(m_console.logIn(), Login::Accepted);
    EXPECT_THAT(m_console.problem(), IsEmpty());
}

TEST_F(ServiceConsoleTest, ALoginThatMetSilenceIsTriedAgainAtOnce) {
    EXPECT_EQ(m_console.logIn(), Login::Unanswered);
    m_channel.queueReceive(kAccepted);
    EXPECT_EQ(m_console.logIn(), Login::Accepted) << "no pause after a lost login";
    EXPECT_EQ(m_channel.sent().size(), 2u);
}

// A server that says nothing to a wrong password.
TEST_F(ServiceConsoleTest, LoginsThatMeetOnlySilenceAreARefusalInTheEnd) {
    for (int k = 1; k < ServiceConsole::kSilentLoginsRefused; ++k) {
        EXPECT_EQ(m_console.logIn(), Login::Unanswered) << k;
    }
    EXPECT_EQ(m_console.logIn(), Login::Refused);
    EXPECT_EQ(m_console.logIn(), Login::Refused) << "and the minute's pause";
    EXPECT_EQ(m_channel.sent().size(), std::size_t{ServiceConsole::kSilentLoginsRefused});
}

TEST_F(ServiceConsoleTest, AfterARefusalTheNextLoginWaitsAMinute) {
    m_channel.queueReceive(Framed("Unknown command or bad password."));
    EXPECT_EQ(m_console.logIn(), Login::Refused);
    m_time.at += 59s;
    EXPECT_EQ(m_console.logIn(), Login::Refused);
    EXPECT_THAT(command("sv finger"), IsEmpty());
    EXPECT_FALSE(m_console.lastAnswered());
    EXPECT_EQ(m_channel.sent().size(), 1u) << "nothing went out while refused";

    m_time.at += 1s;
    m_channel.queueReceive(kAccepted);
    EXPECT_EQ(m_console.logIn(), Login::Accepted);
    EXPECT_EQ(m_console.logIn(), Login::Accepted) << "logged in: nothing sent";
    EXPECT_THAT(m_channel.sentTexts(), ElementsAre(kLogin, kLogin));
}

// The console as its caller meets it: each case starts logged out, so the
// first datagram is the login.
TEST_F(ServiceConsoleTest, ACommandMeetingSilenceLogsInOnceAndOnlyAReadIsSentAgain) {
    const Text listing = Framed("1: 10.0.0.7");
    struct Case {
        Text command;
        std::vector<Text> receives;  // after each datagram, then silence
        std::vector<Text> sent;
        std::vector<Text> handed;
        bool answered;
        Login login;
        const char* why;
    };
    const Case cases[] = {
        {"sv listban",
         {kAccepted, listing, Framed("2: 10.0.0.8")},
         {kLogin, "/sv listban"},
         {"1: 10.0.0.7", "2: 10.0.0.8"},
         true,
         Login::Accepted,
         "answered at once"},
        {"sv listban",
         {kAccepted, "", kAccepted, listing},
         {kLogin, "/sv listban", kLogin, "/sv listban"},
         {"1: 10.0.0.7"},
         true,
         Login::Accepted,
         "a dropped login: one login more and the read once more"},
        {"sv kick 5",
         {kAccepted, "", Framed("Kicked Ala (id 5)"), kAccepted},
         {kLogin, "/sv kick 5", kLogin},
         {},
         false,
         Login::Accepted,
         "a lost reply: logged in again, the kick left to the caller; the late reply is no "
         "refusal"},
        {"sv finger",
         {kAccepted, "", kAccepted, ""},
         {kLogin, "/sv finger", kLogin, "/sv finger"},
         {},
         false,
         Login::Accepted,
         "lost twice: no third sending, no second login"},
        {"sv finger",
         {kAccepted, "", Framed("bad password")},
         {kLogin, "/sv finger", kLogin},
         {},
         false,
         Login::Refused,
         "the password was changed meanwhile"},
        {"sv finger",
         {Framed("bad password")},
         {kLogin},
         {},
         false,
         Login::Refused,
         "not logged in: the command does not go out"},
    };
    for (const Case& c : cases) {
        ScriptedChannel channel;
        channel.queueReceives(c.receives);
        ServiceConsole console(channel, "10.0.0.9", 26015, kPassword, m_time.clock());
        std::vector<Text> handed;
        console.command(c.command, [&](const Text& content) { handed.push_back(content); });
        EXPECT_THAT(channel.sentTexts(), ElementsAreArray(c.sent)) << c.why;
        EXPECT_THAT(handed, ElementsAreArray(c.handed)) << c.why;
        EXPECT_EQ(console.lastAnswered(), c.answered) << c.why;
        EXPECT_EQ(console.login(), c.login) << c.why;
        EXPECT_EQ(console.recentRelogins(), c.sent.size() > 2 ? 1 : 0) << c.why;
    }
}

TEST_F(ServiceConsoleTest, RecentReloginsCountTheLastHour) {
    m_channel.queueReceive(kAccepted);
    for (int k = 0; k < 3; ++k) {
        m_channel.queueReceives({"", kAccepted});  // silence, then the login again
        command("sv kick 1");
        m_time.at += 25min;
    }
    // The re-logins were at 0, 25 and 50 minutes; it is 75 minutes now.
    EXPECT_EQ(m_console.recentRelogins(), 2);
    m_time.at += 1h;
    EXPECT_EQ(m_console.recentRelogins(), 0);
    EXPECT_TRUE(m_console.loggedIn());
}

TEST_F(ServiceConsoleTest, TheStatusIsAskedOnceMoreWhenSilentAndNeedsNoLogin) {
    const Text reply = "\\hostname\\Serwer\\final\\";
    struct Case {
        std::vector<Text> receives;
        Text status;
        std::size_t asked;
        const char* why;
    };
    const Case cases[] = {
        {{reply}, reply, 1, "answered"},
        {{"", reply}, reply, 2, "a lost reply is asked for again"},
        {{"", ""}, "", 2, "never a third time"},
    };
    for (const Case& c : cases) {
        ScriptedChannel channel;
        channel.queueReceives(c.receives);
        ServiceConsole console(channel, "10.0.0.9", 26015, kPassword, m_time.clock());
        EXPECT_EQ(console.status(), c.status) << c.why;
        EXPECT_EQ(channel.sentTexts(), std::vector<Text>(c.asked, "\\status\\")) << c.why;
        EXPECT_EQ(console.login(), Login::NotTried) << c.why;
    }
}

TEST_F(ServiceConsoleTest, DrainReadsUntilSilenceAndSendsNothing) {
    m_channel.queueReceives({Framed("late"), Framed("later"), "", Framed("next")});
    m_console.drain();
    EXPECT_THAT(m_channel.sent(), IsEmpty());
    EXPECT_EQ(m_channel.pendingReceives(), 1u);
    EXPECT_EQ(m_channel.host(), "10.0.0.9");
    EXPECT_EQ(m_channel.port(), 26015);
}

}  // namespace
