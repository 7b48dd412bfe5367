#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "base/Sleep.h"
#include "status/PlayerColumns.h"
#include "support/ScriptedChannel.h"
#include "support/ScriptedDialogs.h"
#include "support/WorkingFolder.h"

// The three entries every window test starts from unless it says otherwise.
inline const std::string kThreeServers =
    "Alfa\r\n10.0.0.1\r\n26001\r\n"
    "Beta\r\nbeta.example\r\n26002\r\n"
    "Gamma\r\n10.0.0.3\r\n26003\r\n";

// What the user is told when the chosen server cannot be reached.
inline const Text kConnectionError =
    PL("Błąd połączenia! sprawdź poprawność adresu ip oraz portu i spróbuj ponownie.");

// The real window on the offscreen platform, in a fresh working folder with
// the given config.cfg (none at all when `config` is nullptr), with scripted
// boxes, a scripted channel and a recording sleep. `create` runs windowCreated
// as start-up does.
class FormFixture : public testing::Test {
protected:
    explicit FormFixture(const std::string* config = &kThreeServers, bool create = true) {
        if (config != nullptr) {
            WorkingFolder::write("config.cfg", *config);
        }
        auto scripted = std::make_unique<ScriptedChannel>();
        channel = scripted.get();
        form = std::make_unique<MainWindow>(state, std::move(scripted));
        SetSleeperForTesting([this](unsigned ms) { sleeps.push_back(ms); });
        if (create) {
            form->windowCreated();
        }
    }
    // A fresh window and state after start-up, as after another start of the
    // program, with a fresh scripted channel; the boxes shown so far are
    // forgotten.
    void reopen() {
        auto scripted = std::make_unique<ScriptedChannel>();
        ScriptedChannel* const next = scripted.get();
        reopenWith(std::move(scripted));
        channel = next;
        dialogs.shown.clear();
    }

    // The same with `realChannel` in place of the scripted one; `channel` is
    // null from then on.
    void reopenWith(std::unique_ptr<ServerChannel> realChannel) {
        form.reset();
        state = ProgramState();
        channel = nullptr;
        form = std::make_unique<MainWindow>(state, std::move(realChannel));
        form->windowCreated();
    }

    ~FormFixture() override {
        form.reset();
        SetSleeperForTesting({});
    }

    // The texts of a grid row, every column.
    std::vector<Text> row(const ui::StringGrid& grid, int r) const {
        std::vector<Text> cells;
        for (int c = 0; c < PlayerColumn::kCount; ++c) {
            cells.push_back(grid.cell(c, r));
        }
        return cells;
    }

    WorkingFolder folder;
    ScriptedDialogs dialogs;
    ProgramState state;
    ScriptedChannel* channel = nullptr;
    std::unique_ptr<MainWindow> form;
    std::vector<unsigned> sleeps;
};
