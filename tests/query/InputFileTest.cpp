// The files a user names on the command line follow the text rules of the
// window's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextFile.h"
#include "query/InputFile.h"
#include "support/WorkingFolder.h"

namespace {

// The command-line programs read the bytes themselves (a bounded read), so
// their split into lines must be the window's: files::TextFile on the same
// bytes is the reference.
TEST(TextLines, SplitsAsTheWindowReadsAFile) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"", "an empty file has no lines"},
        {"one", "the last line needs no line end"},
        {"one\r\ntwo\r\n", "CR LF ends a line"},
        {"one\ntwo\n", "a lone LF ends a line"},
        {"one\r\n\r\n", "an empty line before the end"},
        {"\n", "one empty line"},
        {"a\rb\r\n", "a CR not followed by LF is dropped"},
        {"a\r", "a CR at the very end is dropped"},
        {"a\r\r\nb", "a CR before CR LF is dropped"},
        {"a\r\nb\x1A"
         "c\r\nd\r\n",
         "Ctrl-Z ends the readable text"},
        {"\x1A"
         "a\r\n",
         "a Ctrl-Z at the start leaves nothing"},
        {std::string("a\0b\r\n", 5), "a NUL is a byte like any other"},
    };
    WorkingFolder folder;
    for (const auto& [bytes, why] : cases) {
        WorkingFolder::write("file", bytes);
        EXPECT_EQ(TextLines(bytes), files::ReadAllLines("file")) << why;
    }
}

}  // namespace
