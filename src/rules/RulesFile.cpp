/*
 * Turns the bytes of a TOML rules file into a RuleSet, or into one RulesError with the line it
 * stands on. The bytes are first rewritten as ASCII, then parsed by toml++, and each [[rule]]
 * table then goes through its own RuleReader, which fetches values through Values. From there on,
 * problems go into one shared Reading instead of stopping the work, so half-filled rules may exist
 * for a while; ParseRules gives back the set only if that Reading holds no error. ReadRulesFile
 * puts reading from disk in front of this, and Describe turns an error into a line of text.
 */
#include "rules/RulesFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Failure.h"
#include "files/InputFile.h"
#include "files/Paths.h"

namespace rules {
namespace {

// --- Where the reading stands: the first problem in the file's order.

// toml++ keeps a table's keys sorted, not in the file's order, so the
// problem told is the one on the earliest line, whatever order they are met.
class Reading {
public:
    void fail(int line, std::string message) {
        if (!m_error || line < m_error->line) {
            m_error = RulesError{.line = line, .message = std::move(message)};
        }
    }
    // Empty means that no check has failed so far. It is final only when all rules and the checks
    // between them are done.
    const std::optional<RulesError>& error() const { return m_error; }

private:
    std::optional<RulesError> m_error;
};

// toml++ counts lines from 1, which leaves 0 free for errors that belong to no line.
int LineOf(const toml::node& node) {
    return static_cast<int>(node.source().begin.line);
}

// The key's own position, used where the key itself is the problem; problems of a value are told
// at the value's node.
int LineOf(const toml::key& key) {
    return static_cast<int>(key.source().begin.line);
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// --- Durations and times of day.

std::string DurationText(Seconds duration) {
    // Takes the largest unit that fits, then goes on with the remainder, so units worth nothing
    // are left out: 5400 gives 1h, leaves 1800, and ends as "1h30m". The result is written in the
    // form that ParseDuration reads.
    long long left = duration.count();
    // Zero fits no unit in the loop below and would come out as an empty text.
    if (left == 0) {
        return "0s";
    }
    std::string text;
    for (const auto& [unit, size] : {std::pair{'d', 86400LL}, std::pair{'h', 3600LL},
                                     std::pair{'m', 60LL}, std::pair{'s', 1LL}}) {
        if (left >= size) {
            text += std::to_string(left / size) + unit;
            left %= size;
        }
    }
    return text;
}

// "90s", "3m", "2h", "1d" and their combinations, largest unit first, each
// unit once: "1h30m", "1d12h". No blanks, no fractions, no bare number.
std::optional<Seconds> ParseDuration(std::string_view text) {
    // Largest first. The search in the loop goes forward through this order, and that is what
    // refuses a unit that is repeated or out of order.
    constexpr std::array<std::pair<char, long long>, 4> kUnits = {
        {{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}}};
    long long total = 0;
    std::size_t nextUnit = 0;  // the units before this one are used up
    std::size_t pos = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    // One turn reads one number and its unit. For "1h30m" the first turn adds 3600 and sets
    // nextUnit to 2, the second finds 'm' there and adds 1800, for 5400 in all. "30m1h" fails, as
    // after 'm' only 's' is left to find.
    while (pos < text.size()) {
        long long number = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Seven digits are more than any bound here; more would only risk
            // an overflow.
            if (++digits > 7) {
                return std::nullopt;
            }
            // At seven digits the number is at most 9999999, which times 86400 is about 8.6e11, so
            // the total of four units stays far within a long long.
            number = number * 10 + (text[pos] - '0');
            ++pos;
        }
        // Refuses a unit without a number, as in "h", and a number without a unit, as in "90". The
        // second test also guards the read of text[pos] just below.
        if (digits == 0 || pos == text.size()) {
            return std::nullopt;
        }
        const char unit = text[pos++];
        std::size_t which = nextUnit;
        while (which < kUnits.size() && kUnits[which].first != unit) {
            ++which;
        }
        if (which == kUnits.size()) {
            return std::nullopt;
        }
        total += number * kUnits[which].second;
        // Uses up this unit and the larger ones skipped on the way to it.
        nextUnit = which + 1;
    }
    return Seconds{total};
}

// "HH:MM", two digits each.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
    // Does no bounds check of its own: the size test has to come first in the condition below, so
    // that the indexes up to 4 exist when it is called.
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
        return std::nullopt;
    }
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    // Minutes since midnight, from 0 to 1439: "22:30" gives 22 * 60 + 30 = 1350.
    return TimeOfDay{.minutes = hours * 60 + minutes};
}

// --- Texts: UTF-8 in the file, Windows-1250 in the rules.

// The code point that starts at `pos` of valid UTF-8 (toml++ has checked
// it), moving `pos` past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
    // The lead byte tells how many bytes follow and holds the top bits; each following byte adds
    // six more. For C4 8D the lead leaves 0x04 with one byte to come, and 0x04 << 6 | 0x0D gives
    // U+010D. Nothing is validated here, unlike in DecodeUtf8, so use it only on strings that the
    // parser has accepted.
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    }
    ++pos;
    // The test of the size keeps the read within the text even if a sequence were cut short at its
    // end.
    for (int k = 0; k < extra && pos < utf8.size(); ++k, ++pos) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos]) & 0x3F);
    }
    return cp;
}

std::string CodePointName(char32_t cp) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // Four hex digits at least, as Unicode writes them: U+0447, U+1F600.
    std::string hex;
    // Digits are put in front, lowest first, until the value is used up and there are at least
    // four: 0x447 yields 447 after three turns, and a fourth adds the leading 0.
    for (char32_t rest = cp; rest != 0 || hex.size() < 4; rest >>= 4) {
        hex.insert(hex.begin(), kHex[rest & 0xF]);
    }
    return "U+" + hex;
}

// The bytes Windows-1250 leaves without a letter map to C1 controls.
bool IsControl(char c) {
    // The cast matters: where char is signed, the bytes from 0x80 up would be negative and would
    // all count as below 32.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 0x7F || byte == 0x81 || byte == 0x83 || byte == 0x88 ||
           byte == 0x90 || byte == 0x98;
}

bool IsBlank(char c) {
    // 0xA0 is Windows-1250's no-break space.
    return c == ' ' || c == '\t' || static_cast<unsigned char>(c) == 0xA0;
}

// What a text of the file may be, by where it stands.
enum class TextUse {
    Word,          // a listed word: no blanks
    Pattern,       // a nick's or a map's glob
    MapName,       // a map of the rotation: no blanks
    Announcement,  // sent to the players: the greetings' rules and bound
    Told,          // to the administrators
    Command,       // a console command
    Argument,      // a hook's argument
    ServerName,    // a server as the list names it, or HOST:PORT
};

// Placeholders that a text may hold; any other {...} is an error.
constexpr std::array<std::string_view, 4> kFactPlaceholders = {"{nick}", "{ping}", "{map}",
                                                               "{players}"};
constexpr std::array<std::string_view, 2> kHookPlaceholders = {"{host}", "{port}"};

