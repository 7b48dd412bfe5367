#include "admin/AddressLookup.h"
#include "base/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(FingerIdOf, ReadsTheSecondAndThirdCharacters) {
    const std::vector<std::pair<Text, int>> cases = {
        {"x12 10.0.0.1:26001\n", 12},  // two digits
        {"x 3 10.0.0.3\n", 3},         // a leading blank is allowed
        {"x3a10.0.0.3\n", 3},          // a digit and a letter: the digit alone
        {" 7 1.2.3.4:26001\n", 7},     // a digit and a blank: the digit alone
        {"xab10.0.0.1\n", 0},          // two letters
        {"x", 0},                      // one character
        {"", 0},
        {"x5", 5},  // two characters: the second only
        {"xa", 0},
        {"x-5 10.0.0.5\n", -5},  // a sign and a digit: negative
        {"x$A", 10},             // what the integer conversion accepts counts
        {"x07", 7},
    };
    for (const auto& [content, id] : cases) {
        EXPECT_EQ(FingerIdOf(content), id) << "content '" << content << "'";
    }
}

// Content i names player i: " <i> 10.0.0.<i>:26001" and a final line end.
std::vector<Text> PlayerLines(int count) {
    std::vector<Text> contents;
    for (int i = 0; i < count; ++i) {
        const auto n = IntToText(i);
        contents.push_back(" " + n + " 10.0.0." + n + ":26001\n");
    }
    return contents;
}

AddressTable StaleTable() {
    AddressTable table;
    table.fill("stale");
    return table;
}

std::vector<int> FilledIds(const AddressTable& table) {
    std::vector<int> ids;
    for (int id = 0; id < kAddressSlots; ++id) {
        if (!table[static_cast<std::size_t>(id)].empty()) {
            ids.push_back(id);
        }
    }
    return ids;
}

TEST(WalkFingerReplies, ExaminesTheOddIndexesBeforeTheLast) {
    const std::vector<std::vector<int>> examined = {{}, {}, {}, {1}, {1}, {1, 3}, {1, 3}};
    for (int count = 0; count < static_cast<int>(examined.size()); ++count) {
        AddressTable table = StaleTable();
        const bool any = WalkFingerReplies(PlayerLines(count), table);
        EXPECT_EQ(FilledIds(table), examined[static_cast<std::size_t>(count)])
            << count << " contents";
        EXPECT_EQ(any, !examined[static_cast<std::size_t>(count)].empty()) << count << " contents";
    }
}

TEST(WalkFingerReplies, StoresTheContentWithoutItsLastCharacterAtItsId) {
    // c1 is examined, c3 too, c5 never.
    const std::vector<Text> contents = {"c0", " 7 1.2.3.4:26001\n", "c2", "x12 5.6.7.8:26001\n",
                                        "c4", " 9 9.9.9.9:26001\n"};
    AddressTable table = StaleTable();

    EXPECT_TRUE(WalkFingerReplies(contents, table));

    EXPECT_EQ(table[7], " 7 1.2.3.4:26001");
    EXPECT_EQ(table[12], "x12 5.6.7.8:26001");
    EXPECT_EQ(FilledIds(table), (std::vector<int>{7, 12}));
}

TEST(WalkFingerReplies, LaterContentWithTheSameIdWins) {
    const std::vector<Text> contents = {"", " 4 old\n", "", " 4 new\n", ""};
    AddressTable table;
    WalkFingerReplies(contents, table);
    EXPECT_EQ(table[4], " 4 new");
}

TEST(WalkFingerReplies, NegativeIdsOneCharacterAndEmptyContents) {
    AddressTable table = StaleTable();
    // A negative id is skipped, but the content still counts as examined.
    EXPECT_TRUE(WalkFingerReplies({"", "x-5 10.0.0.5\n", ""}, table));
    EXPECT_EQ(FilledIds(table), std::vector<int>{});

    // One character: id 0, an empty address.
    table = StaleTable();
    EXPECT_TRUE(WalkFingerReplies({"", "x", ""}, table));
    EXPECT_EQ(FilledIds(table), std::vector<int>{});

    // Empty examined contents leave nothing to clear.
    table = StaleTable();
    EXPECT_FALSE(WalkFingerReplies({" 1 a\n", "", " 2 b\n", "", " 3 c\n"}, table));
    EXPECT_EQ(FilledIds(table), std::vector<int>{});
}

TEST(AddressForIdCell, ConvertibleIdsGetTheirEntryOrNothing) {
    AddressTable table;
    table[7] = " 7 1.2.3.4:26001";
    table[10] = " 10 5.6.7.8:26001";
    const std::vector<std::pair<Text, std::optional<Text>>> cases = {
        {"", std::nullopt}, {"abc", std::nullopt}, {"7 ", std::nullopt}, {"7", table[7]},
        {" 7", table[7]},   {"$A", table[10]},     {"42", Text()},       {"-3", Text()},
        {"100", Text()},    {"99", Text()},        {"0", Text()},        {"2147483647", Text()},
    };
    for (const auto& [cell, address] : cases) {
        EXPECT_EQ(AddressForIdCell(table, cell), address) << "cell '" << cell << "'";
    }
}

}  // namespace
