// The player address lookup at the end of a poll while logged in, on the real
// window: what it sends, which replies it reads, and the address column.
#include <gmock/gmock.h>

#include "base/IntegerText.h"
#include "channel/SocketFailure.h"
#include "support/AdminFixture.h"

using ::testing::ElementsAre;

namespace {

const Text kOld = "stare";

class AddressLookup : public AdminFixture {
protected:
    AddressLookup() { logIn(); }

    void fillAddressColumn(const Text& text) {
        for (ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
            for (int r = 1; r < grid->rowCount(); ++r) {
                grid->setCell(6, r, text);
            }
        }
    }
    // Column 6 of rows 1 .. rows of a grid.
    static std::vector<Text> addresses(const ui::StringGrid& grid, int rows) {
        std::vector<Text> column;
        for (int r = 1; r <= rows; ++r) {
            column.push_back(grid.cell(6, r));
        }
        return column;
    }
};

// Content i of a lookup: " <i> 10.0.0.<i>:26001" and a line end, the line of
// the player with id i.
Text FingerLine(int i) {
    const auto n = IntToText(i);
    return " " + n + " 10.0.0." + n + ":26001\n";
}

}  // namespace

TEST_F(AddressLookup, OddContentsBeforeTheLastFillTheColumnByTheIdInColumnZero) {
    // Players 0 and 2 in the IGI grid, 1 and 3 in the Consp grid; row 3 of
    // each grid has no player.
    struct Case {
        int contents;
        std::vector<Text> igiGrid;    // address column, rows 1 to 3
        std::vector<Text> conspGrid;  // address column, rows 1 to 3
    };
    const Text one = " 1 10.0.0.1:26001";
    const Text three = " 3 10.0.0.3:26001";
    // With nothing taken the column is not cleared: rows without a player
    // keep their text, rows with one get the empty entry of the cleared table.
    const Case cases[] = {
        {0, {"", "", kOld}, {"", "", kOld}}, {1, {"", "", kOld}, {"", "", kOld}},
        {2, {"", "", kOld}, {"", "", kOld}}, {3, {"", "", ""}, {one, "", ""}},
        {4, {"", "", ""}, {one, "", ""}},    {5, {"", "", ""}, {one, three, ""}},
        {6, {"", "", ""}, {one, three, ""}},
    };
    for (const Case& c : cases) {
        fillAddressColumn(kOld);
        channel->clearSent();
        const std::size_t receives = channel->receiveCount();
        std::vector<Text> replies;
        for (int i = 0; i < c.contents; ++i) {
            replies.push_back(framed(FingerLine(i)));
        }

        poll(listing({"Anna", "Bolek", "Celina", "Dawid"}), replies);

        EXPECT_THAT(channel->sentTexts(), ElementsAre("\\status\\", "/sv finger")) << c.contents;
        EXPECT_EQ(channel->receiveCount() - receives, 1u + c.contents + 1u) << c.contents;
        EXPECT_EQ(form->igiGrid.cell(0, 1), "0");
        EXPECT_EQ(form->conspGrid.cell(0, 2), "3");
        EXPECT_EQ(addresses(form->igiGrid, 3), c.igiGrid) << c.contents << " contents";
        EXPECT_EQ(addresses(form->conspGrid, 3), c.conspGrid) << c.contents << " contents";
        EXPECT_EQ(form->igiGrid.cell(6, 29), c.contents < 3 ? kOld : "") << c.contents;
        EXPECT_EQ(state.failureCount, 0);
    }
}

TEST_F(AddressLookup, IdsFromTheContentAndIdsOutsideTheTable) {
    // The name key gives the id in column 0: 12, -5, 7, 0 and 3 (all in the IGI grid).
    StatusReplyBuilder reply;
    for (const char* id : {"12", "-5", "7", "0", "3"}) {
        reply.addPlayer({.nick = Text("N") + id, .key = Text("player_") + id});
    }
    const std::vector<Text> taken = {
        "x12 12.0.0.1\n",   // the 2nd and 3rd characters
        "x-5 5.0.0.1\n",    // negative: no entry
        "x3a 3.0.0.1\n",    // the 2nd character alone
        "x",                // one character: id 0, an empty address
        " 7 pierwszy\n",    // a leading blank is allowed
        " 7 drugi\n",       // the later one with the same id wins
        framed("x99 99\n")  // a whole framed reply as content: id 0 again
    };
    std::vector<Text> replies;
    for (const Text& content : taken) {
        replies.push_back(framed("pominiety"));
        replies.push_back(framed(content));
    }
    replies.push_back(framed(" 7 ostatni nigdy\n"));
    fillAddressColumn(kOld);
    state.addressTable[50] = "z poprzedniego";

    poll(reply, replies);

    EXPECT_THAT(std::vector<Text>(
                    {form->igiGrid.cell(0, 1), form->igiGrid.cell(0, 2), form->igiGrid.cell(0, 5)}),
                ElementsAre("12", "-5", "3"));
    EXPECT_THAT(addresses(form->igiGrid, 6),
                ElementsAre("x12 12.0.0.1", "", " 7 drugi", framed("x99 99\n").substr(0, 34),
                            "x3a 3.0.0.1", ""));
    EXPECT_EQ(state.addressTable[0], framed("x99 99\n").substr(0, 34));
    EXPECT_EQ(state.addressTable[50], "");
    EXPECT_EQ(form->conspGrid.cell(6, 1), "");
}

TEST_F(AddressLookup, ReceiveFailureInTheLookupIsAFailedPoll) {
    fillAddressColumn(kOld);
    state.addressTable[1] = "z poprzedniego";
    channel->queueReceive(listing({"Anna", "Bolek"}).build())
        .queueReceives({framed(FingerLine(0)), framed(FingerLine(1))})
        .queueReceiveFailure(SocketFailure(10054));

    form->pollTick();

    EXPECT_THAT(channel->sentTexts(), ElementsAre("/haslo", "\\status\\", "/sv finger"));
    EXPECT_EQ(form->serverInfo.lineCount(), 12);
    EXPECT_EQ(form->serverInfo.line(11), PL("Wystąpił błąd połączenia! Ponawiam(0)"));
    EXPECT_EQ(state.failureCount, 1);
    // The players are shown; the lookup had not yet touched the addresses.
    EXPECT_EQ(form->conspGrid.cell(1, 1), "Bolek");
    EXPECT_EQ(form->conspGrid.cell(6, 1), kOld);
    EXPECT_EQ(state.addressTable[1], "z poprzedniego");
    EXPECT_TRUE(dialogs.shown.empty());
}
