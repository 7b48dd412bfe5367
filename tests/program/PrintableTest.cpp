// What a server sends, as the programs beside the window print it: nothing
// in it may move a terminal's cursor or split a line.
#include <gtest/gtest.h>

#include "program/Printable.h"

namespace {

TEST(Printable, EveryControlCharacterBecomesABlankAndNothingElseChanges) {
    struct Case {
        Text text;
        Text shown;
        const char* why;
    };
    const Case cases[] = {
        {PL("Łódź 1/16"), PL("Łódź 1/16"), "letters, digits and signs stay"},
        {Text("a\nb\rc\td"), Text("a b c d"), "a line and a tab break nothing"},
        {Text("\x1b[31mred"), Text(" [31mred"), "no escape sequence reaches the terminal"},
        {Text("del\x7f"), Text("del "), "DEL"},
        {Text("c1\x81\x83\x88\x90\x98"), Text("c1     "),
         "the code page's five bytes that stand for C1 controls"},
        {Text("\x80\x9a\x9f"), PL("€šź"), "the code page's letters and signs beside them stay"},
    };
    for (const Case& c : cases) {
        const Text shown = Printable(c.text);
        EXPECT_EQ(shown, c.shown) << c.why;
        EXPECT_EQ(shown.size(), c.text.size()) << c.why << ": one byte for one column";
    }
}

}  // namespace
