#include "rules/Words.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using rules::Folded;
using rules::GlobMatches;
using rules::HeldWord;

TEST(Words, FoldsCaseAndPolishLetters) {
    EXPECT_EQ(Folded(PL("ZAŻÓŁĆ gęślą JAŹŃ")), "zazolc gesla jazn");
    EXPECT_EQ(Folded(PL("Škoda Čech")), "skoda cech");
    // Signs stay signs: they separate words.
    EXPECT_EQ(Folded(PL("a×b÷c_1")), PL("a×b÷c_1"));
}

TEST(Words, FindsOnlyWholeWords) {
    const std::vector<Text> words = {Folded("cunt"), Folded("hack"), Folded(PL("łoś"))};
    const struct {
        const char* why;
        Text nick;
        std::optional<std::size_t> word;
    } cases[] = {
        {"inside a longer word", "Scunthorpe", std::nullopt},
        {"a word's beginning only", "hacker", std::nullopt},
        {"a word's end only", "whack", std::nullopt},
        {"the whole nick, any case", "HACK", 1},
        {"between signs", "[x]_hack_[x]", 1},
        {"digits are part of a word", "hack3r", std::nullopt},
        {"after a digit run with a sign between", "1337-hack", 1},
        {"Polish letters folded", PL("Wielki ŁOŚ"), 2},
        {"Polish letter is a letter, not a boundary", PL("łośą"), std::nullopt},
        {"the first listed word that is there", "cunt hack", 0},
        {"nothing listed there", "Gracz", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeldWord(Folded(c.nick), words), c.word) << c.why;
    }
}

TEST(Words, MatchesGlobsWhole) {
    const struct {
        const char* why;
        Text pattern;
        Text text;
        bool matches;
    } cases[] = {
        {"a star for any run", "*bot*", "xxbotxx", true},
        {"a star for nothing", "*bot*", "bot", true},
        {"whole, not a part", "bot", "robot", false},
        {"a question mark for one", "map?", "map1", true},
        {"a question mark for exactly one", "map?", "map", false},
        {"any case and Polish letters", Folded(PL("Łąka*")), Folded(PL("ŁĄKA 2")), true},
        {"stars that must backtrack", "*a*b*c", "aXbXbYc", true},
        {"a trailing literal that is not there", "*a*b*c", "aXbXbYcd", false},
        {"an empty pattern matches only nothing", "", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.why;
    }
}

}  // namespace
