#include "rules/RulesFile.h"

// Not written yet: the reader comes with the rules file's format.
namespace rules {

RulesOutcome ParseRules(std::string_view, std::string_view) {
    return RulesError{.line = 0, .message = "rules files are not read yet"};
}

RulesOutcome ReadRulesFile(const std::filesystem::path&) {
    return RulesError{.line = 0, .message = "rules files are not read yet"};
}

std::string Describe(const RulesError& error, std::string_view origin) {
    std::string text(origin);
    if (error.line > 0) {
        text += ":" + std::to_string(error.line);
    }
    return text + ": " + error.message;
}

}  // namespace rules
