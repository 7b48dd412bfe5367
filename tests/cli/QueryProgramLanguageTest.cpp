// zorbalin-query prints its information lines in the language of the
// system, as the window shows them: the environment decides, as it does for
// any program started from a terminal or a script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/ProgramRun.h"
#include "standin/StandinServer.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs zorbalin-query under different language settings and looks at which language its lines come
// out in. A case carries the variables for the child process, which ProgramRun lays over the
// test's own environment, and the lines expected from them. Locale() builds those variables so
// that a setting of the machine running the tests cannot leak in.
struct LanguageCase {
    const char* why;
    std::vector<std::pair<QString, QString>> environment;
    const char* firstLine;
    const char* dedicatedLine;
    const char* titleRow;
};

// An empty value counts as unset, so each case clears what it does not set.
std::vector<std::pair<QString, QString>> Locale(const char* language, const char* lcAll,
                                                const char* lang) {
    // LC_MESSAGES is cleared in each case, since a value inherited from the machine could
    // otherwise choose the language.
    return {{QStringLiteral("LANGUAGE"), QString::fromUtf8(language)},
            {QStringLiteral("LC_ALL"), QString::fromUtf8(lcAll)},
            {QStringLiteral("LC_MESSAGES"), QString()},
            {QStringLiteral("LANG"), QString::fromUtf8(lang)}};
}

TEST(QueryProgramLanguage, TheSystemsLanguageChoosesTheLinesLanguage) {
    // LANGUAGE wins over the locale in both directions. A language without texts gives English,
    // while no language at all, or C, gives Polish. The title row starts alike in both, so the
    // other two lines are what tell the languages apart.
    const LanguageCase cases[] = {
        {"LANGUAGE=en chooses English over a Polish locale", Locale("en", "", "pl_PL.UTF-8"),
         "Server info:", "Dedicated server: Yes", "ID  Nick"},
        {"an English locale", Locale("", "", "en_GB.UTF-8"),
         "Server info:", "Dedicated server: Yes", "ID  Nick"},
        {"a language we have no texts in gets English", Locale("", "de_DE.UTF-8", ""),
         "Server info:", "Dedicated server: Yes", "ID  Nick"},
        {"LANGUAGE=pl chooses Polish over an English locale", Locale("pl", "", "en_US.UTF-8"),
         "Info o serwerze:", "Serwer dedykowany: TAK", "ID  Nick"},
        {"no language set: the program's own Polish", Locale("", "", ""),
         "Info o serwerze:", "Serwer dedykowany: TAK", "ID  Nick"},
        {"the C locale is no language either", Locale("", "C", ""),
         "Info o serwerze:", "Serwer dedykowany: TAK", "ID  Nick"},
    };
    standin::StandinServer server;
    server.start();
    for (const LanguageCase& c : cases) {
        ProgramRun query(ZB_QUERY_EXECUTABLE, {LoopbackServer(server.port())}, c.environment);
        // Fatal, as a failed query leaves no lines to judge.
        ASSERT_EQ(query.exitStatus(), 0) << c.why << '\n' << query.err();
        const std::vector<std::string> lines = query.outLines();
        ASSERT_FALSE(lines.empty()) << c.why;
        // Only this line has a fixed place; the two below may stand anywhere.
        EXPECT_EQ(lines[0], c.firstLine) << c.why;
        EXPECT_THAT(lines, Contains(std::string(c.dedicatedLine))) << c.why;
        EXPECT_THAT(lines, Contains(StartsWith(c.titleRow))) << c.why;
    }
}

TEST(QueryProgramLanguage, EnglishLinesNameEverySettingAndBothTeams) {
    standin::StandinServer server;
    server.start();
    // LANGUAGE alone is set here, with the other variables empty, and has to be enough.
    ProgramRun query(ZB_QUERY_EXECUTABLE, {LoopbackServer(server.port())}, Locale("en", "", ""));
    ASSERT_EQ(query.exitStatus(), 0) << query.err();
    const std::vector<std::string> lines = query.outLines();
    for (const char* start :
         {"Name: ", "Port: ", "Map: ", "Game type: ", "Players: ", "Time left: ",
          "Auto team balance: ", "Dedicated server: ", "Password protected: ", "IGI - rounds won: ",
          "Consp - rounds won: "}) {
        EXPECT_THAT(lines, Contains(StartsWith(start))) << query.out();
    }
    // AllOf applies to a single line, so the four titles must stand in one row. The double spaces
    // tell a column title from the same word elsewhere.
    EXPECT_THAT(lines, Contains(AllOf(StartsWith("ID  Nick"), HasSubstr("  Kills  "),
                                      HasSubstr("  Deaths  "), HasSubstr("  Team"))))
        << query.out();
}

}  // namespace
