#include "exporter/WebConfig.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/Failure.h"
#include "base/Strings.h"
#include "exporter/HttpsServer.h"
#include "exporter/PasswordHash.h"
#include "files/InputFile.h"
#include "files/Paths.h"

namespace {

// The longest web configuration read: a few keys and a few dozen users.
constexpr std::size_t kLongestWebConfig = 256 * 1024;
// The longest certificate or key file checked to be readable.
constexpr std::size_t kLongestPemFile = 1024 * 1024;

// ---- The subset of YAML ----------------------------------------------------
//
// The toolkit's files are block mappings nested by indentation, with plain,
// single- or double-quoted scalars and comments; that is all this reader
// takes. Anything else (sequences, flow collections, anchors, tags,
// multi-line scalars, tabs in the indentation) is refused with its line
// rather than read as something it is not.

struct Entry;

// Null is a key with nothing after its colon; ParseYaml turns it into a Mapping when deeper lines
// follow. `scalar` and `entries` each matter only for their own kind.
struct Node {
    enum class Kind { Null, Scalar, Mapping };
    Kind kind = Kind::Null;
    std::string scalar;
    std::vector<Entry> entries;
};

struct Entry {
    std::string key;
    int line = 0;
    Node value;
};

// Thrown by the reader and by the key checks alike, and caught in ParseWebConfig. A line of 0
// leaves the line out of the message.
struct YamlError {
    int line;
    std::string what;
};

std::string LineText(int line) {
    return "line " + std::to_string(line);
}

// Characters that start something other than a plain scalar.
bool StartsOtherThanPlain(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    // strchr also finds the string's closing zero, so a text starting with a zero byte is refused
    // here too.
    if (std::strchr("[]{}&*!|>%@`,#?", text[0])) {
        return true;
    }
    // A dash starts a sequence entry only when alone or before a space: "- a" is refused, "-a" is
    // plain.
    return text[0] == '-' && (text.size() == 1 || text[1] == ' ');
}

// A quoted scalar at the start of `text`; `rest` is what follows the closing
// quote.
std::string Quoted(const std::string& text, int line, std::string& rest) {
    const char quote = text[0];
    std::string value;
    std::size_t i = 1;
    for (;; ++i) {
        if (i >= text.size()) {
            throw YamlError{line, "a quoted text does not end on its line"};
        }
        const char c = text[i];
        // Within single quotes a doubled quote stands for one, so 'it''s' gives it's; a lone one
        // ends the text. Backslashes are ordinary characters there.
        if (quote == '\'' && c == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                value += '\'';
                ++i;
                continue;
            }
            break;
        }
        if (quote == '"' && c == '"') {
            break;
        }
        if (quote == '"' && c == '\\') {
            // Steps onto the escaped character, so that an escaped double quote is not taken for
            // the closing one.
            if (++i >= text.size()) {
                throw YamlError{line, "a quoted text does not end on its line"};
            }
            // Pairs of the character after the backslash and what it becomes. The loop goes by
            // twos, so it compares only the first of each pair, and found[1] is the result.
            const char* const escapes = "\\\\\"\"//n\nt\t";
            const char* found = nullptr;
            for (const char* e = escapes; *e; e += 2) {
                if (*e == text[i]) {
                    found = e;
                }
            }
            if (!found) {
                throw YamlError{line, std::string("the escape \\") + text[i] +
                                          " is not read here (\\\\, \\\", \\/, \\n, \\t are)"};
            }
            value += found[1];
            continue;
        }
        value += c;
    }
    rest = text.substr(i + 1);
    return value;
}

// What is trimmed around keys and values: the space alone. A tab is refused in
// the indentation and anywhere else stays in the text it is in.
constexpr std::string_view kYamlBlank = " ";

// What follows a scalar or a key's colon: nothing, or a comment.
void ExpectEnd(const std::string& rest, int line) {
    const std::string left = Trimmed(rest, kYamlBlank);
    if (!left.empty() && (left[0] != '#' || rest.find_first_not_of(' ') == 0)) {
        throw YamlError{line, "unexpected '" + left + "'"};
    }
}

