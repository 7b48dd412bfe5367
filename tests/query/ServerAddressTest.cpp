// Naming servers on the command line and by the window's server list.
#include "query/ServerAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ArgumentCase {
    Text argument;
    Text host;  // empty: refused
    std::int32_t port = 0;
};

TEST(ParseServerArgument, TakesHostAndPortWithTheGamesPortWhenNoneIsGiven) {
    const std::vector<ArgumentCase> cases = {
        {"igi2.example.net", "igi2.example.net", 26001},
        {"127.0.0.1:30000", "127.0.0.1", 30000},
        {"localhost:1", "localhost", 1},
        {"localhost:65535", "localhost", 65535},
        // The port is read as the window reads the server list's ports.
        {"198.51.100.24:$7530", "198.51.100.24", 30000},
        // The last colon splits, so a host with a colon is kept whole for
        // the channel to judge.
        {"a:b:26002", "a:b", 26002},
        {"", ""},
        {":26001", ""},
        {"host:", ""},
        {"host:0", ""},
        {"host:65536", ""},
        {"host:-1", ""},
        {"host:port", ""},
        {"host:26001x", ""},
    };
    for (const ArgumentCase& c : cases) {
        Text problem;
        const auto server = ParseServerArgument(c.argument, problem);
        ASSERT_EQ(server.has_value(), !c.host.empty()) << c.argument << ": " << problem;
        if (server) {
            EXPECT_EQ(server->host, c.host) << c.argument;
            EXPECT_EQ(server->port, c.port) << c.argument;
            EXPECT_EQ(server->name, "") << c.argument;
        } else {
            EXPECT_FALSE(problem.empty()) << c.argument;
        }
    }
}

TEST(ServersOfList, TakesTheEntriesInTheirOrderWithTheirNames) {
    WorkingFolder folder;
    // The trailing blank lines make a last entry of three empty lines.
    WorkingFolder::write("config.cfg", PL("Stand-in\r\n127.0.0.1\r\n26001\r\n"
                                          "Drugi – Łódź\r\nigi2.example.org\r\n30000\r\n"
                                          "\r\n\r\n\r\n")
                                           .bytes());
    const std::vector<ServerAddress> servers = ServersOfList("config.cfg");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].name, "Stand-in");
    EXPECT_EQ(Describe(servers[0]), "127.0.0.1:26001");
    EXPECT_EQ(servers[1].name, PL("Drugi – Łódź"));
    EXPECT_EQ(Describe(servers[1]), "igi2.example.org:30000");
}

TEST(ServersOfList, AnEntryThatNamesNoServerOrAFileThatCannotBeReadFails) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "Good\r\n127.0.0.1\r\n26001\r\nBad\r\n127.0.0.1\r\nx\r\n");
    try {
        ServersOfList("config.cfg");
        ADD_FAILURE() << "an entry whose port is no number was accepted";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.message().bytes(),
                    HasSubstr("entry 2: the port is not a number from 1 to 65535"));
        EXPECT_THAT(failure.message().bytes(), Not(HasSubstr("Bad")))
            << "no text of the file is quoted: it may be any file, one of secrets too";
    }
    EXPECT_THROW(ServersOfList("missing.cfg"), Failure);
}

}  // namespace
