#pragma once

// The rules an administrator would write first, as RULES.md's presets give
// them: every preset, those that punish in a dry run but for the names
// rule, enforced. The back-test's proof and its bench replay these.
inline constexpr char kExampleRules[] = R"([[rule]]
name = "ping"
preset = "ping"
servers = "all"
max_ping = 250
over = "3m"
grace = "60s"

[[rule]]
name = "names"
preset = "names"
words = ["cheat", "hack"]
mode = "enforce"
grace = "90s"

[[rule]]
name = "evasion"
preset = "evasion"
then = "notify"

[[rule]]
name = "restart"
preset = "restart"
at = "05:00"
players_at_most = 2
max_postpone = "2h"
warn = ["10m", "5m", "1m"]
hook = ["/usr/local/bin/restart-igi2", "{host}", "{port}"]
)";