// The bound is in bytes of the converted text. A character takes one byte in Windows-1250, so an
// accented letter counts once here, though it takes two bytes or more in the file.
std::size_t MostBytes(TextUse use) {
    switch (use) {
        case TextUse::Announcement:
            return kMostAnnouncementBytes;
        case TextUse::Word:
        case TextUse::Pattern:
        case TextUse::MapName:
        case TextUse::ServerName:
            return 100;
        case TextUse::Command:
            return 200;
        case TextUse::Told:
            return 500;
        case TextUse::Argument:
            return 1000;
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return 0;
}

// The placeholder problem of a text, if any: braces hold only the
// placeholders given.
template <std::size_t N>
std::optional<std::string> PlaceholderProblem(const Text& text,
                                              const std::array<std::string_view, N>& known) {
    std::size_t pos = 0;
    // Goes from brace to brace. In "Hi {nick}!" the search stops at 3, the closing brace is at 8,
    // and the name compared is "{nick}" with its braces; the search then goes on at 9.
    while ((pos = text.bytes().find_first_of("{}", pos)) != std::string::npos) {
        const std::size_t close = text.bytes().find('}', pos);
        // A '}' met here has no opening brace before it, as the closing brace of a good
        // placeholder is stepped over below. A '{' with no '}' after it is the other half of the
        // same mistake.
        if (text[pos] == '}' || close == std::string::npos) {
            return "a brace with no placeholder: braces hold only " + [&] {
                std::string list;
                for (const std::string_view name : known) {
                    list += (list.empty() ? "" : ", ") + std::string(name);
                }
                return list;
            }();
        }
        const std::string_view name = std::string_view(text.bytes()).substr(pos, close - pos + 1);
        // The whole piece must match exactly, so "{Nick}", "{ nick }" and "{}" are all unknown.
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            return "unknown placeholder " + cp1250::ToUtf8(Text::FromBytes(name));
        }
        pos = close + 1;
    }
    return std::nullopt;
}

// --- The file as toml++ is given it: ASCII only.

// toml++ 3.3, Debian's, asks of a character beyond ASCII whether it is
// whitespace where the parser skips blanks (between tokens, inside a quoted
// key, after a line-ending backslash), and for some characters that answer
// reaches __builtin_unreachable: undefined behaviour, found by
// fuzz_rulesfile. So the parser is given the same document in ASCII: each
// character beyond ASCII inside a string becomes its \u escape (a literal
// string becomes the basic string of the same text), one in a comment a
// blank, and one anywhere else, where TOML allows none, is refused here. No
// line end is added or taken away, so every line number stays.

// The code point of strict UTF-8 at `pos` (none for a malformed, overlong or
// surrogate sequence), moving `pos` past it.
std::optional<char32_t> DecodeUtf8(std::string_view bytes, std::size_t& pos) {
    // Strict, as the bytes come straight from the file and nothing has looked at them yet. On
    // failure pos is left where it was; on success it is past the whole sequence.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and leads
    // above F4 because they would pass U+10FFFF. Each branch also sets the least value its length
    // may hold.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // The last byte of the sequence is at pos + extra, so that index has to exist before the loop
    // reads it.
    if (pos + extra >= bytes.size()) {
        return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(pos + k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(pos + k) & 0x3F);
    }
    // Catches what the lead byte alone can't show: E0 80 80 decodes to 0, below its least 0x800,
    // and is overlong; ED A0 80 decodes to U+D800, a surrogate.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += 1 + extra;
    return cp;
}

std::string Escaped(char32_t cp) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const int digits = cp > 0xFFFF ? 8 : 4;
    std::string escape = digits == 8 ? "\\U" : "\\u";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        escape += kHex[(cp >> shift) & 0xF];
    }
    return escape;
}

// Walks the document once, with just enough of TOML's rules to know whether it is in a comment, in
// one of the four kinds of string or outside them. It doesn't judge the syntax: what is wrong in
// plain ASCII is mostly passed on for the parser to refuse. Lines are kept, but columns are not,
// as an escape is longer than its character.
std::variant<std::string, RulesError> AsAsciiToml(std::string_view bytes) {
    enum class In { Outside, Comment, Basic, MultiLineBasic, Literal, MultiLineLiteral };
    In in = In::Outside;
    std::string out;
    out.reserve(bytes.size());
    int line = 1;
    std::size_t pos = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // Counts the equal quotes from the present position on without moving it. The count tells an
    // opening of one from a triple one, and in multi-line strings where the text ends.
    const auto run = [&](char quote) {
        std::size_t n = 0;
        while (pos + n < bytes.size() && bytes[pos + n] == quote) {
            ++n;
        }
        return n;
    };
    while (pos < bytes.size()) {
        const char c = bytes[pos];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Moves pos past the character itself, which is why this branch ends in a continue
            // that skips the ++pos at the loop's end.
            const std::optional<char32_t> cp = DecodeUtf8(bytes, pos);
            if (!cp) {
                return RulesError{.line = line, .message = "not UTF-8"};
            }
            switch (in) {
                case In::Outside:
                    return RulesError{.line = line,
                                      .message = "a character beyond ASCII outside quotes (" +
                                                 CodePointName(*cp) + ")"};
                case In::Comment:
                    out += ' ';
                    break;
                case In::Basic:
                case In::MultiLineBasic:
                case In::Literal:
                case In::MultiLineLiteral:
                    out += Escaped(*cp);
                    break;
            }
            continue;
        }
        // Handled before the states, so that lines are counted the same way in all of them. The
        // one line end that doesn't come through here follows a backslash in a basic string and is
        // counted there.
        if (c == '\n') {
            ++line;
            // A line end closes a comment, and a one-line string too (which
            // the parser then refuses).
            if (in != In::MultiLineBasic && in != In::MultiLineLiteral) {
                in = In::Outside;
            }
            out += c;
            ++pos;
            continue;
        }
        switch (in) {
            case In::Outside:
                if (c == '#') {
                    in = In::Comment;
                } else if (c == '"') {
                    // One quote opens a one-line string, two are a complete empty one, and three
                    // or more open a multi-line one. Of a longer run just three are taken: in
                    // """"a""" the fourth quote is already text and is met in the next turn.
                    const std::size_t quotes = run('"');
                    in = quotes >= 3 ? In::MultiLineBasic : In::Basic;
                    // Two quotes are an empty string, which ends where it began.
                    if (quotes == 2) {
                        in = In::Outside;
                    }
                    const std::size_t taken = quotes >= 3 ? 3 : quotes;
                    out.append(taken, '"');
                    pos += taken;
                    continue;
                } else if (c == '\'') {
                    const std::size_t quotes = run('\'');
                    in = quotes >= 3 ? In::MultiLineLiteral : In::Literal;
                    if (quotes == 2) {
                        in = In::Outside;
                    }
                    const std::size_t taken = quotes >= 3 ? 3 : quotes;
                    out.append(taken, '"');
                    pos += taken;
                    continue;
                }
                out += c;
                break;
            case In::Comment:
                out += c;
                break;
            case In::Basic:
            case In::MultiLineBasic:
                // A backslash and the character after it are copied as a pair. So the quote in \"
                // doesn't end the string, and in "a\\" the second backslash doesn't escape the
                // closing quote.
                if (c == '\\' && pos + 1 < bytes.size()) {
                    if (static_cast<unsigned char>(bytes[pos + 1]) >= 0x80) {
                        return RulesError{.line = line,
                                          .message =
                                              "a backslash before a character it does not "
                                              "escape"};
                    }
                    // Such a line end is taken with its backslash and so passes by the counting
                    // above; without this, later errors would be told one line too early.
                    if (bytes[pos + 1] == '\n') {
                        ++line;
                    }
                    out.append(bytes.substr(pos, 2));
                    pos += 2;
                    continue;
                }
                if (c == '"') {
                    // The closing quotes, and up to two quotes of the text
                    // before them in a multi-line string: copied as they are.
                    const std::size_t quotes = in == In::Basic ? 1 : run('"');
                    // In a multi-line string one or two quotes are text and the string goes on;
                    // from three on it is closed.
                    if (in == In::Basic || quotes >= 3) {
                        in = In::Outside;
                    }
                    out.append(quotes, '"');
                    pos += quotes;
                    continue;
                }
                out += c;
                break;
            case In::Literal:
            case In::MultiLineLiteral:
                if (c == '\'') {
                    const std::size_t quotes = in == In::Literal ? 1 : run('\'');
                    // The parser can't be left to find this one: the extra quotes are rewritten as
                    // text below, which would turn a document that TOML forbids into a valid one.
                    if (quotes > 5) {
                        return RulesError{.line = line,
                                          .message =
                                              "more than two quotes before the closing "
                                              "three"};
                    }
                    // Five quotes at the end of a multi-line literal are two of the text and three
                    // that close it, and come out as two single quotes and three double ones. A
                    // single quote needs no escape in a basic string.
                    if (in == In::Literal || quotes >= 3) {
                        // Quotes of the text before the closing three.
                        out.append(in == In::Literal ? 0 : quotes - 3, '\'');
                        out.append(in == In::Literal ? 1 : 3, '"');
                        in = In::Outside;
                    } else {
                        out.append(quotes, '\'');
                    }
                    pos += quotes;
                    continue;
                }
                // The literal's text as a basic string holds it.
                if (c == '\\' || c == '"') {
                    // Both characters are plain in a literal string but special in the basic one
                    // it becomes: 'C:\x' is written as "C:\\x" and still means the same text.
                    out += '\\';
                }
                out += c;
                break;
        }
        ++pos;
    }
    return out;
}

