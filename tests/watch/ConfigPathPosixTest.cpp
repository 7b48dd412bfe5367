// Where a user's zorbalin-watch looks without --config: the XDG base
// directory rule, as the register finds its folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/EnvironmentVariable.h"
#include "watch/ConfigPath.h"

namespace {

TEST(DefaultConfigPath, XdgConfigHomeElseTheHomesConfigFolder) {
    struct Case {
        // A null pointer stands for a variable that is not set, as in the last two rows.
        const char* xdg;
        const char* home;
        std::optional<std::string> path;
        const char* why;
    };
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf/zorbalin/watch.conf", "XDG_CONFIG_HOME first"},
        {"relative", "/home/u", "/home/u/.config/zorbalin/watch.conf",
         "a relative XDG_CONFIG_HOME is ignored, as the rule says"},
        {nullptr, "/home/u", "/home/u/.config/zorbalin/watch.conf", "no XDG_CONFIG_HOME"},
        {nullptr, nullptr, std::nullopt, "nowhere to look: --config is needed"},
    };
    for (const Case& c : cases) {
        // Both variables are set for each row, so the environment the tests are started in cannot
        // decide the result. The objects live for one turn of the loop, and DefaultConfigPath must
        // be called while they do.
        const EnvironmentVariable xdg("XDG_CONFIG_HOME", c.xdg);
        const EnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(DefaultConfigPath(), c.path) << c.why;
    }
}

}  // namespace
