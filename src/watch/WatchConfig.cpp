/*
 * Reads the service's configuration, and the files it names, into one setup or a list of problems.
 * Parse feeds the text to inih line by line through NextLine; inih hands each key back to
 * IniReading::take, which checks it and runs the matching row of the key table, and that row
 * writes into the Parsing. Mistakes are mostly collected instead of ending the reading, so one run
 * can tell several, and a result is handed over when there are none. ReadWatchSetup then reads the
 * server list before the passwords and the rules, because both are read against its servers.
 */
#include "watch/WatchConfig.h"

#include <ini.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <variant>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Strings.h"
#include "files/InputFile.h"
#include "files/Lines.h"
#include "files/Paths.h"
#include "rules/RulesFile.h"

namespace {

// What one line's key is given, and where.
struct KeyLine {
    // Refers to a string that TakeKey makes for one call, so whoever takes the key copies what is
    // to be kept.
    const std::string& value;
    std::string where;  // "PATH:LINE"
};

// A destination's section as far as it has been read.
struct DestinationKeys {
    std::optional<RedactedUrl> url;
    std::optional<Secret> secret;
};

// All that one reading gathers. The two line numbers stay 0 until their key is seen, which no real
// line can be, as lines count from 1; ReadWatchSetup uses them to tell a failure of the named file
// at the line that names it.
struct Parsing {
    WatchConfig config;
    std::map<std::string, DestinationKeys> destinations;  // by section
    std::string folder;
    int listLine = 0;
    int watchlistLine = 0;
    std::vector<std::string> problems;