// The value after "key:", without its comment.
Node Value(const std::string& text, int line) {
    const std::string value = Trimmed(text, kYamlBlank);
    if (value.empty() || value[0] == '#') {
        return {};
    }
    Node node;
    node.kind = Node::Kind::Scalar;
    if (value[0] == '"' || value[0] == '\'') {
        std::string rest;
        node.scalar = Quoted(value, line, rest);
        ExpectEnd(rest, line);
        return node;
    }
    if (StartsOtherThanPlain(value)) {
        throw YamlError{line, "'" + value + "' is YAML this reader does not take"};
    }
    const std::size_t comment = value.find(" #");
    node.scalar = Trimmed(value.substr(0, comment), kYamlBlank);
    if (node.scalar.find(": ") != std::string::npos || node.scalar.back() == ':') {
        throw YamlError{line, "a value holds ': ' (quote it)"};
    }
    return node;
}

// "key: value" or "key:" of a line without its indentation; the value stays
// in `rest`.
std::string Key(const std::string& text, int line, std::string& rest) {
    std::string key;
    if (text[0] == '"' || text[0] == '\'') {
        key = Quoted(text, line, rest);
        if (rest.empty() || rest[0] != ':') {
            throw YamlError{line, "a key is followed by ':'"};
        }
        rest = rest.substr(1);
    } else {
        if (StartsOtherThanPlain(text)) {
            throw YamlError{line, "'" + text + "' is YAML this reader does not take"};
        }
        std::size_t colon = text.find(": ");
        if (colon == std::string::npos && text.back() == ':') {
            colon = text.size() - 1;
        }
        const std::size_t comment = text.find(" #");
        if (colon == std::string::npos || (comment != std::string::npos && comment < colon)) {
            throw YamlError{line, "'" + text + "' is no \"key: value\""};
        }
        key = Trimmed(text.substr(0, colon), kYamlBlank);
        rest = text.substr(colon + 1);
    }
    if (!rest.empty() && rest[0] != ' ') {
        throw YamlError{line, "a key's ':' is followed by a space"};
    }
    return key;
}

// Reads line by line, with a stack of the mappings still open. Each key line first settles by its
// indentation which mapping it belongs to, then adds one entry there. A text without keys gives an
// empty mapping, which Interpret turns into the defaults: plain HTTP and no users.
Node ParseYaml(const std::string& text) {
    Node root;
    root.kind = Node::Kind::Mapping;
    struct Level {
        int indent;
        Node* mapping;
    };
    // Outermost first. The pointers lead into the entry vectors of outer mappings, and stay valid
    // because deeper levels are popped before an outer vector grows.
    std::vector<Level> levels;
    Node* opened = nullptr;  // the value of the last "key:", which may nest
    int lineNumber = 0;
    bool content = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find_first_not_of(' ');
        // Skipped before the indentation is looked at, so blank lines and comments may stand at
        // any depth without closing a mapping.
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        if (line[first] == '\t') {
            throw YamlError{lineNumber, "a tab in the indentation (YAML indents with spaces)"};
        }
        // Accepted once, before the first key; a later '---' goes on to Key, which refuses it.
        if (!content && line.rfind("---", 0) == 0) {
            ExpectEnd(line.substr(3), lineNumber);
            content = true;
            continue;
        }
        content = true;
        const int indent = static_cast<int>(first);
        // The first key sets the indentation of the top level, which need not be 0.
        if (levels.empty()) {
            levels.push_back({indent, &root});
        } else if (indent > levels.back().indent) {
            // The last key already has a value, as when 'a: 1' is followed by a deeper 'b: 2'.
            if (!opened) {
                throw YamlError{lineNumber, "indented deeper than the key before it allows"};
            }
            opened->kind = Node::Kind::Mapping;
            levels.push_back({indent, opened});
        } else {
            while (levels.size() > 1 && indent < levels.back().indent) {
                levels.pop_back();
            }
            // The indentation must match a level still open: with keys at 0 and 4, a line at 2
            // closes the inner mapping and then fails against 0.
            if (indent != levels.back().indent) {
                throw YamlError{lineNumber, "indented unlike the keys before it"};
            }
        }
        std::string rest;
        const std::string key = Key(line.substr(first), lineNumber, rest);
        Node& mapping = *levels.back().mapping;
        const bool again = std::any_of(mapping.entries.begin(), mapping.entries.end(),
                                       [&key](const Entry& e) { return e.key == key; });
        if (again) {
            throw YamlError{lineNumber, "the key '" + key + "' is there twice"};
        }
        mapping.entries.push_back(
            {.key = key, .line = lineNumber, .value = Value(rest, lineNumber)});
        Node& value = mapping.entries.back().value;
        // Set anew after every entry, because the next push_back may move the entries and leave an
        // old pointer dangling.
        opened = value.kind == Node::Kind::Null ? &value : nullptr;
    }
    return root;
}

