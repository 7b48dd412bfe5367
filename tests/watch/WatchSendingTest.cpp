// zorbalin-watch as a process, watching two stand-ins on 127.0.0.1 and
// telling local HTTPS endpoints (a CA made for the test, trusted with
// --ca-file) in Discord's role and in ntfy's. Each server's card is posted
// once and edited in place; a closed port gives one "down" alert and a red
// card, the reopened port one "back"; a watch-listed nick gives one notice;
// a 429 is waited out; a deleted card is posted anew; a receiver that hangs
// delays nothing sent elsewhere. No secret reaches its log, its state file
// or a message. It waits on real polls (six unanswered, 3 s apart, make
// "down").
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"
#include "watch/TestCa.h"
#include "webhookstandin/FakeEndpoint.h"

namespace {

using namespace std::chrono_literals;

const std::string kToken = "Wh00k-T0ken_s3cr3t";
const std::string kRed = std::to_string(0xe74c3c);
const std::string kGreen = std::to_string(0x2ecc71);

bool Has(const FakeEndpoint::Request& request, const std::string& method,
         const std::vector<std::string>& pieces) {
    if (request.method != method) {
        return false;
    }
    const std::string text = request.path + " " + request.body;
    for (const std::string& piece : pieces) {
        if (text.find(piece) == std::string::npos) {
            return false;
        }
    }
    return true;
}

std::vector<FakeEndpoint::Request> Matching(const std::vector<FakeEndpoint::Request>& requests,
                                            const std::string& method,
                                            const std::vector<std::string>& pieces) {
    std::vector<FakeEndpoint::Request> found;
    for (const FakeEndpoint::Request& request : requests) {
        if (Has(request, method, pieces)) {
            found.push_back(request);
        }
    }
    return found;
}

std::size_t Count(const FakeEndpoint& endpoint, const std::string& method,
                  const std::vector<std::string>& pieces) {
    return Matching(endpoint.requests(), method, pieces).size();
}

bool Within(std::chrono::seconds bound, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string ListEntry(const char* name, const standin::StandinServer& server) {
    return std::string(name) + "\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n";
}

TEST(WatchSending, TwoServersOverHttpsAreToldOnceEachAndTheirCardsKeptInPlace) {
    WorkingFolder folder;
    const FakeEndpoint::Tls tls = MakeTestCa();
    standin::StandinServer alpha;
    standin::StandinServer beta;
    for (standin::StandinServer* server : {&alpha, &beta}) {
        server->setRecordLimit(16);
        server->start();
    }

    // Discord as the test scripts it: Alpha's card is message 55 and, once
    // deleted, 57; Beta's is 56. The first watch-list notice meets a 429.
    std::atomic<bool> alphaCardDeleted{false};
    std::atomic<int> alphaPosts{0};
    std::atomic<bool> limited{false};
    FakeEndpoint discord(
        [&](const FakeEndpoint::Request& request, int) -> FakeEndpoint::Answer {
            if (Has(request, "POST", {"wait=true"})) {
                const bool isAlpha = request.body.find("Alpha") != std::string::npos;
                const int id = !isAlpha ? 56 : alphaPosts++ == 0 ? 55 : 57;
                return {200,
                        R"({"type":0,"author":{"id":"1"},"id":")" + std::to_string(id) + R"("})"};
            }
            if (Has(request, "POST", {"Kowal"}) && !limited.exchange(true)) {
                return {429, R"({"message":"You are being rate limited.","retry_after":1.0,)"
                             R"("global":false})"};
            }
            if (alphaCardDeleted && Has(request, "PATCH", {"/messages/55"})) {
                return {404, R"({"message":"Unknown Message","code":10008})"};
            }
            return {204, {}};
        },
        tls);
    // ntfy hangs on the "down" alert until the test has seen Discord's red
    // card: were the endpoints served one after the other, the card would
    // wait for the hung request's timeout (10 s).
    std::atomic<bool> hungUp{false};
    FakeEndpoint ntfy(
        [&](const FakeEndpoint::Request& request, int) -> FakeEndpoint::Answer {
            if (request.body.find("przestał odpowiadać.") != std::string::npos) {
                (void)Within(15s, [&] { return hungUp.load(); });
            }
            return {200, R"({"id":"n1"})"};
        },
        tls);

    WorkingFolder::write("config.cfg", ListEntry("Alpha", alpha) + ListEntry("Beta", beta));
    WorkingFolder::write("watchlist.txt", "# friends\nKowal\n");
    WorkingFolder::write(
        "watch.conf",
        "[servers]\nlist = config.cfg\ninterval = 3\n[register]\nfile = register.sqlite\n"
        "[events]\nwatchlist = watchlist.txt\n"
        "[discord]\nwebhook = " +
            discord.url("/api/webhooks/1/" + kToken) + "\n[ntfy]\ntopic = " + ntfy.url("/igi2") +
            "\ntoken = tk_" + kToken + "\n");
    std::filesystem::permissions(
        "watch.conf", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    QProcess watch;
    watch.start(QStringLiteral(ZB_WATCH_EXECUTABLE),
                {QStringLiteral("--config"), Utf8(folder.path() + "/watch.conf"),
                 QStringLiteral("--ca-file"), Utf8(folder.path() + "/ca.pem")});
    ASSERT_TRUE(watch.waitForStarted());

    ASSERT_TRUE(Within(10s, [&] { return Count(discord, "POST", {"?wait=true"}) >= 2; }))
        << "both cards, over HTTPS with the test's CA";
    EXPECT_EQ(Count(discord, "POST", {"?wait=true", "Alpha", kGreen}), 1u);
    EXPECT_EQ(Count(discord, "POST", {"?wait=true", "Beta", kGreen}), 1u);

    // A watch-listed nick joins Beta: one notice everywhere, Discord's after
    // its retry_after.
    (void)beta.withGame([](standin::GameState& game) { return game.addPlayer(Text("Kowal")); });
    ASSERT_TRUE(Within(15s, [&] { return Count(discord, "POST", {"Kowal"}) >= 2; }))
        << "the notice, and again after the 429";
    const std::vector<FakeEndpoint::Request> notices =
        Matching(discord.requests(), "POST", {"Kowal"});
    EXPECT_GE(notices[1].at - notices[0].at, 1s) << "retry_after waited out";
    EXPECT_TRUE(Within(5s, [&] { return Count(ntfy, "POST", {"Kowal"}) >= 1; }));

    // Alpha's port closes: one "down", its card red in place, while ntfy hangs.
    alpha.stop();
    ASSERT_TRUE(Within(40s, [&] { return Count(ntfy, "POST", {"przestał odpowiadać."}) >= 1; }));
    ASSERT_TRUE(Within(5s, [&] {
        return Count(discord, "PATCH", {"/messages/55", "Alpha", kRed}) >= 1;
    })) << "a red card, edited in place while the other receiver hangs";
    hungUp = true;
    const auto hung = Matching(ntfy.requests(), "POST", {"przestał odpowiadać."}).front().at;
    const auto red = Matching(discord.requests(), "PATCH", {"Alpha", kRed}).front().at;
    EXPECT_LT(red - hung, 5s) << "not held up by the hung receiver";

    // Someone deletes Alpha's card; the reopened port's green card is posted
    // anew as message 57, and one "back" told.
    alphaCardDeleted = true;
    alpha.start();
    ASSERT_TRUE(Within(20s, [&] { return Count(ntfy, "POST", {"znów odpowiada, po "}) >= 1; }));
    ASSERT_TRUE(Within(10s, [&] {
        return Count(discord, "POST", {"?wait=true", "Alpha", kGreen}) >= 2;
    })) << "the deleted card, posted anew, green at once";
    // The endpoint records a request before it answers: the new message's id
    // in the cards' file says the watcher has had the answer too.
    ASSERT_TRUE(Within(10s, [&] {
        return WorkingFolder::read("watch.conf.cards").find("\t57\n") != std::string::npos;
    })) << WorkingFolder::read("watch.conf.cards");
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(10000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0) << "a stop asked for is no failure";

    const std::vector<FakeEndpoint::Request> requests = discord.requests();
    EXPECT_EQ(Matching(requests, "POST", {"?wait=true", "Alpha"}).size(), 2u)
        << "posted again only once deleted";
    EXPECT_EQ(Matching(requests, "POST", {"?wait=true", "Beta"}).size(), 1u);
    for (const FakeEndpoint::Request& request : requests) {
        if (request.method == "PATCH") {
            const std::string messages = "/api/webhooks/1/" + kToken + "/messages/";
            const bool isAlpha = request.body.find("Alpha") != std::string::npos;
            EXPECT_TRUE(isAlpha ? request.path == messages + "55" || request.path == messages + "57"
                                : request.path == messages + "56")
                << "each card edited in its own message: " << request.path;
        }
    }
    EXPECT_EQ(Matching(requests, "POST", {"przestał odpowiadać."}).size(), 1u) << "one down alert";
    EXPECT_EQ(Matching(requests, "POST", {"znów odpowiada, po "}).size(), 1u) << "one back alert";
    EXPECT_EQ(Matching(requests, "POST", {"Kowal"}).size(), 2u) << "one notice, tried twice";
    EXPECT_EQ(Count(ntfy, "POST", {"przestał odpowiadać."}), 1u);
    EXPECT_EQ(Count(ntfy, "POST", {"znów odpowiada, po "}), 1u);
    EXPECT_EQ(Count(ntfy, "POST", {"Kowal"}), 1u);

    const std::string log = watch.readAllStandardError().toStdString();
    EXPECT_NE(log.find("msg=down server=Alpha"), std::string::npos) << log;
    // What may still wait at the stop is an answer on its way back (the
    // alerts were all seen above), so the count is not held to 0 here.
    EXPECT_NE(log.find("msg=stopping waiting="), std::string::npos) << log;
    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    for (const FakeEndpoint* endpoint : {&discord, &ntfy}) {
        for (const FakeEndpoint::Request& request : endpoint->requests()) {
            EXPECT_EQ(request.body.find(kToken), std::string::npos) << request.body;
        }
    }
    // One line a card, in the order of their keys.
    std::string lines[] = {"127.0.0.1:" + std::to_string(alpha.port()) + "\t57\n",
                           "127.0.0.1:" + std::to_string(beta.port()) + "\t56\n"};
    std::sort(std::begin(lines), std::end(lines));
    EXPECT_EQ(WorkingFolder::read("watch.conf.cards"), lines[0] + lines[1]);
}

}  // namespace

namespace {

// A stop that leaves requests unsent says how many: Discord hangs on the
// card's post past the grace the stop gives what waits.
TEST(WatchSending, AStopWithRequestsNotSentSaysHowManyWereDropped) {
    WorkingFolder folder;
    standin::StandinServer alpha;
    alpha.start();
    std::atomic<bool> release{false};
    FakeEndpoint discord([&](const FakeEndpoint::Request&, int) -> FakeEndpoint::Answer {
        (void)Within(30s, [&] { return release.load(); });
        return {204, {}};
    });
    WorkingFolder::write("config.cfg", ListEntry("Alpha", alpha));
    WorkingFolder::write(
        "watch.conf",
        "[servers]\nlist = config.cfg\ninterval = 3\n[register]\nfile = register.sqlite\n"
        "[discord]\nwebhook = " +
            discord.url("/api/webhooks/1/" + kToken) + "\n");
    std::filesystem::permissions(
        "watch.conf", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    QProcess watch;
    watch.start(QStringLiteral(ZB_WATCH_EXECUTABLE),
                {QStringLiteral("--config"), Utf8(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted());
    ASSERT_TRUE(discord.waitFor(1, 10s)) << "the card's post, under way";
    watch.terminate();
    EXPECT_TRUE(watch.waitForFinished(15000));
    release = true;
    const std::string log = watch.readAllStandardError().toStdString();
    EXPECT_NE(log.find("msg=\"stopped with requests not sent, dropped\" alerts=0 cards=1"),
              std::string::npos)
        << log;
}

}  // namespace

namespace {

// --test: one message to each endpoint, and a line for what each answered;
// any endpoint that did not take it makes the exit status 5.
TEST(WatchSending, TestSendsOneMessageToEveryEndpointAndTellsWhatEachAnswered) {
    WorkingFolder folder;
    FakeEndpoint discord;
    FakeEndpoint ntfy;
    std::atomic<int> webhookStatus{204};
    FakeEndpoint webhook([&](const FakeEndpoint::Request&, int) -> FakeEndpoint::Answer {
        return {webhookStatus.load(), {}};
    });
    WorkingFolder::write("servers.txt", "127.0.0.1:26001\n");
    WorkingFolder::write("watch.conf", "[servers]\nlist = servers.txt\n[discord]\nwebhook = " +
                                           discord.url("/api/webhooks/1/" + kToken) +
                                           "\n[ntfy]\ntopic = " + ntfy.url("/igi2") +
                                           "\n[webhook]\nurl = " + webhook.url("/hook") +
                                           "\nsecret = " + kToken + "\n");
    std::filesystem::permissions(
        "watch.conf", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const QStringList arguments = {QStringLiteral("--config"), Utf8(folder.path() + "/watch.conf"),
                                   QStringLiteral("--test")};
    {
        ProgramRun run(ZB_WATCH_EXECUTABLE, arguments);
        EXPECT_EQ(run.exitStatus(), 0) << run.err();
        for (const char* line : {"msg=\"test message taken\" discord=http://127.0.0.1:",
                                 "ntfy=http://127.0.0.1:", "webhook=http://127.0.0.1:"}) {
            EXPECT_NE(run.err().find(line), std::string::npos) << line << "\n" << run.err();
        }
        EXPECT_EQ(run.err().find(kToken), std::string::npos) << run.err();
    }
    ASSERT_EQ(discord.requests().size(), 1u);
    EXPECT_NE(discord.requests()[0].body.find("Wiadomość próbna"), std::string::npos);
    ASSERT_EQ(ntfy.requests().size(), 1u);
    EXPECT_EQ(ntfy.requests()[0].header("Tags"), "igi2,test_tube");
    ASSERT_EQ(webhook.requests().size(), 1u);
    EXPECT_NE(webhook.requests()[0].body.find(R"("event":"test")"), std::string::npos);
    EXPECT_FALSE(webhook.requests()[0].header("X-Zorbalin-Signature").empty());

    webhookStatus = 403;
    ProgramRun refused(ZB_WATCH_EXECUTABLE, arguments);
    EXPECT_EQ(refused.exitStatus(), 5) << refused.err();
    EXPECT_NE(refused.err().find("level=error msg=\"test message not taken\" webhook="),
              std::string::npos)
        << refused.err();
    EXPECT_NE(refused.err().find("status=403"), std::string::npos) << refused.err();
}

}  // namespace

namespace {

// webhook-standin, as docs/WATCH.md has a user try the watcher with it:
// plain HTTP without a certificate, and with --headers each request's
// headers under its line.
TEST(WebhookStandin, PrintsEachRequestAndWithHeadersItsHeaders) {
    QProcess standin;
    standin.start(QStringLiteral(ZB_WEBHOOK_STANDIN_EXECUTABLE), {QStringLiteral("--headers")});
    ASSERT_TRUE(standin.waitForStarted());
    ASSERT_TRUE(standin.waitForReadyRead(10000));
    const std::string first = standin.readLine().toStdString();
    const std::string prefix = "* listening on 127.0.0.1:";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    httplib::Client client("127.0.0.1", std::stoi(first.substr(prefix.size())));
    const httplib::Result answer =
        client.Post("/igi2", {{"Title", "Serwer pusty"}}, "a\nb", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 204);
    std::string printed;
    ASSERT_TRUE(Within(10s, [&] {
        standin.waitForReadyRead(100);
        printed += standin.readAll().toStdString();
        return printed.find("  Title: Serwer pusty\n") != std::string::npos;
    })) << printed;
    EXPECT_EQ(printed.rfind("POST /igi2 3 a\\x0ab\n", 0), 0u) << printed;
    EXPECT_EQ(printed.find("REMOTE_ADDR"), std::string::npos) << printed;
    standin.terminate();
    EXPECT_TRUE(standin.waitForFinished(10000));
}

}  // namespace