    void problem(const std::string& where, const std::string& what) {
        problems.push_back(where + ": " + what);
    }
    std::string pathOf(const std::string& value) const { return files::InFolder(folder, value); }
};

// Exact, lower-case words: "True" or "1" is refused and leaves `into` as it was, so the setting
// keeps its default.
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

// Digits alone, so "-5" and "+5" are refused while "0030" is 30. Nine digits at most keeps
// std::stol from overflowing even where long has 32 bits (999999999 fits). A number out of range
// has already been written to `into` when this returns false, so callers use it after true alone.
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

// An empty value counts as no secret, so a template can keep the key without TakeDestinations
// asking for a URL to go with it.
void SetSecret(const KeyLine& line, std::optional<Secret>& into) {
    if (!line.value.empty()) {
        into = Secret(line.value);
    }
}

// One row of the key table. `take` is given the Parsing as an argument and does not hold one, so
// the table can be built with no file at hand, as WatchConfigKeys does for the names.
struct Key {
    std::string section;
    std::string name;
    std::function<void(Parsing&, const KeyLine&, int lineNumber)> take;
};

// Every key there is, each destination's after the fixed ones; a key not
// here is an error.
std::vector<Key> Keys(const std::vector<DestinationKind>& kinds) {
    std::vector<Key> keys = {
        {"servers", "list",
         [](Parsing& p, const KeyLine& line, int number) {
             // Noted before the value is looked at: an empty "list =" is then told as that, and
             // Parse does not add that the key is missing.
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
             // Kept because the file is opened later, in ReadWatchSetup, which tells a failure at
             // this line.
             p.watchlistLine = number;
             if (!line.value.empty()) {
                 p.config.watchlistPath = p.pathOf(line.value);
             }
         }},
        {"admin", "passwords",
         [](Parsing& p, const KeyLine& line, int) {
             // An empty value keeps the path Parse set beforehand and does not mark the file as
             // named.
             if (!line.value.empty()) {
                 p.config.admin.passwordsNamed = true;
                 p.config.admin.passwordsPath = p.pathOf(line.value);
             }
         }},
        {"admin", "lift_bans",
         [](Parsing& p, const KeyLine& line, int) { SetBool(p, line, p.config.admin.liftBans); }},
        {"admin", "ban_everywhere",
         [](Parsing& p, const KeyLine& line, int) {
             SetBool(p, line, p.config.admin.banEverywhere);
         }},
        {"register", "file",
         [](Parsing& p, const KeyLine& line, int) {
             // Left empty, the choice falls to RegisterFileFor: the state folder if there is one,
             // else the user's own file.
             p.config.registerKeeping.file = line.value.empty() ? "" : p.pathOf(line.value);
         }},
        {"register", "journal_days",
         [](Parsing& p, const KeyLine& line, int) {
             long days = 0;
             if (!TryWhole(line.value, 0, kLongestJournalDays, days)) {
                 p.problem(line.where, "journal_days '" + line.value +
                                           "' is not a number of days from 0 (none) to " +
                                           std::to_string(kLongestJournalDays));
             } else {
                 p.config.registerKeeping.journalDays = static_cast<int>(days);
             }
         }},
        {"rules", "file",
         [](Parsing& p, const KeyLine& line, int) {
             // Empty means no rules: ReadWatchSetup then skips ReadRulesOf.
             p.config.rulesFile = line.value.empty() ? "" : p.pathOf(line.value);
         }},
    };
    for (const DestinationKind& kind : kinds) {
        // The lambda keeps its own copy of the kind, so the table does not depend on `kinds`
        // staying alive.
        keys.push_back({kind.section, kind.urlKey, [kind](Parsing& p, const KeyLine& line, int) {
                            SetUrl(p, line, kind.role, p.destinations[kind.section].url);
                        }});
        // A kind without a secret gets no second row, so a "token" under [discord] is told as an
        // unknown key.
        if (!kind.secretKey.empty()) {
            keys.push_back(
                {kind.section, kind.secretKey, [kind](Parsing& p, const KeyLine& line, int) {
                     SetSecret(line, p.destinations[kind.section].secret);
                 }});
        }
    }
    return keys;
}

// The sections, in the table's order: made from it, so that a new key's
// section is known at once.
std::vector<std::string> Sections(const std::vector<Key>& keys) {
    std::vector<std::string> sections;
    for (const Key& key : keys) {
        // A section has a row for each of its keys, so it comes up repeatedly; searching the
        // result keeps the order of first appearance, where a std::set would sort the names.
        if (std::find(sections.begin(), sections.end(), key.section) == sections.end()) {
            sections.emplace_back(key.section);
        }
    }
    return sections;
}

// For the "known:" part of a message; with DestinationKinds() it reads "servers, events, admin,
// register, rules, discord, ntfy, webhook".
std::string SectionList(const std::vector<Key>& keys) {
    std::string list;
    for (const std::string& section : Sections(keys)) {
        list += (list.empty() ? "" : ", ") + section;
    }
    return list;
}

bool IsSection(const std::vector<Key>& keys, const std::string& name) {
    const std::vector<std::string> sections = Sections(keys);
    return std::find(sections.begin(), sections.end(), name) != sections.end();
}

// A line longer than this is refused rather than cut: far more than any
// endpoint's URL needs.
constexpr int kLongestLine = 2048;

// inih tokenizes the file (sections, "key = value", comments) and calls
// TakeKey for each key; the strictness is ours. The lines come to it through
// NextLine, from our own split, so that a line too long is told and each
// key's [section] heading is known by its line.
struct IniReading {
    // These references point at Parse's locals and arguments, so an IniReading must not outlive
    // that call.
    Parsing& parsing;
    const std::vector<Key>& keys;
    const std::string& path;
    std::vector<Text> lines;
    // Raised as a line is handed over, so it is then that line's number counted from 1, the same
    // count inih gives to TakeKey.
    std::size_t fed = 0;  // lines given to inih so far
    int headingLine = 0;  // of the last "[" line fed
    // That line has no "]": inih refuses it (the first such line is its
    // error) and goes on in the section before, whose keys these are not.
    bool headingBroken = false;
    std::set<int> headingsTold{};
    std::map<std::string, int> headingOf{};  // each section's first heading line
    std::set<std::string> keysSeen{};