// --- The values of keys, each read with its checks. Each gives nothing
// after telling the reading why.

class Values {
public:
    // Holds a reference, so the Reading has to outlive it. Each rule has its own Values, and all
    // of them tell the same Reading.
    explicit Values(Reading& reading) : m_reading(reading) {}

    void fail(const toml::node& node, std::string message) {
        m_reading.fail(LineOf(node), std::move(message));
    }

    std::optional<std::string> string(const toml::node& node, std::string_view key) {
        if (const auto* value = node.as_string()) {
            return value->get();
        }
        fail(node, std::string(key) + " must be a string, in quotes");
        return std::nullopt;
    }

    // Both bounds are allowed values. The comparison is made on toml++'s 64-bit number before the
    // cast, so a number too large for an int is refused and not cut down.
    std::optional<int> integer(const toml::node& node, std::string_view key, int least, int most) {
        const auto* value = node.as_integer();
        if (value == nullptr) {
            fail(node, std::string(key) + " must be a whole number");
            return std::nullopt;
        }
        if (value->get() < least || value->get() > most) {
            fail(node, std::string(key) + " " + std::to_string(value->get()) + " is not within " +
                           std::to_string(least) + " .. " + std::to_string(most));
            return std::nullopt;
        }
        return static_cast<int>(value->get());
    }

    // A false is refused like a value of another type: the conditions this is used for have no
    // opposite, and a false one would look as if it meant that.
    bool flag(const toml::node& node, std::string_view key) {
        const auto* value = node.as_boolean();
        if (value == nullptr || !value->get()) {
            fail(node, std::string(key) + " can only be true (leave it out otherwise)");
            return false;
        }
        return true;
    }

    std::optional<Seconds> duration(const toml::node& node, std::string_view key, Seconds least,
                                    Seconds most) {
        // A bare number gets its own message, since string() would say only that quotes are
        // missing and the user might then write "90" with no unit.
        if (node.is_integer() || node.is_floating_point()) {
            fail(node, std::string(key) + " is a duration with its unit, in quotes, as \"90s\"");
            return std::nullopt;
        }
        const std::optional<std::string> text = string(node, key);
        if (!text) {
            return std::nullopt;
        }
        const std::optional<Seconds> parsed = ParseDuration(*text);
        if (!parsed) {
            fail(node, std::string(key) + " " + Quoted(*text) +
                           " is not a duration: a number and its unit (s, m, h, d), "
                           "as \"90s\", \"3m\", \"1h30m\"");
            return std::nullopt;
        }
        // The bounds themselves are allowed. The text is shown as the user wrote it, the bounds in
        // DurationText's form, as "10s .. 1h".
        if (*parsed < least || *parsed > most) {
            fail(node, std::string(key) + " " + Quoted(*text) + " is not within " +
                           DurationText(least) + " .. " + DurationText(most));
            return std::nullopt;
        }
        return parsed;
    }

    std::optional<TimeOfDay> timeOfDay(const toml::node& node, std::string_view key) {
        // TOML has a time type of its own, so an unquoted 05:00:00 gets here as a time and not as
        // a string; the message shows the form wanted.
        if (node.is_time() || node.is_date_time()) {
            fail(node, std::string(key) + " is a time of day in quotes, as \"05:00\"");
            return std::nullopt;
        }
        const std::optional<std::string> text = string(node, key);
        if (!text) {
            return std::nullopt;
        }
        const std::optional<TimeOfDay> parsed = ParseTimeOfDay(*text);
        if (!parsed) {
            fail(node, std::string(key) + " " + Quoted(*text) +
                           " is not a time of day: HH:MM, from 00:00 to 23:59");
        }
        return parsed;
    }

    // Converts first and checks after, so that the lengths and the blank and control tests work on
    // the Windows-1250 bytes that the rule will hold. A character with no such byte is an error
    // and is not replaced by a similar one.
    std::optional<Text> text(const toml::node& node, std::string_view key, TextUse use) {
        const std::optional<std::string> utf8 = string(node, key);
        if (!utf8) {
            return std::nullopt;
        }
        Text text;
        for (std::size_t pos = 0; pos < utf8->size();) {
            const char32_t cp = NextCodePoint(*utf8, pos);
            unsigned char byte = 0;
            if (!cp1250::FromUnicode(cp, byte)) {
                fail(node, std::string(key) +
                               " holds a character that Windows-1250, the server's "
                               "code page, lacks: " +
                               CodePointName(cp));
                return std::nullopt;
            }
            text.push_back(static_cast<char>(byte));
        }
        // A text that leaves this method is not empty, nor made of blanks alone, whatever its use.
        // Later code relies on that when it takes a first character.
        if (const std::optional<std::string> problem = textProblem(text, use)) {
            fail(node, std::string(key) + ": " + *problem);
            return std::nullopt;
        }
        return text;
    }

    // The pointer points into the parsed document and is good only as long as that is. An empty
    // list is an error unless the caller says otherwise.
    const toml::array* array(const toml::node& node, std::string_view key, bool mayBeEmpty) {
        const auto* list = node.as_array();
        if (list == nullptr) {
            fail(node, std::string(key) + " must be a list, in brackets");
            return nullptr;
        }
        if (list->empty() && !mayBeEmpty) {
            fail(node, std::string(key) + " is an empty list");
            return nullptr;
        }
        return list;
    }

    // One bad element gives up the whole list, so a caller gets all the elements in the file's
    // order or nothing. A list that is given back holds at least one text.
    std::optional<std::vector<Text>> texts(const toml::node& node, std::string_view key,
                                           TextUse use) {
        const toml::array* list = array(node, key, false);
        if (list == nullptr) {
            return std::nullopt;
        }
        std::vector<Text> texts;
        for (const toml::node& element : *list) {
            // The local variable hides the method of the same name, hence the this->.
            std::optional<Text> text = this->text(element, key, use);
            if (!text) {
                return std::nullopt;
            }
            texts.push_back(std::move(*text));
        }
        return texts;
    }

