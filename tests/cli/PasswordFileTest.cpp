// The password file's first line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/Failure.h"
#include "cli/PasswordFile.h"

namespace {

using ::testing::HasSubstr;

// Checks how the first bytes of a password file become a password, without a file or a process.
// Accepted starts are compared with the Text they must give; refused ones must throw a Failure
// whose message holds the stated reason. The flag passed along tells whether the bytes are the
// whole file or only its beginning.
TEST(PasswordOfFileStart, TakesTheFirstLineOfUtf8Text) {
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
        EXPECT_EQ(PasswordOfFileStart(start, true), password) << why;
    }
}

TEST(PasswordOfFileStart, RefusesWhatIsNoUtf8TextAndAnOverlongLine) {
    // Without a mark, UTF-16 text in plain letters is well-formed UTF-8 byte by byte, so the third
    // case can be told only by its NULs.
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
            // A call that returns has accepted the bytes, and that is the failure here.
            ADD_FAILURE() << why << ": accepted";
        } catch (const Failure& failure) {
            EXPECT_THAT(failure.message().bytes(), HasSubstr(says)) << why;
        }
    }
}

}  // namespace