// ---- The toolkit's keys ----------------------------------------------------

// The toolkit's keys that this exporter does not serve.
constexpr const char* kUnsupportedTls[] = {
    "cert",
    "key",
    "client_ca_file",
    "client_ca",
    "client_allowed_sans",
    "cipher_suites",
    "curve_preferences",
    "min_version",
    "max_version",
    "prefer_server_cipher_suites",
};
constexpr const char* kUnsupportedHttp[] = {"http2", "headers"};

template <std::size_t N>
bool Among(const std::string& key, const char* const (&keys)[N]) {
    // `key` is a std::string, so this compares the characters and not the pointers.
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Always throws, as does Unknown, so callers need no return after it. `parent` is the dotted
// prefix of the key, empty at the top level.
void Unsupported(const Entry& entry, const std::string& parent) {
    throw YamlError{entry.line, parent + entry.key + " is not supported by zorbalin-exporter"};
}

void Unknown(const Entry& entry, const std::string& parent) {
    throw YamlError{entry.line, "unknown key '" + parent + entry.key + "'"};
}

// Refuses an empty quoted value as well as a missing one or a mapping. The reference points into
// the tree and lives as long as the entry.
const std::string& Scalar(const Entry& entry, const std::string& parent) {
    if (entry.value.kind != Node::Kind::Scalar || entry.value.scalar.empty()) {
        throw YamlError{entry.line, parent + entry.key + " needs a value"};
    }
    return entry.value.scalar;
}

void ReadTls(const Node& node, const std::string& folder, WebConfig& config) {
    const std::string parent = "tls_server_config.";
    for (const Entry& entry : node.entries) {
        if (entry.key == "cert_file") {
            config.certFile = files::InFolder(folder, Scalar(entry, parent));
        } else if (entry.key == "key_file") {
            config.keyFile = files::InFolder(folder, Scalar(entry, parent));
        } else if (entry.key == "client_auth_type") {
            // The toolkit's default, written out, asks for nothing.
            if (Scalar(entry, parent) != "NoClientCert") {
                Unsupported(entry, parent);
            }
        } else if (Among(entry.key, kUnsupportedTls)) {
            Unsupported(entry, parent);
        } else {
            Unknown(entry, parent);
        }
    }
}

void ReadUsers(const Node& node, WebConfig& config) {
    for (const Entry& entry : node.entries) {
        const std::string& hash = Scalar(entry, "basic_auth_users.");
        if (entry.key.empty() || entry.key.find(':') != std::string::npos) {
            throw YamlError{entry.line, "a user name is not empty and has no ':'"};
        }
        if (!IsBcryptHash(hash)) {
            throw YamlError{entry.line, "the password of '" + entry.key +
                                            "' is no bcrypt hash ($2y$, $2b$ or $2a$, cost, "
                                            "53 characters)"};
        }
        // Each check doubles in time with the cost: 14 is about a second,
        // 31 days. A cost that high would hold a core for every scrape.
        const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
        if (cost > kHighestBcryptCost) {
            throw YamlError{entry.line, "the bcrypt cost of '" + entry.key + "' is " +
                                            std::to_string(cost) + ": at most " +
                                            std::to_string(kHighestBcryptCost) +
                                            " is taken (10, as htpasswd -B gives, is enough)"};
        }
        config.users.push_back({.name = entry.key, .hash = hash});
    }
}

// A key that must hold a mapping (or nothing).
const Node& Section(const Entry& entry) {
    // A Null value passes and has no entries, so an empty section acts like one left out.
    if (entry.value.kind == Node::Kind::Scalar) {
        throw YamlError{entry.line, entry.key + " holds keys, not a value"};
    }
    return entry.value;
}

WebConfig Interpret(const Node& root, const std::string& folder, const WebAbilities& abilities) {
    WebConfig config;
    // Kept for the checks after the loop, which concern a whole section and not one of its keys.
    int tlsLine = 0;
    int usersLine = 0;
    for (const Entry& entry : root.entries) {
        if (entry.key == "tls_server_config") {
            ReadTls(Section(entry), folder, config);
            tlsLine = entry.line;
        } else if (entry.key == "basic_auth_users") {
            ReadUsers(Section(entry), config);
            usersLine = entry.line;
        } else if (entry.key == "http_server_config") {
            // Either call throws, so this section is accepted only when it holds no keys.
            for (const Entry& inner : Section(entry).entries) {
                if (Among(inner.key, kUnsupportedHttp)) {
                    Unsupported(inner, "http_server_config.");
                }
                Unknown(inner, "http_server_config.");
            }
        } else {
            Unknown(entry, "");
        }
    }
    // True when just one of the two is set. Past this check tls(), which looks at the certificate
    // alone, speaks for both.
    if (config.certFile.empty() != config.keyFile.empty()) {
        throw YamlError{tlsLine, config.certFile.empty() ? "tls_server_config has no cert_file"
                                                         : "tls_server_config has no key_file"};
    }
    if (config.tls() && !abilities.tls) {
        throw YamlError{tlsLine, "this build cannot serve TLS (tls_server_config)"};
    }
    if (!config.users.empty() && !abilities.bcrypt) {
        throw YamlError{usersLine, "this build cannot check bcrypt passwords (basic_auth_users)"};
    }
    return config;
}

void CheckReadable(const std::string& named, const std::string& path, const char* what) {
    try {
        // The content is read and dropped: this shows that the file can be read and is within the
        // limit, not that it holds a valid certificate or key.
        if (!files::ReadInputFile(path, kLongestPemFile).whole) {
            throw Failure("it is longer than 1 MiB");
        }
    } catch (const Failure& failure) {
        // Also catches the length failure thrown just above, so both get the same prefix. The
        // prefix is converted from UTF-8 before it is joined to the message.
        throw Failure(cp1250::FromUtf8(named + what + " " + path + ": ") + failure.message());
    }
}

}  // namespace

