// zorbalin-watch as a process, watching a stand-in on 127.0.0.1 and telling a
// local endpoint in Discord's role and one in ntfy's: the card is posted
// once, a closed port gives one "down" alert and a red card edited in place,
// the reopened port one "back". No secret reaches its log or its state file.
// It waits on real polls (six unanswered, 3 s apart, make "down").
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"
#include "support/WorkingFolder.h"
#include "watch/FakeEndpoint.h"

namespace {

using namespace std::chrono_literals;

const std::string kToken = "Wh00k-T0ken_s3cr3t";

std::size_t Count(const std::vector<FakeEndpoint::Request>& requests, const std::string& method,
                  const std::string& piece) {
    std::size_t count = 0;
    for (const FakeEndpoint::Request& request : requests) {
        count += request.method == method &&
                         (request.path + " " + request.body).find(piece) != std::string::npos
                     ? 1
                     : 0;
    }
    return count;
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

TEST(WatchSending, DownAndBackAreToldOnceAndTheCardIsEditedInPlace) {
    WorkingFolder folder;
    standin::StandinServer server;
    server.setRecordLimit(16);
    server.start();
    FakeEndpoint discord;
    FakeEndpoint ntfy;
    WorkingFolder::write("config.cfg",
                         "Alpha\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\n");
    WorkingFolder::write("watch.conf",
                         "[servers]\nlist = config.cfg\ninterval = 3\n"
                         "[discord]\nwebhook = " +
                             discord.url("/api/webhooks/1/" + kToken) + "\n[ntfy]\ntopic = " +
                             ntfy.url("/igi2") + "\ntoken = tk_" + kToken + "\n");
    std::filesystem::permissions(
        "watch.conf", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    QProcess watch;
    watch.start(QStringLiteral(ZB_WATCH_EXECUTABLE),
                {QStringLiteral("--config"), Utf8(folder.path() + "/watch.conf")});
    ASSERT_TRUE(watch.waitForStarted());

    ASSERT_TRUE(Within(10s, [&] { return discord.requests().size() >= 1; }));
    EXPECT_EQ(Count(discord.requests(), "POST", "?wait=true"), 1u);
    EXPECT_EQ(Count(discord.requests(), "POST", std::to_string(0x2ecc71)), 1u) << "a green card";

    server.stop();
    ASSERT_TRUE(Within(40s, [&] {
        return Count(discord.requests(), "PATCH", std::to_string(0xe74c3c)) >= 1;
    })) << "a red card";
    server.start();
    ASSERT_TRUE(Within(20s, [&] { return Count(ntfy.requests(), "POST", "znów") >= 1; }));
    ASSERT_TRUE(Within(10s, [&] {
        return Count(discord.requests(), "PATCH", "Serwer odpowiada") >= 1;
    })) << "green again, at once";
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(10000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0) << "a stop asked for is no failure";

    const std::vector<FakeEndpoint::Request> requests = discord.requests();
    EXPECT_EQ(Count(requests, "POST", "?wait=true"), 1u) << "never posted again while it exists";
    EXPECT_EQ(Count(requests, "POST", "przestał odpowiadać."), 1u) << "one down alert";
    EXPECT_EQ(Count(requests, "POST", "znów odpowiada."), 1u) << "one back alert";
    for (const FakeEndpoint::Request& request : requests) {
        if (request.method == "PATCH") {
            EXPECT_EQ(request.path, "/api/webhooks/1/" + kToken + "/messages/55");
        }
    }
    EXPECT_EQ(Count(ntfy.requests(), "POST", "przestał odpowiadać."), 1u);

    const std::string log = watch.readAllStandardError().toStdString();
    EXPECT_NE(log.find("msg=down server=Alpha"), std::string::npos) << log;
    EXPECT_NE(log.find("msg=stopping waiting=0"), std::string::npos) << log;
    EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    const std::string cards = WorkingFolder::read("watch.conf.cards");
    EXPECT_EQ(cards, "127.0.0.1:" + std::to_string(server.port()) + "\t55\n");
}

}  // namespace
