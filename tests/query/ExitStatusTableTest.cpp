// The exit statuses are told in six places besides the --help built from the
// table: the four manual pages and docs/CLI.md's table (of the two
// command-line programs). Each must list exactly the statuses the table gives
// its program; and each failure of an exchange ends the programs with the
// status scripts rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "query/ExitStatus.h"
#include "query/QueryOutcome.h"

namespace {

std::string Source(const std::string& path) {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<int> TableStatuses(Program program) {
    std::set<int> statuses;
    for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
        if (*MeaningFor(entry, program) != '\0') {
            statuses.insert(entry.status);
        }
    }
    return statuses;
}

// The ".B <n>" items of the manual page's EXIT STATUS section.
std::set<int> ManualStatuses(const std::string& page) {
    const std::string text = Source(page);
    const auto start = text.find(".SH EXIT STATUS");
    const auto end = text.find(".SH ", start + 1);
    const std::string section = text.substr(start, end - start);
    std::set<int> statuses;
    const std::regex item(R"(\n\.B (\d+)\n)");
    for (std::sregex_iterator it(section.begin(), section.end(), item), none; it != none; ++it) {
        statuses.insert(std::stoi((*it)[1]));
    }
    return statuses;
}

// The rows of docs/CLI.md's exit status table whose column for the program
// is not empty.
std::set<int> DocumentStatuses(Program program) {
    const std::string text = Source("docs/CLI.md");
    const auto start = text.find("## Exit statuses");
    const auto end = text.find("\n\n", text.find("| --- |", start));
    const std::string table = text.substr(start, end - start);
    std::set<int> statuses;
    const std::regex row(R"(\n\| (\d+) \|([^|]*)\|([^|]*)\|)");
    for (std::sregex_iterator it(table.begin(), table.end(), row), none; it != none; ++it) {
        const std::string meaning = (*it)[program == Program::Query ? 2 : 3];
        if (meaning.find_first_not_of(' ') != std::string::npos) {
            statuses.insert(std::stoi((*it)[1]));
        }
    }
    return statuses;
}

TEST(ExitStatusTable, ManualPagesAndCliDocumentListTheTablesStatuses) {
    struct Case {
        Program program;
        const char* page;
    };
    const Case cases[] = {
        {Program::Query, "packaging/linux/zorbalin-query.1.in"},
        {Program::Rcon, "packaging/linux/zorbalin-rcon.1.in"},
        {Program::Exporter, "packaging/exporter/zorbalin-exporter.1.in"},
        {Program::Watch, "packaging/watch/zorbalin-watch.1.in"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(TableStatuses(c.program).empty());
        EXPECT_EQ(ManualStatuses(c.page), TableStatuses(c.program)) << c.page;
        if (c.program == Program::Query || c.program == Program::Rcon) {
            EXPECT_EQ(DocumentStatuses(c.program), TableStatuses(c.program)) << "docs/CLI.md";
        }
    }
}

TEST(ExitStatusTable, HelpListsEveryStatusOfItsProgramOnceWithinTheWidth) {
    for (const Program program :
         {Program::Query, Program::Rcon, Program::Exporter, Program::Watch}) {
        const std::string help = cp1250::ToUtf8(ExitStatusHelp(program, "Exit status:"));
        std::set<int> listed;
        const std::regex item(R"(\n  (\d+) +\S)");
        for (std::sregex_iterator it(help.begin(), help.end(), item), none; it != none; ++it) {
            EXPECT_TRUE(listed.insert(std::stoi((*it)[1])).second) << help;
        }
        EXPECT_EQ(listed, TableStatuses(program)) << help;
        for (std::size_t at = 0, next; at < help.size(); at = next + 1) {
            next = help.find('\n', at);
            EXPECT_LE(next - at, 79u) << help.substr(at, next - at);
        }
    }
}

// A watchdog restarts a server whose port is closed (2) and leaves silence
// (1) alone; what the user must fix is a usage error (64).
TEST(ExitStatusTable, EachFailureEndsBothProgramsWithTheStatusScriptsRelyOn) {
    struct Case {
        QueryFailure failure;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {QueryFailure::NoAnswer, 1, "silence, or a name not resolved in time: maybe only slow"},
        {QueryFailure::PortUnreachable, 2, "the server process is gone"},
        {QueryFailure::BadReply, 4, "something answers, but not as a game server"},
        {QueryFailure::BadAddress, 64, "no such host: the user's to fix"},
        {QueryFailure::TooLong, 64, "a command too long for a datagram: the user's to fix"},
        {QueryFailure::Network, 5, "any other failure of the network"},
    };
    ASSERT_EQ(std::size(cases), std::size(kQueryFailures)) << "a case for every failure";
    for (const Case& c : cases) {
        const int status = ExitStatusOf(QueryOutcome{c.failure, "what went wrong"});
        EXPECT_EQ(status, c.status) << c.why;
        EXPECT_TRUE(TableStatuses(Program::Query).count(status)) << "listed by --help: " << c.why;
        EXPECT_TRUE(TableStatuses(Program::Rcon).count(status)) << "listed by --help: " << c.why;
    }
    EXPECT_EQ(ExitStatusOf(QueryOutcome{}), 0) << "an answer";
}

}  // namespace
