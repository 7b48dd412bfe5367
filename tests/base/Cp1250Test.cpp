/*
 * Checks the conversions between Windows-1250 bytes, Unicode and UTF-8. The byte table is compared
 * with the system's own converter, leaving out the five undefined bytes, which have a test of
 * their own. The round trip then ties both directions together, and the last tests pin the Polish
 * letters and the question mark that replaces whatever has no byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "base/SystemCodePage.h"
#include "base/Text.h"

namespace {

// The five bytes Windows-1250 leaves without a character.
bool IsUndefinedByte(unsigned byte) {
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

TEST(Cp1250, TableMatchesTheSystemConverter) {
    SystemCp1250 system;
    // Without a system converter the test fails instead of passing with nothing compared.
    ASSERT_TRUE(system.usable()) << "the system has no Windows-1250 converter here";
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (IsUndefinedByte(byte)) {
            continue;
        }
        const auto expected = system.toUnicode(static_cast<unsigned char>(byte));
        ASSERT_TRUE(expected.has_value()) << "byte " << byte;
        EXPECT_EQ(cp1250::ToUnicode(static_cast<unsigned char>(byte)), *expected)
            << "byte " << byte;
    }
}

TEST(Cp1250, UndefinedBytesMapToTheSameC1Control) {
    for (unsigned byte : {0x81u, 0x83u, 0x88u, 0x90u, 0x98u}) {
        EXPECT_EQ(cp1250::ToUnicode(static_cast<unsigned char>(byte)), char32_t{byte});
    }
}

TEST(Cp1250, EveryByteSurvivesTheRoundTrip) {
    Text all;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char32_t codePoint = cp1250::ToUnicode(static_cast<unsigned char>(byte));
        unsigned char back = 0;
        ASSERT_TRUE(cp1250::FromUnicode(codePoint, back)) << "byte " << byte;
        EXPECT_EQ(back, byte);
        all += static_cast<char>(byte);
    }
    // The text holds all 256 values, so the conversions must also carry a zero byte in the middle
    // of a string.
    EXPECT_EQ(cp1250::FromUtf8(cp1250::ToUtf8(all)), all);
}

TEST(Cp1250, PolishLettersGiveTheirBytes) {
    EXPECT_EQ(cp1250::FromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"),
              "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
    EXPECT_EQ(PL("Usuń z listy"), "Usu\xF1 z listy");
    EXPECT_EQ(cp1250::ToUtf8("Wyczy\x9C\xE6"), "Wyczyść");
}

TEST(Cp1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // A whole character gives one question mark however many bytes it has. A broken sequence must
    // not swallow what follows: in \xC5z the z is kept.
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"ñ", "?"},                     // Latin-1 letter that Central Europe lacks
        {"a日b", "a?b"},                // three-byte sequence
        {"x\xF0\x9F\x98\x80y", "x?y"},  // four-byte sequence
        {"\xC5", "?"},                  // truncated sequence
        {"\xC5z", "?z"},                // lead byte followed by no continuation
        {"\xFF", "?"},                  // byte that never occurs in UTF-8
        {"€", "\x80"},                  // in the code page after all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1250::FromUtf8(c.utf8), c.expected) << c.utf8;
    }
}

}  // namespace