    std::string where(int number) const { return path + ":" + std::to_string(number); }
    // Once per heading: an unknown section's keys are not told one by one,
    // the section is the mistake.
    void headingProblem(const std::string& what) {
        // insert reports true the first time a line number goes in; the later keys under the same
        // heading come here again and add nothing.
        if (headingsTold.insert(headingLine).second) {
            parsing.problem(where(headingLine), what);
        }
    }
    void take(const std::string& section, const std::string& name, const std::string& value,
              int number);
};

// Checks one key from the outside in: the line's form, its heading, its section, the key's name,
// its repetition. The first check that fails usually ends it, so a key under an unknown section is
// not also told as an unknown key.
void IniReading::take(const std::string& section, const std::string& name, const std::string& value,
                      int number) {
    // The raw line is fetched again because inih has already split it and no longer says which
    // separator it found.
    const std::string& line = lines[static_cast<std::size_t>(number - 1)].bytes();
    if (line.find_first_of("=:") != line.find('=')) {
        // inih takes "key: value" too; this file has one way.
        parsing.problem(where(number), "not a 'key = value' line");
        return;
    }
    // Nothing is told here: the heading has already made ini_parse_stream report an error, which
    // Parse turns into a problem.
    if (headingBroken) {
        return;
    }
    if (section.empty()) {
        parsing.problem(where(number), "key '" + name + "' comes before any [section]");
        return;
    }
    if (!IsSection(keys, section)) {
        headingProblem("unknown section [" + section + "] (known: " + SectionList(keys) + ")");
        return;
    }
    if (const auto [first, fresh] = headingOf.emplace(section, headingLine);
        !fresh && first->second != headingLine) {
        headingProblem("section [" + section + "] is given twice");
    }
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const Key& k) {
        return section == k.section && name == k.name;
    });
    if (key == keys.end()) {
        parsing.problem(where(number), "unknown key '" + name + "' in [" + section + "]");
        return;
    }
    // Noted before the value is read, so a second "interval" is refused even if the first was not
    // a valid one; the second value is not taken.
    if (!keysSeen.insert(section + "." + name).second) {
        parsing.problem(where(number), "key '" + name + "' is given twice in [" + section + "]");
        return;
    }
    key->take(parsing, KeyLine{.value = value, .where = where(number)}, number);
}

// Stands in for fgets: it writes one line, ended by a zero byte, into inih's buffer and returns
// null at the end. It must hand over exactly one line per call, since inih numbers lines by its
// calls and take uses that number as an index into `lines`.
char* NextLine(char* into, int room, void* stream) {
    IniReading& reading = *static_cast<IniReading*>(stream);
    if (reading.fed == reading.lines.size()) {
        return nullptr;
    }
    const std::string& line = reading.lines[reading.fed++].bytes();
    const int number = static_cast<int>(reading.fed);
    // `room` includes the ending zero byte, hence >=: with room for 2049 bytes, a line of 2048
    // goes through and one of 2049 is told.
    if (line.size() >= static_cast<std::size_t>(room)) {
        reading.parsing.problem(reading.where(number),
                                "the line is longer than " + std::to_string(room - 1) + " bytes");
        // An empty line goes in its place, not the next one, so that inih's line numbers stay in
        // step with `lines`.
        into[0] = '\0';
        return into;
    }
    // Noted before inih sees the line, so when TakeKey is called for a key, headingLine is already
    // that of the heading above it. Trimming lets an indented heading count too.
    if (const std::string text = Trimmed(line); text.starts_with('[')) {
        reading.headingLine = number;
        reading.headingBroken = text.find(']') == std::string::npos;
    }
    std::memcpy(into, line.data(), line.size());
    into[line.size()] = '\0';
    return into;
}

// A return of 0 would make inih count the line as an error, and Parse would then tell it again as
// neither a heading nor a key.
int TakeKey(void* user, const char* section, const char* name, const char* value, int number) {
    static_cast<IniReading*>(user)->take(section, name, value, number);
    return 1;  // every problem is told by take
}

// Debian's libinih reads its options at run time; the Windows build compiles
// the same source. These make it read the file as this program documents it.
void SetIniOptions() {
    // Static because inih keeps the pointer and reads the characters later, while parsing.
    static char commentStarts[] = ";#";
    // An indented line is a line of its own, not more of the value above.
    ini_allow_multiline = false;
    // Within a line inih starts a comment at these characters after whitespace alone: "x#y" stays
    // whole, "x #y" gives "x". A URL with a '#' inside it is therefore not cut.
    ini_inline_comment_prefixes = commentStarts;
    ini_start_comment_prefixes = commentStarts;
    // One more than the longest line, for the ending zero byte NextLine writes.
    ini_max_line = kLongestLine + 1;
}

// The destinations turned on, in the order of their kinds; a secret without
// its URL is a mistake, as it has nowhere to go.
void TakeDestinations(Parsing& parsing, const std::vector<DestinationKind>& kinds,
                      const std::string& path) {
    for (const DestinationKind& kind : kinds) {
        // A section the file does not have gets an empty entry here; with neither URL nor secret
        // it falls through both branches and the destination stays off.
        DestinationKeys& keys = parsing.destinations[kind.section];
        if (keys.url) {
            parsing.config.destinations.push_back(
                {.kind = kind.section, .url = *keys.url, .secret = keys.secret});
        } else if (keys.secret) {
            parsing.problem(
                path, "[" + kind.section + "] has a " + kind.secretKey + " but no " + kind.urlKey);
        }
    }
}

