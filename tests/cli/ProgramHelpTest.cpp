// The help and version of both programs, as a user first meets them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Version.h"
#include "cli/ProgramRun.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs each program with its help and version options and checks the words a user relies on, along
// with the exit status. A case names the program, the name it goes by and fragments its help must
// contain. Fragments are matched anywhere in the text, so wording and layout around them may
// change, while the version line is compared whole.
struct HelpCase {
    const char* program;
    const char* name;
    std::vector<const char*> mentions;
};

TEST(ProgramHelp, HelpListsTheOptionsAndExitStatusesAndVersionTheProjectsVersion) {
    const std::vector<HelpCase> cases = {
        {ZB_QUERY_EXECUTABLE,
         "zorbalin-query",
         {"HOST[:PORT]...", "--json", "--list <FILE>", "--timeout <MS>", "--retries <N>",
          "Exit status", "  2   port unreachable", "  64  bad usage"}},
        {ZB_RCON_EXECUTABLE,
         "zorbalin-rcon",
         {"HOST[:PORT] [COMMAND...]", "--password-file <FILE>", "ZORBALIN_RCON_PASSWORD",
          "--timeout <MS>", "Exit status", "  3   login refused", "  64  bad usage"}},
    };
    for (const HelpCase& c : cases) {
        for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            ProgramRun help(c.program, {option});
            const std::string shown = std::string(c.name) + " " + option.toStdString();
            EXPECT_EQ(help.exitStatus(), 0) << shown;
            EXPECT_EQ(help.err(), "") << shown;
            EXPECT_THAT(help.out(), HasSubstr("Usage: ")) << shown;
            for (const char* mention : c.mentions) {
                EXPECT_THAT(help.out(), HasSubstr(mention)) << shown;
            }
            // Our own words for help and version; Qt's would promise a
            // --help-all for Qt options that these programs do not take.
            EXPECT_THAT(help.out(), HasSubstr("-h, --help")) << shown;
            EXPECT_THAT(help.out(), HasSubstr("Show this help and exit.")) << shown;
            EXPECT_THAT(help.out(), HasSubstr("Show the version and exit.")) << shown;
            EXPECT_THAT(help.out(), Not(HasSubstr("help-all"))) << shown;
            EXPECT_THAT(help.out(), Not(HasSubstr("Displays"))) << shown;
        }
        ProgramRun helpAll(c.program, {QStringLiteral("--help-all")});
        EXPECT_EQ(helpAll.exitStatus(), 64) << c.name << " --help-all is no option of ours";

        ProgramRun version(c.program, {QStringLiteral("--version")});
        EXPECT_EQ(version.exitStatus(), 0) << c.name;
        EXPECT_EQ(version.out(), std::string(c.name) + " " + kVersion + "\n");
    }
}

}  // namespace
