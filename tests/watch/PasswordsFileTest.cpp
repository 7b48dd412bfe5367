// The passwords file: the forms an owner writes, each refusal with its line,
// and no password (nor a line's text after its second colon) in a problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "watch/PasswordsFile.h"

namespace {

// Runs ParsePasswords on small files given as strings, with this list as the servers known. A
// password read names its server by index here, so the order of the list is part of the expected
// results: 0 is Alfa, 2 is Gamma. Alfa and Gamma share a host and differ by port, so a host alone
// cannot settle a match. In these tests a reading has either passwords or problems, never both.
const std::vector<ServerAddress> kServers = {
    {.host = "10.0.0.7", .port = 26001, .name = "Alfa"},
    {.host = "igi.example.net", .port = 26002, .name = "Beta"},
    {.host = "10.0.0.7", .port = 26005, .name = "Gamma"},
};

// Shows all problems in a failure message, one a line, where a bare count would not tell what was
// refused.
std::string Joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& problem : problems) {
        all += problem + "\n";
    }
    return all;
}

TEST(PasswordsFile, TheFormsAnOwnerWritesGiveEachServerItsPassword) {
    struct Taken {
        std::size_t server;
        Text password;
    };
    struct Case {
        std::string content;
        std::vector<Taken> taken;
        const char* why;
    };
    // A comment is a line that starts with #; further on, the sign belongs to the password, as do
    // blanks at either end. Blanks around host and port are dropped. The literal "Ha\xC5\x82" "as"
    // is in two pieces because a hex escape takes in every hex digit that follows: joined, the a
    // would become part of \x82.
    const Case cases[] = {
        {"10.0.0.7:26001:alfa\n", {{0, "alfa"}}, "one line"},
        {"10.0.0.7:26001:a:b::c\n", {{0, "a:b::c"}}, "colons after the second are the password's"},
        {"10.0.0.7:26001: two words # not a comment \n",
         {{0, " two words # not a comment "}},
         "the password is every byte to the line's end"},
        {"\xEF\xBB\xBF# ours\r\n\r\nIGI.Example.NET:26002:beta\r\n10.0.0.7:26005:gamma",
         {{1, "beta"}, {2, "gamma"}},
         "a byte-order mark, comments, blank lines, CR LF, a host's case, no last line end"},
        {"  10.0.0.7 : 26001 :x\n", {{0, "x"}}, "blanks around the host and port"},
        {"10.0.0.7:26001:Ha\xC5\x82"
         "as\n",
         {{0, PL("Hałas")}},
         "UTF-8 becomes the Windows-1250 the server reads"},
        {"# nothing yet\n", {}, "no server administered"},
    };
    for (const Case& c : cases) {
        const PasswordsReading reading = ParsePasswords(c.content, "passwords", kServers);
        ASSERT_TRUE(reading.problems.empty()) << c.why << "\n" << Joined(reading.problems);
        // Must hold before the loop, which indexes reading.passwords by the length of taken.
        ASSERT_EQ(reading.passwords.size(), c.taken.size()) << c.why;
        for (std::size_t i = 0; i < c.taken.size(); ++i) {
            EXPECT_EQ(reading.passwords[i].server, c.taken[i].server) << c.why;
            EXPECT_EQ(reading.passwords[i].password.reveal(), c.taken[i].password) << c.why;
        }
    }
}

// A mistake refuses the whole file: no server is logged in to on a file
// that may be wrong elsewhere too. "s3cr3t" stands where a password may be.
TEST(PasswordsFile, EachMistakeRefusesTheFileNamingItsLineAndNeverThePassword) {
    struct Case {
        std::string content;
        std::string expected;  // the one problem told
        const char* why;
    };
    // Tells where the port should be without quoting what was found there: with the host's port
    // forgotten, that text may be the password itself.
    const std::string kBadPort =
        "passwords:1: the port between the first two colons is not a number from 1 to 65535";
    const Case cases[] = {
        {"s3cr3t\n", "passwords:1: not a HOST:PORT:PASSWORD line",
         "a password alone, its host forgotten"},
        {"10.0.0.7:s3cr3t\n", "passwords:1: not a HOST:PORT:PASSWORD line", "one colon"},
        {":26001:s3cr3t\n", "passwords:1: no host before the first colon", "no host"},
        {"10.0.0.7:s3cr3t:more\n", kBadPort, "a password in the port's place is not quoted"},
        {"10.0.0.7:0:s3cr3t\n", kBadPort, "port 0"},
        {"10.0.0.7:65536:s3cr3t\n", kBadPort, "beyond 65535"},
        {"10.0.0.7:0x6599:s3cr3t\n", kBadPort, "digits only"},
        {"# ours\n10.0.0.8:26001:s3cr3t\n",
         "passwords:2: 10.0.0.8:26001 is not a server of the list",
         "a server the list does not have"},
        {"10.0.0.7:26002:s3cr3t\n", "passwords:1: 10.0.0.7:26002 is not a server of the list",
         "the host of one server, the port of another"},
        {"10.0.0.7:26001:\r\n", "passwords:1: the password of 10.0.0.7:26001 is empty",
         "nothing after the second colon"},
        {"10.0.0.7:26001:s3cr3t\n10.0.0.7:26001:s3cr3t2\n",
         "passwords:2: 10.0.0.7:26001 has a password on line 1 already", "a server twice"},
        {"igi.example.net:26002:s3cr3t\nIGI.EXAMPLE.NET:26002:s3cr3t\n",
         "passwords:2: IGI.EXAMPLE.NET:26002 has a password on line 1 already",
         "twice in another case"},
    };
    for (const Case& c : cases) {
        const PasswordsReading reading = ParsePasswords(c.content, "passwords", kServers);
        EXPECT_TRUE(reading.passwords.empty()) << c.why;
        // Exactly one: a line with a mistake is told once, not again for what follows from it.
        ASSERT_EQ(reading.problems.size(), 1u) << c.why << "\n" << Joined(reading.problems);
        EXPECT_EQ(reading.problems[0], c.expected) << c.why;
        // Looked for on its own, so that a reworded problem still may not carry the password.
        // "s3cr3t2" in the repeated line contains the same text and is covered too.
        EXPECT_EQ(reading.problems[0].find("s3cr3t"), std::string::npos) << c.why;
    }
}

TEST(PasswordsFile, EveryMistakeIsToldAtOnceAndAGoodLineIsNotTakenBesideThem) {
    const PasswordsReading reading =
        ParsePasswords("10.0.0.7:26001:alfa\nnonsense\n10.0.0.9:1:x\n", "passwords", kServers);
    EXPECT_EQ(reading.problems.size(), 2u) << Joined(reading.problems);
    EXPECT_TRUE(reading.passwords.empty());
}

}  // namespace