// The order matters: the folder is set before any path is resolved, the default passwords path
// before the keys that may replace it, and inih's options, which are globals of the library,
// before it runs. The caller must look at `problems` before using the config.
Parsing Parse(const std::string& content, const std::string& path,
              const std::vector<DestinationKind>& kinds) {
    const std::vector<Key> keys = Keys(kinds);
    Parsing parsing;
    parsing.folder = files::FolderOf(path);
    // The passwords are looked for beside the configuration unless it says
    // otherwise: the service's copy of both is in one folder.
    parsing.config.admin.passwordsPath = parsing.pathOf(kPasswordsFileName);
    IniReading reading{.parsing = parsing,
                       .keys = keys,
                       .path = path,
                       .lines = files::SplitLines(files::WithoutUtf8Mark(content))};
    SetIniOptions();
    // Gives 0 when every line was understood, or the number of the first that was not.
    const int badLine = ini_parse_stream(NextLine, &reading, TakeKey, &reading);
    if (badLine > 0) {
        // inih names the first such line only.
        parsing.problem(reading.where(badLine),
                        "neither a [section] heading nor a 'key = value' line");
    }
    if (parsing.listLine == 0) {
        parsing.problem(path, "no server list: [servers] needs 'list = FILE'");
    }
    // After the last line, because a section may give its secret before its URL.
    TakeDestinations(parsing, kinds, path);
    return parsing;
}

// Failures carry their message in code page 1250, while the problems are UTF-8; without this,
// accented letters would come out broken.
std::string Utf8Message(const Failure& failure) {
    return cp1250::ToUtf8(failure.message());
}

// Whether a rule's `servers` entry is a listed server: its name in the list
// or its HOST:PORT.
bool IsListed(const std::vector<ServerAddress>& servers, const Text& name) {
    // A server without a name is left out of the name comparison, or an empty entry would match
    // it. A named server can still be given by its HOST:PORT.
    return std::any_of(servers.begin(), servers.end(), [&](const ServerAddress& server) {
        return (!server.name.empty() && server.name == name) || Describe(server) == name;
    });
}

}  // namespace

// Gives the first mistake found, or nothing when the rules are good. `into` is written at the very
// end, so on a mistake it keeps what it had.
std::optional<std::string> ReadRulesOf(const std::string& file,
                                       const std::vector<ServerAddress>& servers,
                                       rules::RuleSet& into) {
    // Through u8string, so that the bytes are read as UTF-8 on Windows too and not in the system's
    // code page.
    const std::filesystem::path path(std::u8string(file.begin(), file.end()));
    rules::RulesOutcome outcome = rules::ReadRulesFile(path);
    if (const auto* error = std::get_if<rules::RulesError>(&outcome)) {
        return rules::Describe(*error, file);
    }
    rules::RuleSet& read = std::get<rules::RuleSet>(outcome);
    for (const rules::Rule& rule : read.rules) {
        for (const Text& name : rule.servers.names) {
            // With no servers the names are not checked: ReadWatchSetup comes here with none when
            // the list is missing, empty or unreadable, which it has told already, and each named
            // server would otherwise look like a second mistake.
            if (!servers.empty() && !IsListed(servers, name)) {
                return rules::Describe(
                    {.line = rule.line,
                     .message = "rule '" + cp1250::ToUtf8(rule.name) + "': the server '" +
                                cp1250::ToUtf8(name) + "' is not in the server list"},
                    file);
            }
        }
    }
    into = std::move(read);
    return std::nullopt;
}

// The order here sets that of the key table's last rows and of the destinations in the config. The
// table is built at the first call and lives until the program ends, so the reference may be kept.
const std::vector<DestinationKind>& DestinationKinds() {
    static const std::vector<DestinationKind> kinds = {
        {.section = "discord",
         .urlKey = "webhook",
         .role = EndpointRole::DiscordWebhook,
         .secretKey = {}},
        {.section = "ntfy",
         .urlKey = "topic",
         .role = EndpointRole::NtfyTopic,
         .secretKey = "token"},
        {.section = "webhook",
         .urlKey = "url",
         .role = EndpointRole::Webhook,
         .secretKey = "secret"},
    };
    return kinds;
}

