#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "ScriptedChannel.h"
#include "ScriptedDialogs.h"
#include "Sleep.h"
#include "TForm1.h"
#include "WorkingFolder.h"

// The three entries every window test starts from unless it says otherwise.
inline const std::string kThreeServers =
    "Alfa\r\n10.0.0.1\r\n26001\r\n"
    "Beta\r\nbeta.example\r\n26002\r\n"
    "Gamma\r\n10.0.0.3\r\n26003\r\n";

// The real window on the offscreen platform, in a fresh working folder with
// the given config.cfg (none at all when `config` is nullptr), with scripted
// boxes, a scripted channel and a recording sleep. `create` runs FormCreate
// as start-up does.
class FormFixture : public testing::Test {
protected:
    explicit FormFixture(const std::string* config = &kThreeServers, bool create = true) {
        if (config != nullptr)
            WorkingFolder::Write("config.cfg", *config);
        auto channel = std::make_unique<ScriptedChannel>();
        u = channel.get();
        form = std::make_unique<TForm1>(state, std::move(channel));
        SetSleeperForTesting([this](unsigned ms) { sleeps.push_back(ms); });
        if (create)
            form->FormCreate();
    }
    ~FormFixture() override {
        form.reset();
        SetSleeperForTesting({});
    }

    // The texts of a grid row, columns 0 to 6.
    std::vector<Text> row(const StringGrid& grid, int r) const {
        std::vector<Text> cells;
        for (int c = 0; c < 7; ++c)
            cells.push_back(grid.cell(c, r));
        return cells;
    }

    WorkingFolder folder;
    ScriptedDialogs dialogs;
    ProgramState state;
    ScriptedChannel* u = nullptr;
    std::unique_ptr<TForm1> form;
    std::vector<unsigned> sleeps;
};
