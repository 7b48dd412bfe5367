// The stand-in's commands are told in its README and in docs/CLI.md besides
// the "help" and "/help" the program builds from its tables. Each list there
// sits after a marker line naming this test, and must list exactly the
// table's commands: a command taught to the stand-in shows up here until the
// documents have it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "standin/AdminConsole.h"
#include "standin/Console.h"

namespace standin {
namespace {

constexpr const char* kAdministrationMarker =
    "<!-- The stand-in's administration commands, held to its table by "
    "tests/tools/standin/CommandListsTest.cpp -->";
constexpr const char* kConsoleMarker =
    "<!-- The stand-in's console commands, held to its table by "
    "tests/tools/standin/CommandListsTest.cpp -->";

std::string Source(const std::string& path) {
    std::ifstream in(std::string(ZB_SOURCE_DIR) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A command as the documents may write it: without the leading "/" and with
// each "<placeholder>" in capitals, so that "sv map <name>" and "sv map NAME"
// are the same command.
std::string Comparable(std::string usage) {
    if (!usage.empty() && usage.front() == '/') {
        usage.erase(0, 1);
    }
    std::string shown;
    bool inPlaceholder = false;
    for (const char c : usage) {
        if (c == '<' || c == '>') {
            inPlaceholder = c == '<';
        } else {
            shown +=
                inPlaceholder ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        }
    }
    return shown;
}

std::set<std::string> Comparable(const std::vector<std::string>& usages) {
    std::set<std::string> shown;
    for (const std::string& usage : usages) {
        shown.insert(Comparable(usage));
    }
    return shown;
}

// The code spans of the block (up to the next blank line) that follows the
// marker line in `text`; `found` tells whether the marker is there at all.
std::vector<std::string> ListedAfter(const std::string& text, const std::string& marker,
                                     bool& found) {
    const std::size_t at = text.find(marker + "\n");
    found = at != std::string::npos;
    if (!found) {
        return {};
    }
    const std::size_t start = at + marker.size() + 1;
    const std::size_t end = text.find("\n\n", start);
    const std::string block = text.substr(start, end - start);
    std::vector<std::string> spans;
    const std::regex span("`([^`]+)`");
    for (std::sregex_iterator it(block.begin(), block.end(), span), none; it != none; ++it) {
        spans.push_back((*it)[1]);
    }
    return spans;
}

TEST(CommandLists, DocumentsListExactlyTheCommandsOfTheTables) {
    struct Case {
        const char* file;
        const char* marker;
        std::vector<std::string> table;
        const char* why;
    };
    const Case cases[] = {
        {"tools/standin/README.md", kAdministrationMarker, AdministrationCommandUsages(),
         "the stand-in's own README lists what it answers"},
        {"tools/standin/README.md", kConsoleMarker, Console::commandUsages(),
         "the stand-in's own README lists what can be typed to it"},
        {"docs/CLI.md", kAdministrationMarker, AdministrationCommandUsages(),
         "docs/CLI.md tells zorbalin-rcon's users what the stand-in answers"},
    };
    for (const Case& c : cases) {
        const std::string text = Source(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        bool found = false;
        const std::vector<std::string> listed = ListedAfter(text, c.marker, found);
        ASSERT_TRUE(found) << c.file << " has lost the line " << c.marker << "\n" << c.why;
        ASSERT_FALSE(c.table.empty());
        EXPECT_EQ(Comparable(listed), Comparable(c.table))
            << c.file << ", the list after " << c.marker << "\n"
            << c.why;
        EXPECT_EQ(listed.size(), c.table.size()) << c.file << ": each command once\n" << c.why;
    }
}

}  // namespace
}  // namespace standin
