// The exit statuses are told in four places besides the --help built from the
// table: both manual pages and the README's table. Each must list exactly the
// statuses the table gives its program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "query/ExitStatus.h"

namespace {

std::string Source(const std::string& path) {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<int> TableStatuses(Program program) {
    std::set<int> statuses;
    for (const ExitStatusMeaning& entry : kExitStatusMeanings) {
        if (*(program == Program::Query ? entry.query : entry.rcon) != '\0') {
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

// The rows of the README's exit status table whose column for the program is
// not empty.
std::set<int> ReadmeStatuses(Program program) {
    const std::string text = Source("README.md");
    const auto start = text.find("### Exit statuses");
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

TEST(ExitStatusTable, ManualPagesAndReadmeListTheTablesStatuses) {
    struct Case {
        Program program;
        const char* page;
    };
    const Case cases[] = {
        {Program::Query, "packaging/linux/zorbalin-query.1.in"},
        {Program::Rcon, "packaging/linux/zorbalin-rcon.1.in"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(TableStatuses(c.program).empty());
        EXPECT_EQ(ManualStatuses(c.page), TableStatuses(c.program)) << c.page;
        EXPECT_EQ(ReadmeStatuses(c.program), TableStatuses(c.program)) << c.page;
    }
}

TEST(ExitStatusTable, HelpListsEveryStatusOfItsProgramOnceWithinTheWidth) {
    for (const Program program : {Program::Query, Program::Rcon}) {
        const std::string help = ExitStatusHelp(program, "Exit status:");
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

}  // namespace
