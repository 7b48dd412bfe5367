#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/Strings.h"

namespace {

using namespace std::string_literals;

TEST(AsciiCase, OnlyAsciiLettersChangeInBothEncodings) {
    struct Case {
        std::string bytes;
        std::string lower;
        const char* why;
    };
    const Case cases[] = {
        {"LocalHost", "localhost", "the ASCII capitals"},
        {"@[`{", "@[`{", "the bytes on either side of A-Z and a-z"},
        {"\xA3\xD3\xA5", "\xA3\xD3\xA5", "Polish capitals in Windows-1250: Ł, Ó, Ą"},
        {"\xC5\x81\xC3\x93", "\xC5\x81\xC3\x93", "Polish capitals in UTF-8: Ł, Ó"},
        {"A\0B"s, "a\0b"s, "a NUL does not end the text"},
        {"", "", "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsciiLower(c.bytes), c.lower) << c.why;
        EXPECT_EQ(AsciiLower(Text::FromBytes(c.bytes)).bytes(), c.lower) << c.why;
    }
}

TEST(AsciiCase, EqualIgnoringCaseOnlyWhereAsciiCaseDiffers) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
        const char* why;
    };
    const Case cases[] = {
        {"Retry-After", "retry-after", true, "a header name in two cases"},
        {"LOCALHOST", "localhost", true, "all capitals"},
        {"localhost", "localhost.", false, "one side longer"},
        {"localhost.", "localhost", false, "the other side longer"},
        {"\xD3", "\xF3", false, "Ó and ó in Windows-1250 differ by the case bit but are not ASCII"},
        {"[", "{", false, "0x5B and 0x7B differ by the case bit but are no letters"},
        {"@", "`", false, "nor 0x40 and 0x60"},
        {"", "", true, "nothing and nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.why;
        EXPECT_EQ(EqualsIgnoringAsciiCase(Text::FromBytes(c.a), Text::FromBytes(c.b)), c.equal)
            << c.why;
    }
}

TEST(Trimming, BlanksGoFromBothEndsOnly) {
    struct Case {
        std::string text;
        std::string blanks;
        std::string trimmed;
        const char* why;
    };
    const std::string blanks(kBlanks);
    const Case cases[] = {
        {" \t x y \r\n", blanks, "x y", "blanks inside stay"},
        {"x", blanks, "x", "nothing to trim"},
        {" \t\r\n", blanks, "", "only blanks"},
        {"", blanks, "", "nothing"},
        {"\xA0x\xA0", blanks, "\xA0x\xA0", "a no-break space is not a blank"},
        {" x\t", " ", "x\t", "a tab stays where only the space is a blank"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Trimmed(c.text, c.blanks), c.trimmed) << c.why;
        EXPECT_EQ(Trimmed(Text::FromBytes(c.text), c.blanks).bytes(), c.trimmed) << c.why;
    }
}

}  // namespace
