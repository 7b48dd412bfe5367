#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/Failure.h"
#include "base/IntegerText.h"

namespace {

using namespace std::string_literals;

struct IntegerCase {
    std::string text;
    std::optional<std::int32_t> expected;  // nothing: not an integer text
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"';
    for (const char ch : c.text) {
        if (ch == '\0') {
            *os << "\\0";
        } else if (ch == '\t') {
            *os << "\\t";
        } else {
            *os << ch;
        }
    }
    *os << '"';
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

const IntegerCase kIntegerCases[] = {
    // Decimal, never octal and never a base guessed from the digits.
    {"0", 0},
    {"7", 7},
    {"026001", 26001},
    {"010", 10},
    {"+42", 42},
    {"-42", -42},
    {"-0", 0},
    {"   5", 5},
    {"  -5", -5},
    {"2147483647", kMax},
    {"-2147483648", kMin},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"00000000000000000000012", 12},
    // Hexadecimal after each of its five introducers, at most 8 digits,
    // taken as a signed 32-bit pattern.
    {"$10", 16},
    {"x10", 16},
    {"X10", 16},
    {"0x10", 16},
    {"0X10", 16},
    {"$aBcD", 0xABCD},
    {"$7FFFFFFF", kMax},
    {"$80000000", kMin},
    {"$FFFFFFFF", -1},
    {"-$10", -16},
    {"+0x10", 16},
    {"-$80000000", kMin},
    {"-$FFFFFFFF", 1},
    {"$00000001", 1},
    {"$123456789", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"$G", std::nullopt},
    {"$-5", std::nullopt},
    {"00x10", std::nullopt},
    // Only blanks may lead, nothing may trail, except that a NUL ends the text.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"\t5", std::nullopt},
    {"5 ", std::nullopt},
    {"5\t", std::nullopt},
    {"- 5", std::nullopt},
    {"+-5", std::nullopt},
    {"1.0", std::nullopt},
    {"1e3", std::nullopt},
    {"12abc", std::nullopt},
    {"12\0abc"s, 12},
    {"$1F\0zz"s, 31},
    {"\0"s + "12", std::nullopt},
};

class IntegerTextTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTextTest, BothFormsAgree) {
    const IntegerCase& c = GetParam();
    std::int32_t value = 12345;
    const bool converted = TryTextToInt(Text::FromBytes(c.text), value);
    if (c.expected) {
        ASSERT_TRUE(converted);
        EXPECT_EQ(value, *c.expected);
        EXPECT_EQ(TextToInt(Text::FromBytes(c.text)), *c.expected);
    } else {
        EXPECT_FALSE(converted);
        EXPECT_EQ(value, 12345) << "a failed conversion must leave the value alone";
        EXPECT_THROW(TextToInt(Text::FromBytes(c.text)), Failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IntegerTextTest, testing::ValuesIn(kIntegerCases));

TEST(IntegerTextMessage, NamesTheRefusedText) {
    try {
        TextToInt("12 apples");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "'12 apples' is not a valid integer value");
    }
}

TEST(IntegerTextOutput, WritesPlainDecimal) {
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(-17), "-17");
    EXPECT_EQ(IntToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

}  // namespace
