#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "rules/RuleSpec.h"

// Reads a rules file (TOML, one [[rule]] table per rule; docs/RULES.md
// describes every key) strictly: an unknown key, a missing one, a value of
// the wrong type, a bad duration, time of day or pattern, two rules of one
// name, a kick or ban with no end: each is an error that names its line.
// Nothing is guessed. UTF-8 in the file; the texts it gives are Windows-1250
// (Text), as the server and the register hold them, and a text that cannot be
// is an error too.
namespace rules {

struct RulesError {
    int line = 0;         // 0: the file as a whole (it cannot be read, ...)
    std::string message;  // UTF-8, English as the watch configuration's own
};

// The longest text announced to the players a rule may give, in bytes of
// Windows-1250 as written in the file (its placeholders unfilled).
inline constexpr std::size_t kMostAnnouncementBytes = 120;

// More than any set of rules needs; a longer file is refused unread.
inline constexpr std::size_t kLongestRulesFile = 1024 * 1024;

using RulesOutcome = std::variant<RuleSet, RulesError>;

// `origin` names the text in messages (the file's name).
RulesOutcome ParseRules(std::string_view text, std::string_view origin);
RulesOutcome ReadRulesFile(const std::filesystem::path& file);

// "file:line: message", as --check prints it.
std::string Describe(const RulesError& error, std::string_view origin);

}  // namespace rules
