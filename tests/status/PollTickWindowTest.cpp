// One status poll tick on the real window with a scripted channel and scripted
// boxes: the query, the send failure, the acceptance of a reply, the display,
// the counting of failures and the address lookup that follows while logged
// in.
#include <QAbstractItemModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <algorithm>

#include "base/IntegerText.h"
#include "channel/SocketErrors.h"
#include "channel/SocketFailure.h"
#include "support/PollFixture.h"
#include "ui/QtText.h"

namespace {

using Player = StatusReplyBuilder::Player;

// The information block of a reply built with the builder's defaults, with
// the player line given.
std::vector<Text> DefaultInfoLines(const Text& playersLine = "Liczba graczy: 0/16") {
    return {"Info o serwerze:",
            "",
            "Nazwa: Zorbalin test server",
            "Port: 26001",
            "Nazwa mapy: Timberland",
            "Typ gry: ctf",
            playersLine,
            "Czas na mapie: 17:05",
            PL("Auto równoważenie drużyn: TAK"),
            "Serwer dedykowany: TAK",
            PL("Chroniony hasłem: NIE")};
}

// The head is taken by value, so it can be extended and returned without changing the caller's
// vector.
std::vector<Text> Concat(std::vector<Text> head, const std::vector<Text>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Seven empty cells, columns 0 to 6. It fits rows whose address column was not marked beforehand.
const std::vector<Text> kEmptyPlayerRow(7);

// The helpers treat a grid as two parts, since a status reply rewrites columns 0 to 5 of the
// player rows and leaves the address column 6 alone. Tests call markPlayerRows() first, tick, and
// then check the parts separately. polling() and paused() need the timer and the button's caption
// to agree, so a half-made change satisfies neither.
class PollTick : public PollFixture {
protected:
    // Rows 1 to 29 of a grid, columns 0 to 5 only.
    std::vector<std::vector<Text>> playerColumns(const ui::StringGrid& grid) const {
        std::vector<std::vector<Text>> rows;
        for (int r = 1; r < 30; ++r) {
            auto cells = row(grid, r);
            // A row has seven cells; dropping the last leaves the six player columns without the
            // address.
            cells.pop_back();
            rows.push_back(cells);
        }
        return rows;
    }
    bool playerColumnsEmpty(const ui::StringGrid& grid) const {
        return playerColumns(grid) == std::vector<std::vector<Text>>(29, std::vector<Text>(6));
    }
    // Meaningful only after markPlayerRows(), which puts the expected text into each of these
    // cells.
    bool addressColumnMarked(const ui::StringGrid& grid) const {
        for (int r = 1; r < 30; ++r) {
            if (grid.cell(6, r) != mark(6, r)) {
                return false;
            }
        }
        return true;
    }
    bool polling() const {
        return form->pollTimer.enabled() && form->pauseButton.caption() == "Pauza";
    }
    bool paused() const {
        return !form->pollTimer.enabled() && form->pauseButton.caption() == "Start";
    }
};

}  // namespace

TEST_F(PollTick, QueriesTheTargetFieldsAndSetsTheThreeSecondInterval) {
    struct Case {
        Text port;
        std::int32_t expected;
    };
    // A leading blank, a plus sign and both hexadecimal prefixes are accepted: "$6595" and
    // "0X6595" both give 26005. "-1" converts as well and is passed on, because the range is not
    // checked at this stage.
    const Case cases[] = {
        {"26001", 26001},  {" 26001", 26001},  {"+26001", 26001},
        {"$6595", 0x6595}, {"0X6595", 0x6595}, {"-1", -1},  // the channel judges the range
    };
    for (const Case& c : cases) {
        reopen();
        // A newly opened window has a 10 ms interval, so the 3000 ms seen later must have been set
        // by the tick.
        EXPECT_EQ(form->pollTimer.interval(), 10u);
        form->targetAddress.setText(" host.example ");
        form->targetPort.setText(c.port);
        tick();
        // The address goes to the channel with its blanks, exactly as the field holds it.
        const std::vector<ScriptedChannel::SentDatagram> expected{
            {" host.example ", c.expected, "\\status\\"}};
        EXPECT_EQ(channel->sent(), expected) << c.port;
        EXPECT_EQ(channel->receiveCount(), 1u);
        EXPECT_EQ(form->pollTimer.interval(), 3000u);
        EXPECT_TRUE(form->pollTimer.isCounting());
        EXPECT_TRUE(polling());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(PollTick, SendFailurePausesShowsTheBoxAndTheReceiveStillRuns) {
    struct Case {
        const char* what;
        Text port;
        bool sendFails;  // the conversion succeeds but the channel refuses
        int sendFailure;
        std::int32_t portAfter;
    };
    // In the first four cases the port text does not convert, so the channel keeps 26001 from the
    // tick before. In the last two it converts and is stored before the send is refused, so the
    // channel ends with the new port. A trailing blank is an error although a leading one is not,
    // and 4294967296 is one more than 32 bits can hold.
    const Case cases[] = {
        {"word", "abc", false, 0, 26001},
        {"empty", "", false, 0, 26001},
        {"trailing blank", "26001 ", false, 0, 26001},
        {"beyond 32 bits", "4294967296", false, 0, 26001},
        {"port the channel refuses", "99999", true, socket_error::kAddressNotAvailable, 99999},
        {"host not found", "26003", true, 11001, 26003},
    };
    for (const Case& c : cases) {
        reopen();
        // Besides aiming the channel, this tick makes the first of the two receives that the
        // counts below expect.
        tickWith(StatusReplyBuilder().build());  // the channel now aims at 26001
        channel->clearSent();
        form->targetAddress.setText("10.9.9.9");
        form->targetPort.setText(c.port);
        if (c.sendFails) {
            channel->failNextSend(SocketFailure(c.sendFailure));
        }
        bool pausedWhileOpen = false;
        // No expected count equals 99, so the check also fails if the box never opened and the
        // hook never ran.
        std::size_t receivesWhileOpen = 99;
        // The hook runs while the box is open, the one moment at which the order can be seen:
        // pause first, then the box, then the receive. It holds references to locals of this round
        // and is therefore taken off before they go out of scope.
        dialogs.whileOpen = [&] {
            pausedWhileOpen = paused();
            receivesWhileOpen = channel->receiveCount();
        };
        StatusReplyBuilder answer;
        answer.set("hostname", "after the box");
        tickWith(answer.build());
        dialogs.whileOpen = nullptr;

        EXPECT_EQ(dialogs.messages(), std::vector<Text>{kConnectionError}) << c.what;
        EXPECT_TRUE(pausedWhileOpen) << c.what << ": polling pauses before the box opens";
        EXPECT_EQ(receivesWhileOpen, 1u) << c.what << ": the receive waits for the box";
        EXPECT_TRUE(paused()) << c.what;
        EXPECT_TRUE(channel->sent().empty()) << c.what;
        // The host is already the new one even when the port did not convert, so the address is
        // stored before the port is converted.
        EXPECT_EQ(channel->host(), "10.9.9.9") << c.what;
        EXPECT_EQ(channel->port(), c.portAfter) << c.what;
        EXPECT_EQ(channel->receiveCount(), 2u) << c.what;
        // The reply received after the box is displayed as usual: a failed send does not make the
        // tick skip its answer.
        EXPECT_EQ(form->serverInfo.line(2), "Nazwa: after the box") << c.what;
        EXPECT_EQ(form->pollTimer.interval(), 3000u);
    }
}

TEST_F(PollTick, SendFailureWithoutAnAnswerChangesNoCountAndNoLine) {
    tickWith(StatusReplyBuilder().build());
    // Set after the accepted reply, which would have put it back to 0. The value 2 then tells an
    // untouched count from both a reset and an increment.
    state.failureCount = 2;
    form->targetPort.setText("abc");
    // No reply is queued for this tick. A receive without an answer counts neither as an accepted
    // reply nor as a failed poll, so the old display stays.
    tick();
    EXPECT_EQ(dialogs.messages(), std::vector<Text>{kConnectionError});
    EXPECT_EQ(state.failureCount, 2);
    EXPECT_EQ(memo(), DefaultInfoLines());
}

TEST_F(PollTick, RepliesOfTenCharactersOrFewerChangeNothing) {
    StatusReplyBuilder shown;
    shown.addPlayers(3);
    tickWith(shown.build());
    // The marks go over the displayed rows, so either clearing or redrawing the grids would be
    // noticed.
    markPlayerRows();
    form->igiGrid.setCell(0, 1, "kept");
    const std::vector<Text> lines = memo();
    // The replies have 0, 1, 8 and 10 characters. Ten is the longest that is still ignored; the
    // next test begins with eleven.
    for (const Text& reply : {Text(), Text("x"), Text("\\status\\"), Text("0123456789")}) {
        state.failureCount = 3;
        tickWith(reply);
        EXPECT_EQ(state.failureCount, 3) << reply;
        EXPECT_EQ(memo(), lines) << reply;
        EXPECT_EQ(form->igiGrid.cell(0, 1), "kept") << reply;
        EXPECT_TRUE(addressColumnMarked(form->conspGrid));
        EXPECT_EQ(form->igiRoundsWon.caption(), "IGI - liczba wygranych rund: 3");
        EXPECT_TRUE(polling());
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PollTick, AcceptedReplyThatDoesNotDecodeLeavesOnlyTheFailureLine) {
    StatusReplyBuilder cut;
    cut.addPlayers(2);
    // Every one of these is longer than ten characters and so is accepted before decoding fails.
    // The part before the players takes 63 elements and each player 10, so 63 + 10 + 3 ends three
    // elements into player 1. Numbers follow the same rule as the port, where the trailing blank
    // in "16 " is an error.
    const Text replies[] = {
        "01234567890",                                          // 11 characters
        cut.buildFirst(62),                                     // no rounds won by Consp
        StatusReplyBuilder().countSays("1").buildFirst(63),     // a player without elements
        cut.buildFirst(63 + 10 + 3),                            // player 1 cut short
        StatusReplyBuilder().countSays("three").build(),        // count no number
        StatusReplyBuilder().set("maxplayers", "16 ").build(),  // maximum no number
    };
    for (const Text& reply : replies) {
        reopen();
        // A score of 7 differs from the builder's default, so the labels checked below can be seen
        // to keep the last decoded reply's text.
        tickWith(StatusReplyBuilder().set("score_t0", "7").build());
        markPlayerRows();
        // Acceptance first puts the 4 back to 0, then the failed decoding counts 1. That is why
        // the line is FailureLine(0) and the count 1 and not 5.
        state.failureCount = 4;
        tickWith(reply);
        EXPECT_EQ(memo(), std::vector<Text>{FailureLine(0)}) << reply;
        EXPECT_EQ(state.failureCount, 1) << reply;
        for (const ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
            // The player columns are emptied before decoding, so a reply that cannot be decoded
            // leaves no old players behind. The addresses and the round labels are not part of
            // that clearing.
            EXPECT_TRUE(playerColumnsEmpty(*grid)) << reply;
            EXPECT_TRUE(addressColumnMarked(*grid)) << reply;
            EXPECT_EQ(row(*grid, 0)[6], "IP");
        }
        EXPECT_EQ(form->igiRoundsWon.caption(), "IGI - liczba wygranych rund: 7") << reply;
        EXPECT_EQ(form->conspRoundsWon.caption(), "Consp - liczba wygranych rund: 2") << reply;
        EXPECT_TRUE(polling());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(PollTick, SixFailuresInARowPauseAndNoteACrashAndTheCountGoesOnAfterAResume) {
    tickWith(StatusReplyBuilder().build());
    std::vector<Text> expected = DefaultInfoLines();
    // FailureLine takes the count from before the failure, so the six lines are numbered 0 to 5.
    // polling() is checked at the start of each round: five failures must not pause yet.
    for (int n = 0; n < 6; ++n) {
        EXPECT_TRUE(polling()) << "before failure " << n;
        channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
        tick();
        expected.push_back(FailureLine(n));
        EXPECT_EQ(state.failureCount, n + 1);
    }
    // The notice follows the sixth failure's line and must appear just once.
    expected.push_back(kCrashNotice);
    EXPECT_EQ(memo(), expected);
    EXPECT_TRUE(paused());

    form->pauseClicked();
    EXPECT_TRUE(polling());
    EXPECT_EQ(state.failureCount, 6) << "pausing and resuming keep the count";
    // A plain Failure is queued here and not a SocketFailure, because any failure of the receive
    // counts the same way.
    channel->queueReceiveFailure(Failure("any failure of the receive"));
    tick();
    // The count goes from 6 to 7, and this single failure pauses again with a second notice. The
    // pause therefore applies from the sixth failure on, not just at the sixth.
    expected.push_back(FailureLine(6));
    expected.push_back(kCrashNotice);
    EXPECT_EQ(memo(), expected);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The failure paths only ever pause: a send failure that already paused the
// tick must not be undone by the sixth failure of the same tick's receive,
// which would resume polling of a target that cannot even be sent to.
TEST_F(PollTick, SixthFailureAfterAFailedSendLeavesPollingPaused) {
    // Both texts matter. If the sixth failure worked like a press of the pause button, "Alfa"
    // would let polling resume, while the empty text would bring up a second box.
    for (const Text& comboText : {Text("Alfa"), Text()}) {
        reopen();
        form->serverChoice.setText(comboText);
        // One failure short of the limit, so the receive failure of this tick is the sixth.
        state.failureCount = 5;
        channel->failNextSend(SocketFailure(socket_error::kNetworkUnreachable));
        // The receive still runs after a failed send, so this queued failure is taken in the same
        // tick.
        channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
        tick();
        EXPECT_TRUE(paused()) << comboText;
        EXPECT_EQ(dialogs.messages(), std::vector<Text>{kConnectionError}) << comboText;
        EXPECT_EQ(memo(), (std::vector<Text>{FailureLine(5), kCrashNotice})) << comboText;
        EXPECT_EQ(state.failureCount, 6);
    }
}

TEST_F(PollTick, AcceptedReplyAfterFailuresStartsTheCountAgain) {
    // The three failures are queued in advance, and each of the three ticks below takes one.
    for (int i = 0; i < 3; ++i) {
        channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
    }
    for (int i = 0; i < 3; ++i) {
        tick();
    }
    EXPECT_EQ(memo(), (std::vector<Text>{FailureLine(0), FailureLine(1), FailureLine(2)}));
    tickWith(StatusReplyBuilder().build());
    EXPECT_EQ(state.failureCount, 0);
    EXPECT_EQ(memo(), DefaultInfoLines()) << "the failure lines go with the old display";
    channel->queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
    tick();
    // A failure line is added below the current display without clearing it, and the numbering
    // starts again from 0.
    EXPECT_EQ(memo(), Concat(DefaultInfoLines(), {FailureLine(0)}));
}

TEST_F(PollTick, AcceptedReplyClearsColumnsZeroToFiveOfThePlayerRowsOnly) {
    // The marks stand for older contents: columns 0 to 5 must lose them in all 29 rows, while
    // column 6 must keep them.
    markPlayerRows();
    const Player igi{.nick = "Ann", .kills = "5", .deaths = "1", .ping = "40", .team = "0"};
    const Player consp{.nick = "Bob", .kills = "2", .deaths = "3", .ping = "60", .team = "1"};
    tickWith(StatusReplyBuilder().addPlayer(igi).addPlayer(consp).build());

    EXPECT_EQ(row(form->igiGrid, 0), row(form->conspGrid, 0));
    EXPECT_EQ(row(form->igiGrid, 0)[0], "ID");
    // The ID shown is the player's position in the reply, and the mark in column 6 shows that the
    // address cell was not written. Bob has ID 1 but still sits in row 1, because each grid fills
    // its own rows from the top.
    EXPECT_EQ(row(form->igiGrid, 1), playerRow("0", igi, "IGI", mark(6, 1)));
    EXPECT_EQ(row(form->conspGrid, 1), playerRow("1", consp, "Consp", mark(6, 1)));
    for (const ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
        EXPECT_TRUE(addressColumnMarked(*grid));
        // Rows that got no player are emptied as well, up to row 29.
        for (int r = 2; r < 30; ++r) {
            EXPECT_EQ(row(*grid, r), (std::vector<Text>{"", "", "", "", "", "", mark(6, r)})) << r;
        }
    }
}

TEST_F(PollTick, PlayersGoToTheGridOfTheirTeamInTheServersOrder) {
    const Player first{.nick = "First", .kills = "1", .deaths = "2", .ping = "31", .team = "0"};
    const Player second{.nick = "Second", .kills = "3", .deaths = "4", .ping = "32", .team = "1"};
    const Player third{.nick = "Third", .kills = "5", .deaths = "6", .ping = "33", .team = "0"};
    tickWith(StatusReplyBuilder().addPlayer(first).addPlayer(second).addPlayer(third).build());

    EXPECT_EQ(row(form->igiGrid, 1), playerRow("0", first, "IGI"));
    // Third is number 2 in the reply and the second player of IGI, so its ID reads "2" and it
    // takes row 2, with no gap left for the Consp player between them.
    EXPECT_EQ(row(form->igiGrid, 2), playerRow("2", third, "IGI"));
    EXPECT_EQ(row(form->conspGrid, 1), playerRow("1", second, "Consp"));
    for (int r = 3; r < 30; ++r) {
        EXPECT_EQ(row(form->igiGrid, r), kEmptyPlayerRow) << r;
    }
    for (int r = 2; r < 30; ++r) {
        EXPECT_EQ(row(form->conspGrid, r), kEmptyPlayerRow) << r;
    }
    EXPECT_EQ(state.listedPlayers, 3);
}

TEST_F(PollTick, EachGridShowsTheFirstTwentyNineOfItsTeam) {
    struct Case {
        const char* what;
        int players;
        bool allIgi;
    };
    // Both cases give a grid more players than its 29 rows: 30 in one team, or 64 alternating,
    // which makes 32 in each.
    for (const Case& c : {Case{"30 of IGI", 30, true}, Case{"64 alternating", 64, false}}) {
        reopen();
        StatusReplyBuilder reply;
        reply.set("maxplayers", "64").addPlayers(c.players);
        if (c.allIgi) {
            // Starting from a new builder drops the players added above, whose teams alternate,
            // and also the maximum set for them.
            reply = StatusReplyBuilder();
            for (int i = 0; i < c.players; ++i) {
                reply.addPlayer({.nick = "Igi" + IntToText(i), .team = "0"});
            }
        }
        tickWith(reply.build());
        // Player g of the reply is the k-th of its team.
        std::vector<Text> igi;
        std::vector<Text> consp;
        // The expected nicks come from the decoded player table, which keeps the players that the
        // grids have no row for.
        for (int g = 0; g < c.players; ++g) {
            ((c.allIgi || g % 2 == 0) ? igi : consp).push_back(state.playerTable[g].nick);
        }
        for (int r = 1; r < 30; ++r) {
            EXPECT_EQ(form->igiGrid.cell(1, r), igi[r - 1]) << c.what << " row " << r;
            // With all players in IGI the consp list is empty, so it must not be indexed; the grid
            // is expected to be blank instead.
            EXPECT_EQ(form->conspGrid.cell(1, r), c.allIgi ? Text() : consp[r - 1]) << c.what;
        }
        // Row 29 shows the 29th player of the team. In a team of consecutive players that is index
        // 28; with alternating teams it is 2 * 28 = 56.
        EXPECT_EQ(form->igiGrid.cell(1, 29), c.allIgi ? "Igi28" : "Gracz56") << c.what;
        // The view has rows 1 to 29 and no more.
        const QAbstractItemModel* shown = form->igiGrid.view()->model();
        // The model leaves out the heading row, so its row 28 is row 29 of the grid.
        EXPECT_EQ(shown->rowCount(), 29);
        EXPECT_EQ(shown->data(shown->index(28, 1)).toString(),
                  ui::ToQt(c.allIgi ? Text("Igi28") : Text("Gracz56")));
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(PollTick, PlayerLineShowsTheConvertedNumbers) {
    struct Case {
        Text count;
        Text maximum;
        int players;
        Text line;
    };
    // The line shows the converted numbers and not the reply's text: "007" becomes 7, "$20"
    // becomes 32 and "-0" becomes 0. A negative count is shown as it is and no player is read for
    // it. With 100 players the line still says 100, although the table takes 65.
    const Case cases[] = {
        {"0", "16", 0, "Liczba graczy: 0/16"},
        {"-3", "16", 0, "Liczba graczy: -3/16"},
        {"007", "+32", 7, "Liczba graczy: 7/32"},
        {" +2", "$20", 2, "Liczba graczy: 2/32"},
        {"-0", "-1", 0, "Liczba graczy: 0/-1"},
        // More than the player table holds: the first 65 are decoded and shown.
        {"100", "100", 100, "Liczba graczy: 100/100"},
    };
    for (const Case& c : cases) {
        reopen();
        markPlayerRows();
        // The players are added first and countSays() follows, so that the count has the spelling
        // under test while the reply still holds c.players players.
        tickWith(StatusReplyBuilder()
                     .addPlayers(c.players)
                     .countSays(c.count)
                     .set("maxplayers", c.maximum)
                     .build());
        EXPECT_EQ(form->serverInfo.line(6), c.line) << c.count;
        EXPECT_EQ(form->serverInfo.lineCount(), 11) << c.count;
        if (c.players == 0) {
            EXPECT_TRUE(playerColumnsEmpty(form->igiGrid)) << c.count;
            EXPECT_TRUE(playerColumnsEmpty(form->conspGrid)) << c.count;
        }
        EXPECT_EQ(form->igiGrid.cell(1, 1), c.players > 0 ? "Gracz0" : "") << c.count;
        // The number of listed players is what the table really holds, so it can be smaller than
        // the count shown in the line.
        EXPECT_EQ(state.listedPlayers, std::min(c.players, 65)) << c.count;
        EXPECT_EQ(state.failureCount, 0);
    }
}

TEST_F(PollTick, FewerPlayersThanBeforeLeaveOlderSlotsButClearTheirRows) {
    tickWith(StatusReplyBuilder().addPlayers(10).build());
    // A copy, needed because the next tick writes into state.playerTable.
    const PlayerTable before = state.playerTable;
    StatusReplyBuilder four;
    for (int i = 0; i < 4; ++i) {
        four.addPlayer({.nick = "New" + IntToText(i), .team = "0"});
    }
    tickWith(four.build());

    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(form->igiGrid.cell(1, r), "New" + IntToText(r - 1));
    }
    // The first reply had five players in each team, so row 5 of IGI and rows 1 to 5 of Consp held
    // names that must now be gone.
    for (int r = 5; r < 30; ++r) {
        EXPECT_EQ(row(form->igiGrid, r), kEmptyPlayerRow) << r;
    }
    for (int r = 1; r < 30; ++r) {
        EXPECT_EQ(row(form->conspGrid, r), kEmptyPlayerRow) << r;
    }
    // Slots 4 to 9 keep the players of the first reply. Code that reads the table has to stop at
    // listedPlayers, which is 4 here, and must not take a filled slot for a present player.
    for (int g = 4; g < 10; ++g) {
        EXPECT_EQ(state.playerTable[g].nick, before[g].nick) << g;
        EXPECT_EQ(state.playerTable[g].team, before[g].team) << g;
    }
    EXPECT_EQ(state.listedPlayers, 4);
}

TEST_F(PollTick, InformationLinesAndLabelsByteForByte) {
    StatusReplyBuilder reply;
    reply.set("hostname", PL("Zażółć gęślą jaźń"))
        .set("hostport", "0026001")
        .set("mapname", "Sandstorm")
        .set("gametype", "")
        .set("maxplayers", "0x10")
        .set("timeleft", " 1:02 ")
        .set("autobalance", "0")
        .set("dedicated", "00")
        .set("password", "")
        .set("score_t0", "-4")
        .set("score_t1", PL("dwa ą"))
        .addPlayers(2);
    tickWith(reply.build());

    // Most values appear as sent: the port keeps its zeros, and the time keeps its blanks, so two
    // blanks follow its colon. The maximum is converted, so "0x10" shows as 16. For the yes and no
    // lines just the exact text "0" gives NIE; "00" and the empty text both give TAK.
    const std::vector<Text> expected = {"Info o serwerze:",
                                        "",
                                        PL("Nazwa: Zażółć gęślą jaźń"),
                                        "Port: 0026001",
                                        "Nazwa mapy: Sandstorm",
                                        "Typ gry: ",
                                        "Liczba graczy: 2/16",
                                        "Czas na mapie:  1:02 ",
                                        PL("Auto równoważenie drużyn: NIE"),
                                        "Serwer dedykowany: TAK",
                                        PL("Chroniony hasłem: TAK")};
    EXPECT_EQ(memo(), expected);
    // The rounds won are copied as text, so a negative number or even words reach the label
    // unchanged.
    EXPECT_EQ(form->igiRoundsWon.caption(), "IGI - liczba wygranych rund: -4");
    EXPECT_EQ(form->conspRoundsWon.caption(), PL("Consp - liczba wygranych rund: dwa ą"));
    // What the user sees, in Unicode.
    EXPECT_TRUE(form->serverInfo.edit()->toPlainText().contains(
        QString::fromUtf8("Auto równoważenie drużyn: NIE\nSerwer dedykowany: TAK\nChroniony "
                          "hasłem: TAK")));
    EXPECT_EQ(qobject_cast<QLabel*>(form->conspRoundsWon.widget())->text(),
              QString::fromUtf8("Consp - liczba wygranych rund: dwa ą"));
}

TEST_F(PollTick, TextsFromTheReplyShowAsPlainText) {
    // Valid markup is used on purpose: a widget that interpreted it would show a bold x and lose
    // the tags.
    const Text markup = "<b>x</b>";
    tickWith(StatusReplyBuilder()
                 .set("hostname", "<i>srv</i>&amp;")
                 .set("score_t0", markup)
                 .addPlayer({.nick = markup, .kills = "<br>", .team = "0"})
                 .addPlayer({.nick = "<h1>big</h1>", .team = "1"})
                 .addPlayer({.nick = PL("Łukasz ą"), .team = "1"})
                 .build());
    EXPECT_EQ(form->igiGrid.cell(1, 1), markup);
    // The model is asked too, because it supplies what the view draws. Its index (0, 1) is row 1,
    // column 1 of the grid, as the heading row is left out.
    const QAbstractItemModel* shown = form->igiGrid.view()->model();
    EXPECT_EQ(shown->data(shown->index(0, 1)).toString(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(shown->data(shown->index(0, 2)).toString(), QStringLiteral("<br>"));
    EXPECT_EQ(form->conspGrid.cell(1, 1), "<h1>big</h1>");
    const QAbstractItemModel* shownConsp = form->conspGrid.view()->model();
    EXPECT_EQ(shownConsp->data(shownConsp->index(1, 1)).toString(), QString::fromUtf8("Łukasz ą"));
    EXPECT_EQ(form->serverInfo.line(2), "Nazwa: <i>srv</i>&amp;");
    EXPECT_TRUE(
        form->serverInfo.edit()->toPlainText().contains(QStringLiteral("Nazwa: <i>srv</i>&amp;")));
    auto* label = qobject_cast<QLabel*>(form->igiRoundsWon.widget());
    // QLabel guesses the format by default and would render this text as rich text, so the plain
    // format has to be set explicitly.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("IGI - liczba wygranych rund: <b>x</b>"));
}

TEST_F(PollTick, AddressLookupFollowsADisplayedReplyOnlyWhileLoggedIn) {
    struct Case {
        bool loggedIn;
        bool decodable;
        std::vector<Text> sent;
    };
    const Text status = "\\status\\";
    // The lookup needs both a login and a reply that decoded. The third case is logged in but gets
    // an undecodable reply, and so sends the status query alone.
    const Case cases[] = {
        {false, true, {status}},
        {true, true, {status, "/sv finger"}},
        {true, false, {status}},
        {false, false, {status}},
    };
    for (const Case& c : cases) {
        reopen();
        state.loggedIn = c.loggedIn;
        // The undecodable reply has 11 characters, just enough to be accepted and then counted as
        // a failure.
        tickWith(c.decodable ? StatusReplyBuilder().addPlayers(2).build() : Text("0123456789a"));
        EXPECT_EQ(channel->sentTexts(), c.sent) << c.loggedIn << c.decodable;
        // In the second case the lookup gets no queued answer, yet the count stays 0: silence
        // after the lookup is not a failed poll.
        EXPECT_EQ(state.failureCount, c.decodable ? 0 : 1);
    }
}

TEST_F(PollTick, FailedAddressLookupCountsAsAFailedPoll) {
    state.loggedIn = true;
    // With 5 failures behind it, one more would pause the poll if the count were kept. The
    // accepted reply first sets it to 0, so the failed lookup makes it 1 and polling goes on.
    state.failureCount = 5;
    // The order in the queue matters: the first receive answers the status query, the second fails
    // for the lookup.
    channel->queueReceive(StatusReplyBuilder().addPlayers(2).build())
        .queueReceiveFailure(SocketFailure(socket_error::kConnectionReset));
    tick();
    EXPECT_EQ(channel->sentTexts(), (std::vector<Text>{"\\status\\", "/sv finger"}));
    // The lookup runs after the display is complete, so its failure line comes below the
    // information block.
    EXPECT_EQ(memo(), Concat(DefaultInfoLines("Liczba graczy: 2/16"), {FailureLine(0)}));
    EXPECT_EQ(state.failureCount, 1);
    EXPECT_EQ(form->igiGrid.cell(1, 1), "Gracz0") << "the display of the reply stays";
    EXPECT_TRUE(polling());
}
