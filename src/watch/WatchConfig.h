#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "query/ServerAddress.h"
#include "rules/RuleSpec.h"
#include "status/ServerWatch.h"
#include "watch/Endpoint.h"
#include "watch/PasswordsFile.h"

// zorbalin-watch's configuration: one INI file of fixed sections and keys
// (WatchConfigKeys: [servers] list, interval; [events] joins, full ...;
// [admin] passwords, lift_bans, ban_everywhere; [register] file, journal_days;
// [rules] file; and a section for each destination, DestinationKinds()), read by inih and checked
// strictly, so that a misspelt key is told rather than silently left at its default: an unknown
// section or key, a key given twice, a bad value or a line that is no "key = value" is an error
// naming the file and the line. Comments start with ";" or "#", at the start of a line or after a
// space. Texts are UTF-8. Relative paths are taken from the configuration file's folder, so that a
// service finds what its file names wherever it was started.

inline constexpr std::chrono::seconds kDefaultWatchInterval{10};
inline constexpr std::chrono::seconds kShortestWatchInterval{3};
inline constexpr std::chrono::seconds kLongestWatchInterval{300};
// A week: "empty for longer" is no news anyone waits for.
inline constexpr int kLongestEmptyMinutes = 7 * 24 * 60;
// The poll journal keeps at most a year of answered replies.
inline constexpr int kLongestJournalDays = 366;
inline constexpr int kDefaultJournalDays = 7;
// More than any configuration or watch list of nicks needs.
inline constexpr std::size_t kLongestConfigFile = 64 * 1024;

// What the configuration knows of one kind of destination: a section of its
// own, whose URL key turns it on (left out or empty: off) and whose secret
// key, if it has one, goes with that URL. Each kind's request and what it
// keeps are its destination's (Destination.h).
struct DestinationKind {
    std::string section;    // "ntfy"; the kind's name in the log too
    std::string urlKey;     // "topic"
    EndpointRole role;      // the URL's form
    std::string secretKey;  // "token"; empty: none
};

// The kinds zorbalin-watch has, in the order it tells them.
const std::vector<DestinationKind>& DestinationKinds();

// One destination the configuration turns on.
struct DestinationConfig {
    std::string kind;  // its kind's section
    RedactedUrl url;
    std::optional<Secret> secret;
};

// The passwords file's name beside the configuration when [admin] names
// none.
inline constexpr char kPasswordsFileName[] = "passwords";

// What the service does as the administrator of the servers it has a
// password for ([admin]).
struct AdminSettings {
    // The passwords file: `passwords`, else (left out or empty) "passwords"
    // beside the configuration.
    std::string passwordsPath;
    // Whether the file must be there: `passwords` names it. The default
    // one may be missing: then no server is administered.
    bool passwordsNamed = false;
    bool liftBans = true;
    bool banEverywhere = false;
};

// The register the service keeps ([register]).
struct RegisterKeeping {
    std::string file;  // empty: the default (the state folder's, or the user's own)
    int journalDays = kDefaultJournalDays;  // 0: no journal
};

struct WatchConfig {
    std::string listPath;
    std::chrono::seconds interval = kDefaultWatchInterval;
    WatchEventSwitches events;
    std::string watchlistPath;  // empty: no watch list
    AdminSettings admin;
    RegisterKeeping registerKeeping;
    // The rules file ([rules] file, rules/RulesFile.h); empty: no rules.
    std::string rulesFile;
    // In the order of their kinds, each kind at most once.
    std::vector<DestinationConfig> destinations;
};

// Every key there is, section by section in the order the manual page gives
// them: the fixed ones, then each destination kind's.
struct ConfigKeyName {
    std::string section;
    std::string name;
};
std::vector<ConfigKeyName> WatchConfigKeys(
    const std::vector<DestinationKind>& kinds = DestinationKinds());

// The configuration's text as read from `path` (which only names the file in
// the problems and anchors relative paths). Every problem is one line,
// "PATH:LINE: what is wrong", or "PATH: ..." for what is missing; none
// repeats a secret. The configuration is there only when there is no
// problem.
struct ConfigReading {
    std::optional<WatchConfig> config;
    std::vector<std::string> problems;
};
// `kinds` are the destinations it knows; a test may add one of its own.
ConfigReading ParseWatchConfig(const std::string& content, const std::string& path,
                               const std::vector<DestinationKind>& kinds = DestinationKinds());

// Everything zorbalin-watch starts from: the configuration, the servers of
// its list (with their names), the nicks of its watch list, and the
// passwords of the servers it administers.
struct WatchSetup {
    WatchConfig config;
    std::vector<ServerAddress> servers;
    std::vector<Text> watchlist;
    std::vector<ServerPassword> passwords;
    // The rules file's rules; none without [rules] file.
    rules::RuleSet rules;
};
struct SetupReading {
    std::optional<WatchSetup> setup;
    std::vector<std::string> problems;
};

// Reads the file at `path` (bounded, as every file a user names), refusing
// one that others than its owner may read, as ssh refuses such a key: it
// holds the endpoints' secrets. Then the server list and the watch list it
// names; a list that cannot be read is a problem at its key's line. Then the
// passwords file ([admin] passwords, else the one beside the configuration
// if there is one), refused as a whole on any problem. Then the rules file,
// whose first problem is told as "RULES:LINE: ..." (rules::Describe); a
// rule's servers must each be a listed server, by its name or HOST:PORT.
SetupReading ReadWatchSetup(const std::string& path,
                            const std::vector<DestinationKind>& kinds = DestinationKinds());

// The rules file's rules (`file` UTF-8), or its first problem, "FILE:LINE:
// ...": one the reader found, or a rule for a server the list does not hold
// (a name misspelt would leave the rule silently idle). --backtest reads
// its file through this too, so that it refuses what the service would.
std::optional<std::string> ReadRulesOf(const std::string& file,
                                       const std::vector<ServerAddress>& servers,
                                       rules::RuleSet& into);

// Reads a file that holds secrets as the configuration is read: at most
// `limit` bytes, refused while others than its owner may read or write it.
// The problem, "PATH: ...", or none and the file's bytes.
struct SecretsFileKind {
    std::string name;   // "configuration": what no such file is longer than
    std::string holds;  // "webhook URLs, tokens": the secrets it holds
};
std::optional<std::string> ReadSecretsFile(const std::string& path, std::size_t limit,
                                           const SecretsFileKind& kind, std::string& bytes);

// The nicks of a watch list file: one a line, UTF-8, blank lines and lines
// starting with "#" left out, spaces around a nick dropped.
std::vector<Text> ParseWatchlist(const std::string& content);
