// docs/RULES.md beside the reader: every example it gives as a file is one
// the reader takes, so that what the page tells the owners to write works.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "rules/RulesFile.h"

namespace rules {
namespace {

// The ```toml blocks of the page, each with the line it starts on.
std::vector<std::pair<int, std::string>> TomlBlocks(const std::string& page) {
    std::vector<std::pair<int, std::string>> blocks;
    std::size_t pos = 0;
    int line = 1;
    bool inside = false;
    std::string block;
    int start = 0;
    while (pos < page.size()) {
        const std::size_t end = page.find('\n', pos);
        const std::string text =
            page.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!inside && text == "```toml") {
            inside = true;
            block.clear();
            start = line + 1;
        } else if (inside && text == "```") {
            inside = false;
            blocks.emplace_back(start, block);
        } else if (inside) {
            block += text + "\n";
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
        ++line;
    }
    return blocks;
}

TEST(RulesDocument, EveryExampleIsARulesFileTheReaderTakes) {
    std::ifstream in(ZB_SOURCE_DIR "/docs/RULES.md", std::ios::binary);
    ASSERT_TRUE(in) << "docs/RULES.md is not there";
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto blocks = TomlBlocks(page);
    // Each preset's example and the when, if and do form's.
    EXPECT_GE(blocks.size(), 5u);
    for (const auto& [line, block] : blocks) {
        const RulesOutcome outcome = ParseRules(block, "RULES.md");
        const auto* error = std::get_if<RulesError>(&outcome);
        EXPECT_EQ(error, nullptr) << "docs/RULES.md, the example from line " << line << ": "
                                  << (error ? Describe(*error, "example") : "");
    }
}

}  // namespace
}  // namespace rules
