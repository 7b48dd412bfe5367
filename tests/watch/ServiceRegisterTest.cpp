// The register zorbalin-watch keeps: which file, and each poll of each
// listed server in it.
#include <gtest/gtest.h>

#include "support/WorkingFolder.h"
#include "watch/ServiceRegister.h"

namespace {

TEST(ServiceRegister, TheConfiguredFileElseTheStateFolderElseTheWindowsOwn) {
    struct Case {
        std::string configured;
        const char* stateDirectory;
        std::filesystem::path file;
        const char* why;
    };
    const Case cases[] = {
        {"/srv/reg.sqlite", "/var/lib/zorbalin-watch", "/srv/reg.sqlite",
         "the configuration's key first"},
        {"", "/var/lib/zorbalin-watch", "/var/lib/zorbalin-watch/register.sqlite",
         "the system service keeps its own in its state folder"},
        {"", "/var/lib/a:/var/lib/b", "/var/lib/a/register.sqlite", "the first of several"},
        {"", nullptr, reg::DefaultRegisterFile(), "a user's watcher shares the window's"},
        {"", "", reg::DefaultRegisterFile(), "an empty state folder is none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegisterFileFor({.file = c.configured}, c.stateDirectory), c.file) << c.why;
    }
}

QueryResult Answer(const std::vector<std::pair<const char*, const char*>>& players) {
    QueryResult result;
    result.reply = "\\hostname\\X\\final\\";
    std::size_t slot = 0;
    for (const auto& [id, nick] : players) {
        result.players[slot++] = {
            .id = id, .nick = nick, .kills = "0", .deaths = "0", .ping = "50", .team = "IGI"};
    }
    result.listed = static_cast<int>(players.size());
    return result;
}

QueryResult Silence() {
    QueryResult result;
    result.outcome = {QueryFailure::NoAnswer, "no answer within 700 ms"};
    return result;
}

TEST(ServiceRegister, EachAnsweredPollIsASessionAndEveryPollGoesToTheJournal) {
    WorkingFolder folder;
    reg::PlayerRegister playerRegister(std::filesystem::path("register.sqlite"));
    const std::vector<ServerAddress> servers = {
        {.host = "10.0.0.7", .port = 26001, .name = "Alfa"},
        {.host = "10.0.0.8", .port = 26001, .name = {}},
    };
    std::vector<std::pair<std::size_t, Text>> journal;
    PollRecords records(playerRegister, servers,
                        [&](std::size_t server, reg::WallTime, const Text& reply) {
                            journal.emplace_back(server, reply);
                        });
    const reg::WallTime start = reg::WallClock::now();
    records.polled(0, Answer({{"1", "Zorba"}}), start);
    records.polled(0, Silence(), start + std::chrono::seconds(10));
    records.polled(0, Answer({{"1", "Zorba"}}), start + std::chrono::seconds(20));

    const std::vector<reg::SessionRecord> sessions = playerRegister.sessions("Zorba");
    ASSERT_EQ(sessions.size(), 1u) << "one silent poll does not end a session";
    EXPECT_EQ(sessions[0].server.host, "10.0.0.7");
    EXPECT_EQ(sessions[0].server.name, "Alfa");
    ASSERT_EQ(journal.size(), 3u) << "a silence is journalled too, for a replay";
    EXPECT_EQ(journal[0].first, 0u);
    EXPECT_EQ(journal[0].second, "\\hostname\\X\\final\\");
    EXPECT_EQ(journal[1].second, "") << "the journal's form of an unanswered poll";
    EXPECT_EQ(journal[2].second, journal[0].second);
    EXPECT_EQ(RegisterServerOf(servers[1]).name, "10.0.0.8:26001")
        << "a server the list gives no name is named by its address";
}

}  // namespace
