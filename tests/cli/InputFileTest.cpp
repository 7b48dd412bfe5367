// The files a user names on the command line: the text rules the window's
// files follow, and the password file's first line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"
#include "cli/PasswordFile.h"
#include "files/InputFile.h"
#include "files/TextFile.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;

// The command-line programs read the bytes themselves (a bounded read), so
// their split into lines must be the window's: files::TextFile on the same
// bytes is the reference.
TEST(TextLines, SplitsAsTheWindowReadsAFile) {
    // Expected lines are not spelled out here: files::ReadAllLines supplies them, so a case is
    // only the raw bytes and the reason for it. The literals with \x1A are cut in two because a
    // hex escape takes in the hex digits after it, and "c" or "a" would join it. The case with a
    // NUL gives its length, 5, as the string would otherwise end after "a".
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
    // Has to exist before the first write, since the file is written and read back by its bare
    // name.
    WorkingFolder folder;
    for (const auto& [bytes, why] : cases) {
        WorkingFolder::write("file", bytes);
        // The same bytes go in twice, once from memory and once through the file, so the two
        // splitters are compared and neither is held to a list kept here.
        EXPECT_EQ(TextLines(bytes), files::ReadAllLines("file")) << why;
    }
}

TEST(PasswordOfFileStart, TakesTheFirstLineOfUtf8Text) {
    // The start is raw UTF-8, the expected password a Text made by PL, so a case covers the
    // conversion of "ł" as well as where the line is cut.
    const std::vector<std::tuple<std::string, Text, const char*>> cases = {
        {"Tajne-hasło\r\n", PL("Tajne-hasło"), "CR LF, as Notepad writes it"},
        {"Tajne-hasło\n", PL("Tajne-hasło"), "LF"},
        {"Tajne-hasło", PL("Tajne-hasło"), "no line end"},
        {"\xEF\xBB\xBFTajne-hasło\r\n", PL("Tajne-hasło"), "a UTF-8 byte-order mark is left out"},
        {"\xEF\xBB\xBF\r\n", Text(), "a mark alone leaves an empty password"},
        {" spaces kept \n", " spaces kept ", "the line is taken whole"},
        {"\n", Text(), "an empty first line"},
    };
    for (const auto& [start, password, why] : cases) {
        // The flag says that these bytes are the whole file. That is why "no line end" is a
        // complete first line here and not one cut short.
        EXPECT_EQ(PasswordOfFileStart(start, true), password) << why;
    }
}

TEST(PasswordOfFileStart, RefusesWhatIsNoUtf8TextAndAnOverlongLine) {
    // The lengths are needed for the NULs inside: FF FE p 0 w 0 LF makes 7. The last two cases
    // have the same size and the same flag and differ only in their byte, so NULs must be reported
    // as no text before the length is complained of.
    const std::vector<std::tuple<std::string, bool, const char*, const char*>> cases = {
        {std::string("\xFF\xFEp\0w\0\n", 7), true, "not a UTF-8 text file",
         "UTF-16 little-endian with its mark (PowerShell's Unicode)"},
        {std::string("\xFE\xFF\0p\0w\0\n", 8), true, "not a UTF-8 text file",
         "UTF-16 big-endian with its mark"},
        {std::string("p\0w\0\n", 5), true, "not a UTF-8 text file", "UTF-16 without a mark"},
        {std::string(kLongestPasswordLine, '\0'), false, "not a UTF-8 text file",
         "/dev/zero: NULs without end"},
        {std::string(kLongestPasswordLine, 'x'), false, "longer than 4096 bytes",
         "a first line without end"},
    };
    for (const auto& [start, whole, says, why] : cases) {
        try {
            PasswordOfFileStart(start, whole);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << why << ": accepted";
        } catch (const Failure& failure) {
            EXPECT_THAT(failure.message(), HasSubstr(says)) << why;
        }
    }
}

}  // namespace