// Taken from the table the parser itself uses, so the names cannot drift from what it accepts; the
// functions that take values are not called.
std::vector<ConfigKeyName> WatchConfigKeys(const std::vector<DestinationKind>& kinds) {
    std::vector<ConfigKeyName> names;
    for (const Key& key : Keys(kinds)) {
        names.push_back({key.section, key.name});
    }
    return names;
}

// Checks the text alone and opens none of the files it names. With any problem the config is not
// handed over, not even the parts that were read well.
ConfigReading ParseWatchConfig(const std::string& content, const std::string& path,
                               const std::vector<DestinationKind>& kinds) {
    Parsing parsing = Parse(content, path, kinds);
    ConfigReading reading;
    reading.problems = std::move(parsing.problems);
    if (reading.problems.empty()) {
        reading.config = std::move(parsing.config);
    }
    return reading;
}

// One nick per line, in the file's order, repeats kept. Trimming comes before the test for '#', so
// an indented comment is skipped, but "Ann # friend" is a nick as a whole: a '#' further along
// starts no comment here.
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

// Returns what is wrong with the file, or nothing, and then `bytes` has its content; on a problem
// `bytes` is left alone. `kind` supplies the words for the messages.
std::optional<std::string> ReadSecretsFile(const std::string& path, std::size_t limit,
                                           const SecretsFileKind& kind, std::string& bytes) {
    files::InputFileStart file;
    try {
        file = files::ReadInputFile(path, limit);
    } catch (const Failure& failure) {
        return path + ": " + Utf8Message(failure);
    }
    if (!file.whole) {
        return path + ": it is longer than " + std::to_string(limit / 1024) +
               " KiB, more than any " + kind.name;
    }
    // Either right is enough to refuse the file; when others have both, the message names reading.
    if (file.readableByOthers || file.writableByOthers) {
        return path + ": others than its owner may " + (file.readableByOthers ? "read" : "write") +
               " it, and it holds secrets (" + kind.holds +
               "); it is refused until only its owner may: chmod 600 " + path;
    }
    bytes = std::move(file.bytes);
    return std::nullopt;
}

// Reads everything the service starts from. After the configuration itself, each file is tried
// even if an earlier one failed, so that one start tells the mistakes of all of them.
SetupReading ReadWatchSetup(const std::string& path, const std::vector<DestinationKind>& kinds) {
    SetupReading reading;
    std::string bytes;
    if (const std::optional<std::string> problem =
            ReadSecretsFile(path, kLongestConfigFile,
                            {.name = "configuration", .holds = "webhook URLs, tokens"}, bytes)) {
        reading.problems.push_back(*problem);
        // Without the configuration's text there is nothing further to check.
        return reading;
    }
    Parsing parsing = Parse(bytes, path, kinds);
    reading.problems = std::move(parsing.problems);
    WatchSetup setup;
    // A missing or empty "list" was told by Parse already, so it is passed over here without a
    // second message.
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
                // Thrown to the catch just below, so that it gets the same "PATH:LINE: FILE:" in
                // front as a file that cannot be read.
                throw Failure("it is longer than " + IntToText(kLongestConfigFile / 1024) + " KiB");
            }
            setup.watchlist = ParseWatchlist(list.bytes);
        } catch (const Failure& failure) {
            reading.problems.push_back(path + ":" + std::to_string(parsing.watchlistLine) + ": " +
                                       parsing.config.watchlistPath + ": " + Utf8Message(failure));
        }
    }
    // Passwords are read against the listed servers; with none, that step is left out and the
    // list's own problem stands alone.
    if (!setup.servers.empty()) {
        PasswordsReading passwords = ReadPasswordsFile(
            parsing.config.admin.passwordsPath, parsing.config.admin.passwordsNamed, setup.servers);
        for (std::string& problem : passwords.problems) {
            reading.problems.push_back(std::move(problem));
        }
        setup.passwords = std::move(passwords.passwords);
    }
    if (!parsing.config.rulesFile.empty()) {
        if (std::optional<std::string> problem =
                ReadRulesOf(parsing.config.rulesFile, setup.servers, setup.rules)) {
            reading.problems.push_back(std::move(*problem));
        }
    }
    // All or nothing: `setup` stays empty if any step told a problem. The config is moved last
    // because its paths are used up to here.
    if (reading.problems.empty()) {
        setup.config = std::move(parsing.config);
        reading.setup = std::move(setup);
    }
    return reading;
}