WebAbilities ThisBuildsWebAbilities() {
    return {.tls = CanServeTls(), .bcrypt = CanCheckBcrypt()};
}

bool IsBcryptHash(const std::string& hash) {
    static const char kAlphabet[] =
        "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The length is tested first, so the fixed positions below exist: '$2', a letter, '$', two
    // digits of cost, '$', then 53 characters from position 7, 60 in all. The test for a zero byte
    // is needed because strchr would match it with the closing zero of "aby".
    if (hash.size() != 60 || hash.compare(0, 2, "$2") != 0 ||
        std::strchr("aby", hash[2]) == nullptr || hash[2] == '\0' || hash[3] != '$' ||
        hash[6] != '$') {
        return false;
    }
    if (hash[4] < '0' || hash[4] > '3' || hash[5] < '0' || hash[5] > '9') {
        return false;
    }
    const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
    // The digit test above lets 00 to 39 through; this narrows it to 04 to 31.
    if (cost < 4 || cost > 31) {
        return false;
    }
    return std::all_of(hash.begin() + 7, hash.end(),
                       [](char c) { return c != '\0' && std::strchr(kAlphabet, c) != nullptr; });
}

std::optional<WebConfig> ParseWebConfig(const std::string& text, const std::string& folder,
                                        const WebAbilities& abilities, std::string& problem) {
    try {
        return Interpret(ParseYaml(text), folder, abilities);
    } catch (const YamlError& error) {
        // `problem` is written only on failure and keeps its old content otherwise.
        problem = error.line > 0 ? LineText(error.line) + ": " + error.what : error.what;
        return std::nullopt;
    }
}

WebConfig LoadWebConfig(const std::string& path) {
    const std::string named = "web config " + path + ": ";
    std::string text;
    try {
        const files::InputFileStart file = files::ReadInputFile(path, kLongestWebConfig);
        if (!file.whole) {
            throw Failure("it is longer than 256 KiB");
        }
        text = file.bytes;
    } catch (const Failure& failure) {
        throw Failure(cp1250::FromUtf8(named) + failure.message());
    }
    // The toolkit takes relative names from the file's own folder.
    const std::string folder = files::FolderOf(path);
    std::string problem;
    const std::optional<WebConfig> config =
        ParseWebConfig(text, folder, ThisBuildsWebAbilities(), problem);
    if (!config) {
        throw Failure(cp1250::FromUtf8(named + problem));
    }
    if (config->tls()) {
        CheckReadable(named, config->certFile, "cert_file");
        CheckReadable(named, config->keyFile, "key_file");
    }
    return *config;
}
