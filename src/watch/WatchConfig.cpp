#include "watch/WatchConfig.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Strings.h"
#include "files/InputFile.h"
#include "files/Lines.h"
#include "files/Paths.h"

namespace {

// The value without a comment after it: ";" or "#" after a space or a tab.
std::string WithoutComment(std::string_view value) {
    for (std::size_t i = 1; i < value.size(); ++i) {
        if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
            return Trimmed(value.substr(0, i));
        }
    }
    return Trimmed(value);
}

// What one line's key is given, and where.
struct KeyLine {
    const std::string& value;
    std::string where;  // "PATH:LINE"
};

struct Parsing {
    WatchConfig config;
    std::string folder;
    int listLine = 0;
    int watchlistLine = 0;
    std::vector<std::string> problems;

    void problem(const std::string& where, const std::string& what) {
        problems.push_back(where + ": " + what);
    }
    std::string pathOf(const std::string& value) const { return files::InFolder(folder, value); }
};

bool TryBool(const std::string& value, bool& into) {
    if (value == "true") {
        into = true;
        return true;
    }
    if (value == "false") {
        into = false;
        return true;
    }
    return false;
}

bool TryWhole(const std::string& value, long low, long high, long& into) {
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    into = std::stol(value);
    return into >= low && into <= high;
}

void SetBool(Parsing& parsing, const KeyLine& line, bool& into) {
    if (!TryBool(line.value, into)) {
        parsing.problem(line.where, "'" + line.value + "' is neither true nor false");
    }
}

void SetUrl(Parsing& parsing, const KeyLine& line, EndpointRole role,
            std::optional<RedactedUrl>& into) {
    // An empty URL leaves the endpoint off, so a template's section can stay.
    if (line.value.empty()) {
        return;
    }
    std::string problem;
    into = RedactedUrl::Make(line.value, role, problem);
    if (!into) {
        parsing.problem(line.where, problem);
    }
}

void SetSecret(const KeyLine& line, std::optional<Secret>& into) {
    if (!line.value.empty()) {
        into = Secret(line.value);
    }
}

struct Key {
    const char* section;
    const char* name;
    std::function<void(Parsing&, const KeyLine&, int lineNumber)> take;
};

// Every key there is; a key not here is an error.
const std::vector<Key>& Keys() {
    static const std::vector<Key> keys = {
        {"servers", "list",
         [](Parsing& p, const KeyLine& line, int number) {
             p.listLine = number;
             if (line.value.empty()) {
                 p.problem(line.where, "the list names no file");
             } else {
                 p.config.listPath = p.pathOf(line.value);
             }
         }},
        {"servers", "interval",
         [](Parsing& p, const KeyLine& line, int) {
             long seconds = 0;
             if (!TryWhole(line.value, kShortestWatchInterval.count(),
                           kLongestWatchInterval.count(), seconds)) {
                 p.problem(line.where, "the interval '" + line.value +
                                           "' is not a number of seconds from " +
                                           std::to_string(kShortestWatchInterval.count()) + " to " +
                                           std::to_string(kLongestWatchInterval.count()));
             } else {
                 p.config.interval = std::chrono::seconds(seconds);
             }
         }},
        {"events", "joins",
         [](Parsing& p, const KeyLine& line, int) { SetBool(p, line, p.config.events.joins); }},
        {"events", "full",
         [](Parsing& p, const KeyLine& line, int) { SetBool(p, line, p.config.events.full); }},
        {"events", "empty_minutes",
         [](Parsing& p, const KeyLine& line, int) {
             long minutes = 0;
             if (!TryWhole(line.value, 0, kLongestEmptyMinutes, minutes)) {
                 p.problem(line.where, "empty_minutes '" + line.value +
                                           "' is not a number of minutes from 0 (off) to " +
                                           std::to_string(kLongestEmptyMinutes));
             } else {
                 p.config.events.emptyMinutes = static_cast<int>(minutes);
             }
         }},
        {"events", "watchlist",
         [](Parsing& p, const KeyLine& line, int number) {
             p.watchlistLine = number;
             if (!line.value.empty()) {
                 p.config.watchlistPath = p.pathOf(line.value);
             }
         }},
        {"discord", "webhook",
         [](Parsing& p, const KeyLine& line, int) {
             SetUrl(p, line, EndpointRole::DiscordWebhook, p.config.discordWebhook);
         }},
        {"ntfy", "topic",
         [](Parsing& p, const KeyLine& line, int) {
             SetUrl(p, line, EndpointRole::NtfyTopic, p.config.ntfyTopic);
         }},
        {"ntfy", "token",
         [](Parsing& p, const KeyLine& line, int) { SetSecret(line, p.config.ntfyToken); }},
        {"webhook", "url",
         [](Parsing& p, const KeyLine& line, int) {
             SetUrl(p, line, EndpointRole::Webhook, p.config.webhookUrl);
         }},
        {"webhook", "secret",
         [](Parsing& p, const KeyLine& line, int) { SetSecret(line, p.config.webhookSecret); }},
    };
    return keys;
}

bool IsSection(const std::string& name) {
    return std::any_of(Keys().begin(), Keys().end(),
                       [&](const Key& key) { return name == key.section; });
}