    // A program and its arguments, run without a shell.
    std::optional<std::vector<Text>> argv(const toml::node& node, std::string_view key) {
        std::optional<std::vector<Text>> argv = texts(node, key, TextUse::Argument);
        // front() exists because texts() refuses an empty list. The path is turned back to UTF-8
        // for the test and for the message.
        if (argv && !files::IsAbsolutePath(cp1250::ToUtf8(argv->front()))) {
            fail(node, std::string(key) +
                           ": the program must be named by its whole path, as no shell looks "
                           "it up: " +
                           cp1250::ToUtf8(argv->front()));
            return std::nullopt;
        }
        return argv;
    }

private:
    static std::optional<std::string> textProblem(const Text& text, TextUse use) {
        // True for an empty text as well, since all_of holds for an empty range. The command check
        // below depends on this when it calls front().
        const bool blankOnly = std::all_of(text.begin(), text.end(), IsBlank);
        if (blankOnly) {
            return "empty";
        }
        if (std::any_of(text.begin(), text.end(), IsControl)) {
            return "a control character (a tab, a line end ...)";
        }
        if (text.size() > MostBytes(use)) {
            return "longer than " + std::to_string(MostBytes(use)) + " bytes";
        }
        // What is left depends on the use. Patterns and server names may hold blanks; words and
        // map names may not.
        switch (use) {
            case TextUse::Word:
            case TextUse::MapName:
                if (std::any_of(text.begin(), text.end(), IsBlank)) {
                    return "a blank inside " + Quoted(cp1250::ToUtf8(text)) +
                           (use == TextUse::Word ? ": a word each" : "");
                }
                break;
            case TextUse::Announcement:
                // The greetings' rule (admin/WelcomeAnnouncements.h,
                // IsGreetable): a double quote would end the announced text.
                if (text.bytes().find('"') != std::string::npos) {
                    return "a double quote, which would end the announcement";
                }
                return PlaceholderProblem(text, kFactPlaceholders);
            case TextUse::Told:
                return PlaceholderProblem(text, kFactPlaceholders);
            case TextUse::Command:
                if (text.front() == '/') {
                    return "a leading / (the command is written without it)";
                }
                break;
            case TextUse::Argument:
                // Hooks have a set of placeholders of their own: {host} is allowed here and {nick}
                // is not, the reverse of the texts above.
                return PlaceholderProblem(text, kHookPlaceholders);
            case TextUse::Pattern:
            case TextUse::ServerName:
                break;
        }
        return std::nullopt;
    }

    Reading& m_reading;
};

// --- The bounds of every duration and number.

struct Bounds {
    // A closed range: Values::duration accepts both ends.
    Seconds least;
    Seconds most;
};
constexpr Seconds kMinute{60};
constexpr Seconds kHour{3600};
constexpr Seconds kDay{86400};
// A grace shorter than a poll or two would warn nobody in time; one of more
// than an hour is a mistake for a rule that acts on what is happening now.
constexpr Bounds kGrace{Seconds{10}, kHour};
constexpr Bounds kPingSpan{Seconds{10}, kHour};
// Bans by a rule always end, within a month.
constexpr Bounds kBan{kMinute, 30 * kDay};
// Zero is allowed here, unlike in the other ranges, so "0s" is a valid max_postpone.
constexpr Bounds kPostpone{Seconds{0}, 12 * kHour};
constexpr Bounds kWarnOffset{Seconds{10}, 6 * kHour};
constexpr Bounds kHookTime{Seconds{1}, kHour};
constexpr Bounds kBackWithin{Seconds{10}, kHour};
constexpr Bounds kTimeLeft{Seconds{1}, kDay};
constexpr int kMostPlayers = 64;
constexpr int kLeastPing = 50;
constexpr int kMostPing = 2000;

// --- The names of things in the file.

constexpr std::array<std::pair<std::string_view, Rule::Preset>, 4> kPresets = {{
    {"ping", Rule::Preset::Ping},
    {"names", Rule::Preset::Names},
    {"evasion", Rule::Preset::Evasion},
    {"restart", Rule::Preset::Restart},
}};

// Serves both for looking a name up and for listing the names in an error, in this order. The size
// is written out in the type, so a new row needs a new count as well.
constexpr std::array<std::pair<std::string_view, Trigger>, 9> kTriggers = {{
    {"joins", Trigger::PlayerJoins},
    {"poll", Trigger::EveryPoll},
    {"players_above", Trigger::PlayersAbove},
    {"players_below", Trigger::PlayersBelow},
    {"map_change", Trigger::MapChanges},
    {"round_end", Trigger::RoundEnds},
    {"time", Trigger::TimeOfDay},
    {"down", Trigger::ServerDown},
    {"back", Trigger::ServerBack},
}};

