#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/IntegerText.h"
#include "support/FormFixture.h"
#include "support/StatusReplyBuilder.h"

// The fixed texts the poll and the pause/resume operation show.
inline const Text kCrashNotice = PL("Prawdopodobnie nastąpił crash serwera");
inline const Text kChooseServer = "Wybierz serwer!";

inline Text FailureLine(int count) {
    return PL("Wystąpił błąd połączenia! Ponawiam(") + IntToText(count) + ")";
}

// The real window after start-up, with helpers for driving the poll by hand:
// every tick is a direct call of pollTick, never a wait for the timer.
class PollFixture : public FormFixture {
protected:
    void tick() { form->pollTick(); }

    // One tick that receives `reply`.
    void tickWith(const Text& reply) {
        channel->queueReceive(reply);
        tick();
    }

    // Writes "c/r" into every player cell (rows 1 to 29, every column) of
    // both grids, so that what a step leaves in place can be told apart.
    void markPlayerRows() {
        for (ui::StringGrid* grid : {&form->igiGrid, &form->conspGrid}) {
            for (int r = 1; r < 30; ++r) {
                for (int c = 0; c < PlayerColumn::kCount; ++c) {
                    grid->setCell(c, r, mark(c, r));
                }
            }
        }
    }
    static Text mark(int col, int row) { return IntToText(col) + "/" + IntToText(row); }

    // A grid row as the poll writes it: the six fields of a player, then the
    // address column as given.
    static std::vector<Text> playerRow(const Text& id, const StatusReplyBuilder::Player& p,
                                       const Text& team, const Text& address = Text()) {
        return {id, p.nick, p.kills, p.deaths, p.ping, team, address};
    }

    std::vector<Text> memo() const { return form->serverInfo.lines(); }
};
