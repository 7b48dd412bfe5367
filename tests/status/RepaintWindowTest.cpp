// What the window repaints after an accepted reply: only the cells, lines
// and labels whose text changed, and what it then shows is what a full
// repaint of it shows.
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>

#include "base/IntegerText.h"
#include "support/PaintRecorder.h"
#include "support/PollFixture.h"

namespace {

// A busy server: twenty players, with the pings and the time on the map
// given.
Text BusyReply(int pingBase, const Text& timeLeft) {
    StatusReplyBuilder reply;
    reply.set("timeleft", timeLeft).set("maxplayers", "32");
    for (int i = 0; i < 20; ++i) {
        reply.addPlayer({.nick = "Gracz" + IntToText(i),
                         .kills = IntToText(i),
                         .ping = IntToText(pingBase + i),
                         .team = IntToText(i % 2)});
    }
    return reply.build();
}

constexpr int kTimeLine = 7;  // "Czas na mapie: ..."

class Repaint : public PollFixture {
protected:
    Repaint() {
        form->pollTimer.setEnabled(false);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // What each part of the window paints from now on.
    struct Paints {
        explicit Paints(MainWindow& form)
            : igi(form.igiGrid.view()->viewport()),
              consp(form.conspGrid.view()->viewport()),
              igiHeader(form.igiGrid.view()->horizontalHeader()->viewport()),
              conspHeader(form.conspGrid.view()->horizontalHeader()->viewport()),
              info(form.serverInfo.edit()->viewport()),
              igiRoundsWon(form.igiRoundsWon.widget()),
              conspRoundsWon(form.conspRoundsWon.widget()) {}
        PaintRecorder igi, consp, igiHeader, conspHeader, info, igiRoundsWon, conspRoundsWon;
    };

    // The cells of a column in grid rows 1 to `rows`, in viewport terms.
    static QRegion columnCells(const ui::StringGrid& grid, int col, int rows) {
        QRegion cells;
        for (int r = 1; r <= rows; ++r) {
            cells += grid.view()->visualRect(grid.view()->model()->index(r - 1, col));
        }
        return cells;
    }

    // The band of the information box that shows a line, in viewport terms.
    QRect infoLine(int line) const {
        QPlainTextEdit* edit = form->serverInfo.edit();
        const QRect caret =
            edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(line)));
        return {0, caret.top(), edit->viewport()->width(), caret.height()};
    }

    // The window as its backing store holds it, repainted part by part
    // (the offscreen screen grabs it from there), beside the window painted
    // anew as a whole. A part left unrepainted after a change tells them
    // apart.
    QImage onScreen() const {
        return form->screen()
            ->grabWindow(form->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage paintedAnew() const {
        return form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

}  // namespace

TEST_F(Repaint, ReplyWithOtherPingsAndTimeRepaintsOnlyThose) {
    tickWith(BusyReply(40, "17:05"));
    FinishPainting();
    Paints paints(*form);

    tickWith(BusyReply(90, "17:02"));
    FinishPainting();

    for (const ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
        const PaintRecorder& painted = grid == &form->igiGrid ? paints.igi : paints.consp;
        const QRegion pings = columnCells(*grid, PlayerColumn::Ping, 10);
        EXPECT_TRUE(pings.intersects(painted.painted()))
            << grid->widget()->objectName().toStdString();
        EXPECT_TRUE((painted.painted() - pings).isEmpty())
            << grid->widget()->objectName().toStdString() << ": only the ping cells";
    }
    EXPECT_TRUE(paints.igiHeader.painted().isEmpty());
    EXPECT_TRUE(paints.conspHeader.painted().isEmpty());
    EXPECT_TRUE(paints.info.painted().contains(infoLine(kTimeLine).center()));
    for (int line = 0; line < form->serverInfo.lineCount(); ++line) {
        if (line != kTimeLine) {
            EXPECT_FALSE(paints.info.painted().contains(infoLine(line).center()))
                << "line " << line;
        }
    }
    EXPECT_TRUE(paints.igiRoundsWon.painted().isEmpty());
    EXPECT_TRUE(paints.conspRoundsWon.painted().isEmpty());
    EXPECT_EQ(memo()[kTimeLine], "Czas na mapie: 17:02");
    EXPECT_EQ(onScreen(), paintedAnew());
}

TEST_F(Repaint, SameReplyAgainRepaintsNothing) {
    tickWith(BusyReply(40, "17:05"));
    FinishPainting();
    Paints paints(*form);

    tickWith(BusyReply(40, "17:05"));
    FinishPainting();

    for (const PaintRecorder* part :
         {&paints.igi, &paints.consp, &paints.igiHeader, &paints.conspHeader, &paints.info,
          &paints.igiRoundsWon, &paints.conspRoundsWon}) {
        EXPECT_TRUE(part->painted().isEmpty());
    }
    EXPECT_EQ(onScreen(), paintedAnew());
}

// Replies that change more than the pings still leave on the screen what a
// full repaint shows: fewer players, other teams, another server entirely,
// and a reply that cannot be decoded.
TEST_F(Repaint, WhatIsShownIsWhatAFullRepaintShows) {
    StatusReplyBuilder other;
    other.set("hostname", "Inny serwer").set("timeleft", "1:00").set("score_t0", "9");
    other.addPlayers(3);
    const Text replies[] = {BusyReply(40, "17:05"), BusyReply(41, "17:04"), other.build(),
                            other.buildFirst(20), BusyReply(40, "17:05")};
    for (const Text& reply : replies) {
        tickWith(reply);
        FinishPainting();
        EXPECT_EQ(onScreen(), paintedAnew()) << memo().size() << " lines";
    }
}