template <class T, std::size_t N>
std::string NamesOf(const std::array<std::pair<std::string_view, T>, N>& table) {
    // Joins the names with commas for messages, so a new row of the table shows up in them without
    // further work.
    std::string names;
    for (const auto& [name, value] : table) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

template <class T, std::size_t N>
std::optional<T> Lookup(const std::array<std::pair<std::string_view, T>, N>& table,
                        std::string_view name) {
    // An exact comparison, in which upper and lower case differ; "Ping" is not found in a table
    // that holds "ping".
    for (const auto& [known, value] : table) {
        if (known == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::string_view PresetName(Rule::Preset preset) {
    for (const auto& [name, value] : kPresets) {
        if (value == preset) {
            return name;
        }
    }
    // Given for a preset that has no row, such as None. Callers that may have None test for it
    // first and use words of their own.
    return "";
}

// A rule's name goes into every decision's line and the register's `who`
// (rule:NAME): one word of letters, digits, '-', '_' and '.'.
bool IsRuleName(std::string_view name) {
    // The letters are compared by ranges and not with isalnum, so the locale plays no part. What
    // passes is pure ASCII, and takeName relies on that.
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

// --- One rule.

class RuleReader {
public:
    RuleReader(Reading& reading, const toml::table& table)
        : m_reading(reading), m_values(reading), m_table(table) {}

    // Call it once per reader, as the rule is moved out at the end. A rule comes back even when
    // something in it was wrong; the problem itself is in the Reading.
    Rule read() {
        m_rule.line = LineOf(m_table);
        // Read before the loop because the keys come sorted: "at" and "grace" come before
        // "preset", and take() has to know the kind of rule to tell whether they belong and where
        // their values go.
        if (const toml::node* preset = m_table.get("preset")) {
            if (const std::optional<std::string> name = m_values.string(*preset, "preset")) {
                if (const std::optional<Rule::Preset> known = Lookup(kPresets, *name)) {
                    m_rule.preset = *known;
                } else {
                    m_values.fail(*preset, "unknown preset " + Quoted(*name) + ": one of " +
                                               NamesOf(kPresets) +
                                               ", or none for a rule of when, if and do");
                }
            }
            // Without its kind, what the rule's other keys should be is not
            // known: the preset is the one problem told.
            if (m_rule.preset == Rule::Preset::None) {
                return std::move(m_rule);
            }
        }
        for (auto&& [key, node] : m_table) {
            take(key, node);
        }
        // After the loop, because what is missing or doesn't fit together is known only once all
        // the keys have been taken.
        checkWhole();
        return std::move(m_rule);
    }

private:
    using Take = void (RuleReader::*)(const toml::node&);
    // One row of the table of keys: the name as the file has it, the method that reads the value,
    // and the kinds of rule it belongs to.
    struct Key {
        std::string_view name;
        Take take;
        // The kinds of rule it is a key of; None for the rules of when, if
        // and do.
        std::vector<Rule::Preset> of;
    };

    static const std::vector<Key>& knownKeys() {
        using P = Rule::Preset;
        // An empty list at the end of a row means that the key fits each kind of rule. A new key
        // needs a row here and a method to take it; a new required key also needs a line in
        // checkWhole or checkWhenIfDo.
        static const std::vector<Key> keys = {
            {"name", &RuleReader::takeName, {}},
            {"preset", &RuleReader::takeNothing, {}},
            {"servers", &RuleReader::takeServers, {}},
            {"mode", &RuleReader::takeMode, {}},
            {"max_ping", &RuleReader::takeMaxPing, {P::Ping}},
            {"over", &RuleReader::takeOver, {P::Ping}},
            {"grace", &RuleReader::takeGrace, {P::Ping, P::Names}},
            {"words", &RuleReader::takeWords, {P::Names}},
            {"then", &RuleReader::takeThen, {P::Evasion}},
            {"at", &RuleReader::takeAt, {P::Restart, P::None}},
            {"players_at_most", &RuleReader::takePlayersAtMost, {P::Restart}},
            {"max_postpone", &RuleReader::takeMaxPostpone, {P::Restart}},
            {"warn", &RuleReader::takeWarn, {P::Restart}},
            {"hook", &RuleReader::takeHook, {P::Restart}},
            {"hook_time_limit", &RuleReader::takeHookTimeLimit, {P::Restart}},
            {"back_within", &RuleReader::takeBackWithin, {P::Restart}},
            {"maps", &RuleReader::takeMaps, {P::Restart}},
            {"when", &RuleReader::takeWhen, {P::None}},
            {"count", &RuleReader::takeCount, {P::None}},
            {"if", &RuleReader::takeIf, {P::None}},
            {"do", &RuleReader::takeDo, {P::None}},
        };
        return keys;
    }

    // Finds the key's row, checks that the key belongs to this kind of rule, and hands the value
    // to the row's method. So a take method may count on the preset being one that its row lists.
    void take(const toml::key& key, const toml::node& node) {
        const auto& keys = knownKeys();
        const auto found = std::find_if(keys.begin(), keys.end(),
                                        [&](const Key& k) { return k.name == key.str(); });
        const int line = LineOf(key);
        if (found == keys.end()) {
            m_reading.fail(line, "unknown key " + Quoted(key.str()));
            return;
        }
        const bool common = found->of.empty();
        // Names the kinds that do have the key, as a likely mistake is a good key in the wrong
        // kind of rule: "words" in a ping rule is answered with the names preset.
        if (!common &&
            std::find(found->of.begin(), found->of.end(), m_rule.preset) == found->of.end()) {
            const std::string kind =
                m_rule.preset == Rule::Preset::None
                    ? std::string("a rule of when, if and do")
                    : "the " + std::string(PresetName(m_rule.preset)) + " preset";
            std::string owners;
            for (const Rule::Preset owner : found->of) {
                owners += (owners.empty() ? "" : ", ") +
                          (owner == Rule::Preset::None
                               ? std::string("rules of when, if and do")
                               : "the " + std::string(PresetName(owner)) + " preset");
            }
            m_reading.fail(
                line, Quoted(key.str()) + " is not a key of " + kind + " (but of " + owners + ")");
            return;
        }
        // Noted before the value is read, so a key with a bad value still counts as given.
        // Otherwise needs() would call it missing, on the table's line, which comes before the
        // key's and so would win over the real problem. The view is of the static table's name and
        // stays good.
        m_given.push_back(found->name);
        (this->*(found->take))(node);
    }

    bool given(std::string_view key) const {
        return std::find(m_given.begin(), m_given.end(), key) != m_given.end();
    }

    // Told at the rule's table, since a missing key has no line. The words in `why` are put right
    // after the key, so they bring their own colon or are empty.
    void needs(std::string_view key, std::string_view why) {
        if (!given(key)) {
            const std::string rule = m_rule.name.empty()
                                         ? std::string("the rule")
                                         : "rule " + Quoted(cp1250::ToUtf8(m_rule.name));
            m_values.fail(m_table, rule + " has no " + std::string(key) + std::string(why));
        }
    }

    // --- The keys every rule has.

    void takeNothing(const toml::node&) {}

    void takeName(const toml::node& node) {
        const std::optional<std::string> name = m_values.string(node, "name");
        if (!name) {
            return;
        }
        if (!IsRuleName(*name)) {
            m_values.fail(node, "name " + Quoted(*name) +
                                    " is not one word of at most 40 letters, digits, '-', '_' "
                                    "and '.'");
            return;
        }
        // The bytes can be taken without conversion: IsRuleName let through ASCII only, which is
        // the same in UTF-8 and in Windows-1250.
        m_rule.name = Text(name->data(), name->size());
    }

    void takeServers(const toml::node& node) {
        // A string is good only as "all", and then the rule's servers stay as they were. Another
        // string is taken for a single name without its brackets, and the message shows that name
        // as a list.
        if (const auto* all = node.as_string()) {
            if (all->get() != "all") {
                m_values.fail(node,
                              "servers is \"all\" or a list of the server list's names "
                              "or HOST:PORT, as [\"" +
                                  all->get() + "\"]");
            }
            return;
        }
        std::optional<std::vector<Text>> names =
            m_values.texts(node, "servers", TextUse::ServerName);
        if (!names) {
            return;
        }
        // Looks for each name among those before it, so the second of two equal names is the one
        // found. The rule is left untouched in that case.
        for (std::size_t i = 0; i < names->size(); ++i) {
            if (std::find(names->begin(), names->begin() + static_cast<std::ptrdiff_t>(i),
                          (*names)[i]) != names->begin() + static_cast<std::ptrdiff_t>(i)) {
                m_values.fail(node, "servers names " + cp1250::ToUtf8((*names)[i]) + " twice");
                return;
            }
        }
        m_rule.servers = ServerChoice{.all = false, .names = std::move(*names)};
    }

    void takeMode(const toml::node& node) {
        const std::optional<std::string> mode = m_values.string(node, "mode");
        if (!mode) {
            return;
        }
        if (*mode == "dry-run") {
            m_rule.mode = Mode::DryRun;
        } else if (*mode == "enforce") {
            m_rule.mode = Mode::Enforce;
        } else {
            m_values.fail(node, "mode " + Quoted(*mode) + " is neither dry-run nor enforce");
        }
    }

    // --- The presets' keys.

    void takeMaxPing(const toml::node& node) {
        // Like the other take methods, it changes the rule only when the value is good; Values has
        // told the problem otherwise. Keys that are left out keep the defaults of Rule.
        if (const auto ping = m_values.integer(node, "max_ping", kLeastPing, kMostPing)) {
            m_rule.ping.maxPing = *ping;
        }
    }

    void takeOver(const toml::node& node) {
        if (const auto span = m_values.duration(node, "over", kPingSpan.least, kPingSpan.most)) {
            m_rule.ping.over = *span;
        }
    }

    void takeGrace(const toml::node& node) {
        // Only the ping and names presets have this key, by its row in knownKeys, so whatever is
        // not Ping is Names here.
        if (const auto grace = m_values.duration(node, "grace", kGrace.least, kGrace.most)) {
            (m_rule.preset == Rule::Preset::Ping ? m_rule.ping.grace : m_rule.names.grace) = *grace;
        }
    }

    void takeWords(const toml::node& node) {
        if (auto words = m_values.texts(node, "words", TextUse::Word)) {
            m_rule.names.words = std::move(*words);
        }
    }

    void takeThen(const toml::node& node) {
        const std::optional<std::string> then = m_values.string(node, "then");
        if (!then) {
            return;
        }
        if (*then == "notify") {
            m_rule.evasion.then = EvasionPreset::Then::Notify;
        } else if (*then == "kick") {
            m_rule.evasion.then = EvasionPreset::Then::Kick;
        } else {
            m_values.fail(node, "then " + Quoted(*then) + " is neither notify nor kick");
        }
    }

    void takeAt(const toml::node& node) {
        // Shared by two kinds of rule: the restart preset keeps its time with the restart, a rule
        // of when, if and do with its trigger.
        if (const auto at = m_values.timeOfDay(node, "at")) {
            (m_rule.preset == Rule::Preset::Restart ? m_rule.restart.at : m_rule.when.at) = *at;
        }
    }

    void takePlayersAtMost(const toml::node& node) {
        if (const auto count = m_values.integer(node, "players_at_most", 0, kMostPlayers)) {
            m_rule.restart.playersAtMost = *count;
        }
    }

    void takeMaxPostpone(const toml::node& node) {
        if (const auto span =
                m_values.duration(node, "max_postpone", kPostpone.least, kPostpone.most)) {
            m_rule.restart.maxPostpone = *span;
        }
    }

    void takeWarn(const toml::node& node) {
        // An empty list is accepted here and gives a restart without warnings, which differs from
        // leaving the key out and keeping the default.
        const toml::array* list = m_values.array(node, "warn", true);
        if (list == nullptr) {
            return;
        }
        std::vector<Seconds> offsets;
        for (const toml::node& element : *list) {
            const auto offset =
                m_values.duration(element, "warn", kWarnOffset.least, kWarnOffset.most);
            if (!offset) {
                return;
            }
            // Compares lengths and not spellings: "60s" and "1m" are both 60 seconds, and the
            // message then says that "1m" is given twice.
            if (std::find(offsets.begin(), offsets.end(), *offset) != offsets.end()) {
                m_values.fail(element, "warn gives " + DurationText(*offset) + " twice");
                return;
            }
            offsets.push_back(*offset);
        }
        // The earliest announcement first, whatever order the file lists.
        std::sort(offsets.begin(), offsets.end(), std::greater<>());
        m_rule.restart.warn = std::move(offsets);
    }

    void takeHook(const toml::node& node) {
        if (auto argv = m_values.argv(node, "hook")) {
            m_rule.restart.hook = std::move(*argv);
        }
    }

    void takeHookTimeLimit(const toml::node& node) {
        if (const auto limit =
                m_values.duration(node, "hook_time_limit", kHookTime.least, kHookTime.most)) {
            m_rule.restart.hookTimeLimit = *limit;
        }
    }

    void takeBackWithin(const toml::node& node) {
        if (const auto span =
                m_values.duration(node, "back_within", kBackWithin.least, kBackWithin.most)) {
            m_rule.restart.backWithin = *span;
        }
    }

    void takeMaps(const toml::node& node) {
        if (auto maps = m_values.texts(node, "maps", TextUse::MapName)) {
            m_rule.restart.maps = std::move(*maps);
        }
    }

    // --- when, if, do.

    void takeWhen(const toml::node& node) {
        const std::optional<std::string> when = m_values.string(node, "when");
        if (!when) {
            return;
        }
        if (const std::optional<Trigger> trigger = Lookup(kTriggers, *when)) {
            m_rule.when.trigger = *trigger;
        } else {
            // The trigger keeps its earlier value here, but the error recorded means that the rule
            // will not be given back.
            m_values.fail(node, "unknown when " + Quoted(*when) + ": one of " + NamesOf(kTriggers));
        }
    }

    void takeCount(const toml::node& node) {
        if (const auto count = m_values.integer(node, "count", 0, kMostPlayers)) {
            m_rule.when.count = *count;
        }
    }

    // Each key becomes one Condition, in toml++'s sorted order and not the file's. A bad one is
    // told and skipped and the rest are still read, so that a problem on an earlier line can take
    // its place.
    void takeIf(const toml::node& node) {
        const toml::table* conditions = node.as_table();
        if (conditions == nullptr) {
            m_values.fail(node, "if must be a table, as if = { map = \"sandstorm*\" }");
            return;
        }
        // `over` is no condition itself but the time span for ping_above and ping_rising. It is
        // read once ahead of the loop, so both can use it and a bad value is told once.
        const toml::node* over = conditions->get("over");
        std::optional<Seconds> span;
        if (over != nullptr) {
            span = m_values.duration(*over, "over", kPingSpan.least, kPingSpan.most);
        }
        bool pingAsked = false;
        using K = Condition::Kind;
        for (auto&& [key, value] : *conditions) {
            const std::string_view name = key.str();
            Condition condition;
            if (name == "over") {
                continue;
            } else if (name == "ping_above" || name == "ping_rising") {
                // Set before the value is checked, so a ping condition with a bad number doesn't
                // also bring the complaint that `over` has nothing to belong to.
                pingAsked = true;
                condition.kind = name == "ping_above" ? K::PingAverageAbove : K::PingRisingBy;
                // ping_above is a level and starts at the least ping allowed, 50. ping_rising is a
                // difference, for which 1 is already a sensible value.
                const auto ms =
                    m_values.integer(value, name, name == "ping_above" ? kLeastPing : 1, kMostPing);
                if (!ms) {
                    continue;
                }
                if (over == nullptr) {
                    m_values.fail(value, std::string(name) +
                                             " needs over, the time its average is taken over, "
                                             "as over = \"2m\"");
                    continue;
                }
                condition.value = *ms;
                // The span is missing only if `over` was given but bad. That has been told
                // already, so the zero doesn't reach a finished set.
                condition.span = span.value_or(Seconds{0});
            } else if (name == "nick" || name == "map") {
                condition.kind = name == "nick" ? K::NickMatches : K::MapIs;
                const auto pattern = m_values.text(value, name, TextUse::Pattern);
                if (!pattern) {
                    continue;
                }
                condition.pattern = *pattern;
            } else if (name == "address_banned" || name == "alias_of_banned") {
                condition.kind = name == "address_banned" ? K::AddressBanned : K::AliasOfBanned;
                if (!m_values.flag(value, name)) {
                    // The kind alone says it all; a flag that is true has no value to keep.
                    continue;
                }
            } else if (name == "players_at_least" || name == "players_at_most") {
                condition.kind = name == "players_at_least" ? K::PlayersAtLeast : K::PlayersAtMost;
                const auto count = m_values.integer(value, name, 0, kMostPlayers);
                if (!count) {
                    continue;
                }
                condition.value = *count;
            } else if (name == "time_left_below") {
                condition.kind = K::TimeLeftBelow;
                const auto left = m_values.duration(value, name, kTimeLeft.least, kTimeLeft.most);
                if (!left) {
                    continue;
                }
                condition.span = *left;
            } else if (name == "between") {
                condition.kind = K::TimeBetween;
                const toml::array* ends = value.as_array();
                if (ends == nullptr || ends->size() != 2) {
                    m_values.fail(value, "between is two times of day, as [\"22:00\", \"06:00\"]");
                    continue;
                }
                // Both ends are read before either is tested, so that two bad times are both told
                // and the earlier line wins.
                const auto from = m_values.timeOfDay(*ends->get(0), "between");
                const auto until = m_values.timeOfDay(*ends->get(1), "between");
                if (!from || !until) {
                    continue;
                }
                // Equal ends could mean no time at all or the whole day, so they are refused. An
                // end before the beginning is accepted: "22:00" and "06:00" become 1320 and 360
                // minutes.
                if (*from == *until) {
                    m_values.fail(value, "between begins and ends at one time");
                    continue;
                }
                condition.from = *from;
                condition.until = *until;
            } else {
                m_values.fail(value, "unknown condition " + Quoted(name) +
                                         ": ping_above, ping_rising, over, nick, address_banned, "
                                         "alias_of_banned, players_at_least, players_at_most, "
                                         "time_left_below, map, between");
                continue;
            }
            m_rule.conditions.push_back(std::move(condition));
        }
        if (over != nullptr && !pingAsked) {
            m_values.fail(*over,
                          "over is the time of ping_above's or ping_rising's average, "
                          "and neither is given");
        }
        // An empty table leaves the loop without a turn, so nothing above has spoken of it.
        if (conditions->empty()) {
            m_values.fail(node, "if holds no condition (leave it out to act always)");
        }
    }

    void takeDo(const toml::node& node) {
        const toml::array* list = m_values.array(node, "do", false);
        if (list == nullptr) {
            return;
        }
        for (const toml::node& element : *list) {
            // A step that can't be read is left out of both lists, and the next ones are still
            // read. The two lists have to grow together, since checkWhenIfDo uses one index for
            // both.
            if (std::optional<Step> step = this->step(element)) {
                m_rule.steps.push_back(std::move(*step));
                m_stepLines.push_back(LineOf(element));
            }
        }
    }

    // One step: "kick", or a table of one action and its options.
    std::optional<Step> step(const toml::node& node) {
        Step step;
        if (const auto* word = node.as_string()) {
            if (word->get() == "kick") {
                step.kind = Step::Kind::Kick;
                return step;
            }
            m_values.fail(node, "a step is \"kick\" or a table, as { announce = \"...\" }");
            return std::nullopt;
        }
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            m_values.fail(node, "a step is \"kick\" or a table, as { announce = \"...\" }");
            return std::nullopt;
        }
        // An action that a step's table may hold, with the names of the options allowed beside it.
        struct Action {
            std::string_view name;
            Step::Kind kind;
            std::vector<std::string_view> options;
        };
        // Static, so the pointer to the chosen row stays good. "kick" has no row, as it is written
        // as a plain word with no value.
        static const std::vector<Action> kActions = {
            {"announce", Step::Kind::Announce, {}},
            {"warn_and_kick", Step::Kind::WarnAndKick, {"grace"}},
            {"ban", Step::Kind::Ban, {}},
            {"map_command", Step::Kind::MapCommand, {}},
            {"command", Step::Kind::Command, {}},
            {"tell", Step::Kind::Tell, {}},
            {"hook", Step::Kind::Hook, {"time_limit"}},
        };
        const Action* action = nullptr;
        for (const auto& entry : *table) {
            const std::string_view name = entry.first.str();
            const auto found = std::find_if(kActions.begin(), kActions.end(),
                                            [&](const Action& a) { return a.name == name; });
            // Not an error yet: it may be an option such as grace. Whether it fits can be said
            // only once the action is known.
            if (found == kActions.end()) {
                continue;
            }
            if (action != nullptr) {
                m_values.fail(node, "one step does one thing: " + std::string(action->name) +
                                        " and " + std::string(found->name) + " are two steps");
                return std::nullopt;
            }
            action = &*found;
        }
        if (action == nullptr) {
            m_values.fail(node,
                          "a step with no action: announce, warn_and_kick, ban, "
                          "map_command, command, tell, hook, or \"kick\"");
            return std::nullopt;
        }
        step.kind = action->kind;
        for (auto&& [key, value] : *table) {
            const std::string_view name = key.str();
            if (name == action->name) {
                continue;
            }
            if (std::find(action->options.begin(), action->options.end(), name) ==
                action->options.end()) {
                m_values.fail(value, "unknown key " + Quoted(name) + " beside " +
                                         std::string(action->name) + " in a step");
                return std::nullopt;
            }
        }
        // The key is there, as the action was found by going through this same table.
        const toml::node& value = *table->get(action->name);
        std::optional<Text> text;
        // The actions that are a text go on below the switch. Ban and hook fill fields of their
        // own and return from here, since they have no text to store.
        switch (step.kind) {
            case Step::Kind::Announce:
            case Step::Kind::WarnAndKick:
                text = m_values.text(value, action->name, TextUse::Announcement);
                break;
            case Step::Kind::Tell:
                text = m_values.text(value, action->name, TextUse::Told);
                break;
            case Step::Kind::Command:
                text = m_values.text(value, action->name, TextUse::Command);
                break;
            case Step::Kind::MapCommand:
                text = mapCommand(value);
                break;
            case Step::Kind::Ban:
                if (const auto banFor = m_values.duration(value, "ban", kBan.least, kBan.most)) {
                    step.banFor = *banFor;
                    return step;
                }
                return std::nullopt;
            case Step::Kind::Hook:
                if (auto argv = m_values.argv(value, "hook")) {
                    step.argv = std::move(*argv);
                } else {
                    return std::nullopt;
                }
                // Optional; without it the step keeps its default time limit. A bad one gives up
                // the whole step.
                if (const toml::node* limit = table->get("time_limit")) {
                    const auto span =
                        m_values.duration(*limit, "time_limit", kHookTime.least, kHookTime.most);
                    if (!span) {
                        return std::nullopt;
                    }
                    step.hookTimeLimit = *span;
                }
                return step;
            // Can't come up for a table, as no row of kActions has this kind; it keeps the switch
            // complete.
            case Step::Kind::Kick:
                break;
        }
        if (!text) {
            return std::nullopt;
        }
        step.text = std::move(*text);
        // Found only beside warn_and_kick. For the other actions that get this far, the check of
        // options has already refused it.
        if (const toml::node* grace = table->get("grace")) {
            const auto span = m_values.duration(*grace, "grace", kGrace.least, kGrace.most);
            if (!span) {
                return std::nullopt;
            }
            step.grace = *span;
        }
        return step;
    }

    // sv gotomap NAME, sv gotonext, sv restartmap, lo activatemap NAME.
    std::optional<Text> mapCommand(const toml::node& value) {
        // Goes through the ordinary command checks first, so the leading slash, the length and
        // control characters are dealt with before the form is compared.
        std::optional<Text> command = m_values.text(value, "map_command", TextUse::Command);
        if (!command) {
            return std::nullopt;
        }
        const std::string& bytes = command->bytes();
        const auto named = [&](std::string_view head) {
            // The head ends in a blank and the text has to be longer than it, so a name must
            // follow: "sv gotomap" alone is too short. The rest may hold no blank, so "sv gotomap
            // a b" is refused as well.
            if (bytes.size() <= head.size() || bytes.compare(0, head.size(), head) != 0) {
                return false;
            }
            const std::string_view map = std::string_view(bytes).substr(head.size());
            return std::none_of(map.begin(), map.end(), IsBlank);
        };
        if (bytes == "sv gotonext" || bytes == "sv restartmap" || named("sv gotomap ") ||
            named("lo activatemap ")) {
            return command;
        }
        m_values.fail(value, "map_command " + Quoted(cp1250::ToUtf8(*command)) +
                                 " is none of: sv gotomap NAME, sv gotonext, sv restartmap, "
                                 "lo activatemap NAME (any other goes in a command step)");
        return std::nullopt;
    }

    // --- What the keys say together.

    bool aboutAPlayer() const {
        // True if something in the rule picks out a player: the trigger itself or at least one
        // condition. Kicks, bans and {nick} or {ping} in a text depend on it.
        return m_rule.when.trigger == Trigger::PlayerJoins ||
               std::any_of(m_rule.conditions.begin(), m_rule.conditions.end(),
                           [](const Condition& c) { return IsAboutAPlayer(c.kind); });
    }

    void checkWhole() {
        // Asked of all kinds of rule. The calls below speak for the same line, the table's, so if
        // several keys are missing the first one asked for is told.
        needs("name", "");
        switch (m_rule.preset) {
            case Rule::Preset::Ping:
                needs("max_ping", ": the ping it allows, in ms");
                break;
            case Rule::Preset::Names:
                needs("words", ": the words a nick may not hold");
                break;
            case Rule::Preset::Restart:
                needs("at", ": the time of day it restarts at, as \"05:00\"");
                needs("hook", ": the program that restarts the server");
                break;
            case Rule::Preset::Evasion:
                break;
            case Rule::Preset::None:
                checkWhenIfDo();
                break;
        }
    }

    void checkWhenIfDo() {
        needs("when", ": what it starts on (or a preset)");
        needs("do", ": what it does");
        const Trigger trigger = m_rule.when.trigger;
        const bool counts = trigger == Trigger::PlayersAbove || trigger == Trigger::PlayersBelow;
        // True when one is there without the other. A counting trigger without count is told at
        // when; a count with another trigger, as when = "poll" with count = 3, at count. The node
        // asked for is present in both cases, so the pointer is not null.
        if (given("when") && counts != given("count")) {
            m_values.fail(*m_table.get(counts ? "when" : "count"),
                          counts ? "players_above and players_below need count, the number "
                                   "crossed"
                                 : "count is only for when = players_above or players_below");
        }
        // The same pairing for when = "time" and at. If at is given and the two still differ, the
        // trigger is another one, so at is the key to blame.
        if (given("when") && (trigger == Trigger::TimeOfDay) != given("at")) {
            m_values.fail(*m_table.get(given("at") ? "at" : "when"),
                          given("at") ? "at is only for when = time (or the restart preset)"
                                      : "when = time needs at, as at = \"22:00\"");
        }
        const bool player = aboutAPlayer();
        if (trigger == Trigger::ServerDown && given("if")) {
            for (const Condition& condition : m_rule.conditions) {
                if (condition.kind != Condition::Kind::TimeBetween) {
                    m_values.fail(*m_table.get("if"),
                                  "when = down has no players, map or count to ask of: only "
                                  "between");
                    // One is enough: the others would be told on the same line and lose to the
                    // first.
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < m_rule.steps.size(); ++i) {
            const Step& step = m_rule.steps[i];
            const int line = m_stepLines[i];
            const bool punishes = step.kind == Step::Kind::WarnAndKick ||
                                  step.kind == Step::Kind::Kick || step.kind == Step::Kind::Ban;
            // Checked before the rule about a server that is down. Both speak for the step's line
            // and the first one stays, so a kick under when = down with no player is told as
            // lacking a player.
            if (punishes && !player) {
                m_reading.fail(line,
                               "a kick or ban needs a player: when = joins, or a "
                               "condition about one (ping_above, ping_rising, nick, "
                               "address_banned, alias_of_banned)");
            }
            // {map} and {players} are left out of this test, as they don't speak of one player and
            // may stand in any rule's texts.
            const bool names = step.text.bytes().find("{nick}") != std::string::npos ||
                               step.text.bytes().find("{ping}") != std::string::npos;
            if (names && !player) {
                m_reading.fail(line,
                               "{nick} and {ping} need a player: when = joins, or a "
                               "condition about one");
            }
            if (trigger == Trigger::ServerDown && step.kind != Step::Kind::Tell &&
                step.kind != Step::Kind::Hook) {
                m_reading.fail(line,
                               "when = down, the server hears nothing: only tell and "
                               "hook steps");
            }
        }
    }

    Reading& m_reading;
    Values m_values;
    // Belongs to the parse result, which has to outlive the reader.
    const toml::table& m_table;
    Rule m_rule;
    // The names of the keys met, whether or not their values were good. given() and needs() read
    // it.
    std::vector<std::string_view> m_given;
    // The line of each entry of m_rule.steps, at the same index; kept apart because the checks on
    // steps run after the document's nodes have been left behind.
    std::vector<int> m_stepLines;
};

}  // namespace

// Has three stages: the ASCII rewriting, the parser, and the reading of the rules. The first two
// give up at their first error, and only the third compares lines, so a syntax error far down is
// told before a bad value near the top.
RulesOutcome ParseRules(std::string_view text, std::string_view origin) {
    std::variant<std::string, RulesError> ascii = AsAsciiToml(text);
    if (auto* error = std::get_if<RulesError>(&ascii)) {
        return std::move(*error);
    }
    // The line numbers in toml++'s errors and nodes fit the original text because the rewriting
    // keeps the line ends.
    toml::parse_result parsed = toml::parse(std::get<std::string>(ascii), std::string_view(origin));
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        return RulesError{.line = static_cast<int>(error.source().begin.line),
                          .message = std::string(error.description())};
    }
    const toml::table& top = parsed.table();
    Reading reading;
    RuleSet set;
    for (auto&& [key, node] : top) {
        if (key.str() != "rule") {
            reading.fail(LineOf(key), "unknown key " + Quoted(key.str()) +
                                          ": a rules file holds [[rule]] tables only");
            continue;
        }
        const toml::array* rules = node.as_array();
        // After this test each element is a table, so as_table() in the loop below doesn't give
        // null. A single [rule] is a table and not an array, and ends up here.
        if (rules == nullptr || !rules->is_array_of_tables()) {
            reading.fail(LineOf(key), "each rule is a [[rule]] table, with two brackets");
            continue;
        }
        for (const toml::node& table : *rules) {
            set.rules.push_back(RuleReader(reading, *table.as_table()).read());
        }
    }
    // Compares each rule with those before it, so the complaint falls on the later one and names
    // the line of the earlier. Nameless rules are passed over: they have been told as such and are
    // not duplicates of each other.
    for (std::size_t i = 0; i < set.rules.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (!set.rules[i].name.empty() && set.rules[i].name == set.rules[j].name) {
                reading.fail(set.rules[i].line,
                             "a rule named " + Quoted(cp1250::ToUtf8(set.rules[i].name)) +
                                 " is on line " + std::to_string(set.rules[j].line) + " already");
                break;
            }
        }
    }
    // The one gate for everything recorded above. One bad rule drops the whole set, so a caller
    // doesn't get to act on part of a file.
    if (reading.error()) {
        return *reading.error();
    }
    return set;
}

RulesOutcome ReadRulesFile(const std::filesystem::path& file) {
    // UTF-8 whatever the platform's own form of paths is. It is copied byte by byte because
    // u8string() gives char8_t, which std::string doesn't take.
    const std::u8string name8 = file.u8string();
    const std::string name(name8.begin(), name8.end());
    files::InputFileStart start;
    try {
        start = files::ReadInputFile(name, kLongestRulesFile);
    } catch (const Failure& failure) {
        return RulesError{.line = 0, .message = cp1250::ToUtf8(failure.message())};
    }
    // Checked before parsing: a file cut off at the bound might still be valid TOML and would then
    // silently lose its last rules.
    if (!start.whole) {
        return RulesError{.line = 0,
                          .message = "longer than " + std::to_string(kLongestRulesFile / 1024) +
                                     " KiB, more than any set of rules needs"};
    }
    return ParseRules(start.bytes, name);
}

std::string Describe(const RulesError& error, std::string_view origin) {
    std::string text(origin);
    if (error.line > 0) {
        text += ":" + std::to_string(error.line);
    }
    return text + ": " + error.message;
}

}  // namespace rules