Parsing Parse(const std::string& content, const std::string& path) {
    Parsing parsing;
    parsing.folder = files::FolderOf(path);
    const std::vector<Text> lines = files::SplitLines(files::WithoutUtf8Mark(content));
    std::string section;
    bool sectionKnown = false;
    std::set<std::string> sectionsSeen;
    std::set<std::string> keysSeen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const std::string where = path + ":" + std::to_string(number);
        const std::string line = Trimmed(lines[i].bytes());
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            const std::string heading = WithoutComment(line);
            if (heading.back() != ']') {
                parsing.problem(where, "a section heading is [NAME]");
                sectionKnown = false;
                continue;
            }
            section = Trimmed(std::string_view(heading).substr(1, heading.size() - 2));
            sectionKnown = IsSection(section);
            if (!sectionKnown) {
                // Its keys are not told one by one: the section is the mistake.
                parsing.problem(where, "unknown section [" + section +
                                           "] (known: servers, events, discord, ntfy, webhook)");
            } else if (!sectionsSeen.insert(section).second) {
                parsing.problem(where, "section [" + section + "] is given twice");
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            parsing.problem(where, "not a 'key = value' line");
            continue;
        }
        const std::string name = Trimmed(std::string_view(line).substr(0, equals));
        const std::string value = WithoutComment(std::string_view(line).substr(equals + 1));
        if (section.empty()) {
            parsing.problem(where, "key '" + name + "' comes before any [section]");
            continue;
        }
        if (!sectionKnown) {
            continue;
        }
        const auto key = std::find_if(Keys().begin(), Keys().end(), [&](const Key& k) {
            return section == k.section && name == k.name;
        });
        if (key == Keys().end()) {
            parsing.problem(where, "unknown key '" + name + "' in [" + section + "]");
            continue;
        }
        if (!keysSeen.insert(section + "." + name).second) {
            parsing.problem(where, "key '" + name + "' is given twice in [" + section + "]");
            continue;
        }
        key->take(parsing, KeyLine{.value = value, .where = where}, number);
    }
    if (parsing.listLine == 0) {
        parsing.problem(path, "no server list: [servers] needs 'list = FILE'");
    }
    if (parsing.config.ntfyToken && !parsing.config.ntfyTopic) {
        parsing.problem(path, "[ntfy] has a token but no topic");
    }
    if (parsing.config.webhookSecret && !parsing.config.webhookUrl) {
        parsing.problem(path, "[webhook] has a secret but no url");
    }
    return parsing;
}

std::string Utf8Message(const Failure& failure) {
    return cp1250::ToUtf8(failure.message());
}

}  // namespace

ConfigReading ParseWatchConfig(const std::string& content, const std::string& path) {
    Parsing parsing = Parse(content, path);
    ConfigReading reading;
    reading.problems = std::move(parsing.problems);
    if (reading.problems.empty()) {
        reading.config = std::move(parsing.config);
    }
    return reading;
}

std::vector<Text> ParseWatchlist(const std::string& content) {
    std::vector<Text> nicks;
    for (const Text& line : files::SplitLines(files::WithoutUtf8Mark(content))) {
        const std::string nick = Trimmed(line.bytes());
        if (!nick.empty() && nick[0] != '#') {
            nicks.push_back(cp1250::FromUtf8(nick));
        }
    }
    return nicks;
}

SetupReading ReadWatchSetup(const std::string& path) {
    SetupReading reading;
    files::InputFileStart file;
    try {
        file = files::ReadInputFile(path, kLongestConfigFile);
    } catch (const Failure& failure) {
        reading.problems.push_back(path + ": " + Utf8Message(failure));
        return reading;
    }
    if (!file.whole) {
        reading.problems.push_back(path + ": it is longer than " +
                                   std::to_string(kLongestConfigFile / 1024) +
                                   " KiB, more than any configuration");
        return reading;
    }
    if (file.readableByOthers) {
        reading.problems.push_back(
            path +
            ": others than its owner may read it, and it holds secrets (webhook URLs, tokens); "
            "it is refused until only its owner may: chmod 600 " +
            path);
        return reading;
    }
    Parsing parsing = Parse(file.bytes, path);
    reading.problems = std::move(parsing.problems);
    WatchSetup setup;
    if (parsing.listLine != 0 && !parsing.config.listPath.empty()) {
        try {
            setup.servers = ServersOfFile(parsing.config.listPath);
            if (setup.servers.empty()) {
                reading.problems.push_back(path + ":" + std::to_string(parsing.listLine) + ": " +
                                           parsing.config.listPath + ": it lists no server");
            }
        } catch (const Failure& failure) {
            reading.problems.push_back(path + ":" + std::to_string(parsing.listLine) + ": " +
                                       parsing.config.listPath + ": " + Utf8Message(failure));
        }
    }
    if (!parsing.config.watchlistPath.empty()) {
        try {
            const files::InputFileStart list =
                files::ReadInputFile(parsing.config.watchlistPath, kLongestConfigFile);
            if (!list.whole) {
                throw Failure("it is longer than " + IntToText(kLongestConfigFile / 1024) + " KiB");
            }
            setup.watchlist = ParseWatchlist(list.bytes);
        } catch (const Failure& failure) {
            reading.problems.push_back(path + ":" + std::to_string(parsing.watchlistLine) + ": " +
                                       parsing.config.watchlistPath + ": " + Utf8Message(failure));
        }
    }
    if (reading.problems.empty()) {
        setup.config = std::move(parsing.config);
        reading.setup = std::move(setup);
    }
    return reading;
}
