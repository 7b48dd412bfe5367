#include "base/Translation.h"

#include <vector>

#include <algorithm>
#include <atomic>

#include "base/Strings.h"

namespace translation {
namespace {

std::atomic<Hook> g_hook{nullptr};

// The primary language subtag in lower case: "pl" for "pl-PL" or "pl_PL".
std::string PrimarySubtag(const std::string& tag) {
    return AsciiLower(tag.substr(0, tag.find_first_of("-_.@")));
}

}  // namespace

void SetHook(Hook hook) {
    g_hook.store(hook);
}

std::string ChooseLanguage(const std::vector<std::string>& uiLanguages,
                           const std::vector<std::string>& translated) {
    const auto isTranslated = [&translated](const std::string& language) {
        return std::find(translated.begin(), translated.end(), language) != translated.end();
    };
    // The first language we have texts in wins, as Qt's own translation
    // loading walks the same list. "C" and "POSIX" mean no language was set:
    // the program's own Polish.
    for (const std::string& tag : uiLanguages) {
        const std::string primary = PrimarySubtag(tag);
        if (primary == "pl" || primary == "c" || primary == "posix" || primary.empty()) {
            return "pl";
        }
        if (isTranslated(primary)) {
            return primary;
        }
    }
    // Only languages we have no texts in: English is read far more widely
    // than Polish.
    return !uiLanguages.empty() && isTranslated("en") ? "en" : "pl";
}

}  // namespace translation

Text Tr(const char* context, const char* source) {
    const translation::Hook hook = translation::g_hook.load();
    return cp1250::FromUtf8(hook ? hook(context, source) : std::string(source));
}

Text WithArgs(const Text& pattern, std::initializer_list<Text> values) {
    Text text;
    std::vector<bool> used(values.size(), false);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto place = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (place < values.size() && !used[place]) {
                used[place] = true;
                text += *(values.begin() + place);
                ++i;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}

Text WithArg(const Text& pattern, const Text& value) {
    Text text = pattern;
    const std::size_t at = text.find("%1");
    if (at != Text::npos) {
        text.replace(at, 2, value);
    }
    return text;
}
