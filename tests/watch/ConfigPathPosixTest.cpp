// Where a user's zorbalin-watch looks without --config: the XDG base
// directory rule, as the register finds its folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "watch/ConfigPath.h"

namespace {

// Sets or unsets a variable for one test, and puts the old value back.
class Variable {
public:
    Variable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value == nullptr ? ::unsetenv(name) : ::setenv(name, value, 1);
    }
    ~Variable() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DefaultConfigPath, XdgConfigHomeElseTheHomesConfigFolder) {
    struct Case {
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
        const Variable xdg("XDG_CONFIG_HOME", c.xdg);
        const Variable home("HOME", c.home);
        EXPECT_EQ(DefaultConfigPath(), c.path) << c.why;
    }
}

}  // namespace
