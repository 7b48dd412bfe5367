/*
 * Checks that the default path follows LOCALAPPDATA, and that a register opens and records there
 * when the path has Polish letters.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "register/PlayerRegister.h"
#include "register/RegisterFixture.h"

namespace {

using namespace register_test;

// The register lives in the user's local application data, wherever that
// is, Polish letters in its path included.
TEST(RegisterFileWindows, LivesInLocalAppDataWhateverItsName) {
    RegisterFolder folder;
    const std::filesystem::path local =
        std::filesystem::path(folder.folder.path()) / L"U\u017Cytkownik \u0141\u00F3d\u017A";
    // An unset variable is kept as empty text. That restores it too, because _wputenv() with
    // nothing after the "=" removes the variable.
    const std::wstring old = ::_wgetenv(L"LOCALAPPDATA") ? ::_wgetenv(L"LOCALAPPDATA") : L"";
    ::_wputenv((L"LOCALAPPDATA=" + local.wstring()).c_str());
    const std::filesystem::path file = reg::DefaultRegisterFile();
    EXPECT_EQ(file, local / L"zorbalin" / L"register.sqlite");
    {
        // Nothing in the test creates the folders on this path, so the register's own code has to.
        reg::PlayerRegister playerRegister(file);
        playerRegister.answeredPoll(kServerX, At(0), Listed({{"A", 1}}));
        EXPECT_EQ(playerRegister.takeNotice(), std::nullopt);
        EXPECT_EQ(playerRegister.sessions("A").size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    ::_wputenv((L"LOCALAPPDATA=" + old).c_str());
}

}  // namespace
