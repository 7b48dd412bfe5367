#pragma once

#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "admin/BanListing.h"
#include "admin/Moderation.h"
#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "channel/UdpChannel.h"
#include "register/PlayerRegister.h"
#include "status/PlayerColumns.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModerationBoxes.h"
#include "ui/QtText.h"

// The real window, on the server `where` lists (config.cfg in the working
// folder), logs in with `password` and bans its first player for an hour,
// recording it in the register file; then it closes. The ban's address and
// its id in the register come back.
inline void BanForAnHourInTheWindow(const reg::RegisterServer& where,
                                    const std::filesystem::path& registerFile, const Text& password,
                                    Text& address, std::int64_t& banId) {
    // A bound that only cuts a failing test short.
    constexpr int kPollMs = 5000;
    ScriptedDialogs dialogs;
    ScriptedModerationBoxes boxes;
    ProgramState state;
    reg::PlayerRegister playerRegister(registerFile);
    auto form = std::make_unique<MainWindow>(state, std::make_unique<UdpChannel>());
    form->setPlayerRegister(&playerRegister);
    form->windowCreated();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->serverInfo.lineCount() == 11; }, kPollMs));
    form->password.setText(password);
    form->loginClicked();
    ASSERT_TRUE(state.loggedIn);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form->igiGrid.cell(PlayerColumn::Address, 1).empty(); }, kPollMs));
    address = SoleAddressIn(form->igiGrid.cell(PlayerColumn::Address, 1))->text();
    boxes.bans.push_back(BanRequest{.reason = "spawn killing", .limit = reg::BanLimit::Hour});
    QTableView* view = form->igiGrid.view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, PlayerColumn::Nick)).center());
    form->banItemClicked();
    const std::vector<reg::BanRecord> bans = playerRegister.bans(where);
    ASSERT_EQ(bans.size(), 1u);
    ASSERT_EQ(bans[0].state, reg::BanState::Active);
    banId = bans[0].id;
}
