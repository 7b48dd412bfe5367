#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Every text inside the program is a byte string in Windows-1250: what comes
// from the network and from config.cfg, what the grids, memos and state tables
// hold, and our own Polish literals. UTF-8 (Qt, the terminal, JSON, logs, file
// names) is a plain std::string, and the two never mix without saying so: a
// Text is made from UTF-8 only through cp1250::FromUtf8 (or PL() for our
// literals) and becomes UTF-8 only through cp1250::ToUtf8. Raw bytes (a
// datagram, a file's content) cross with Text::FromBytes and bytes().
//
// A plain string literal makes a Text directly: our literals are ASCII, which
// both encodings write alike. A literal with a Polish letter goes through PL().
class Text {
public:
    using value_type = char;
    using size_type = std::size_t;
    using iterator = std::string::iterator;
    using const_iterator = std::string::const_iterator;
    static constexpr size_type npos = std::string::npos;

    Text() = default;
    // An ASCII literal of ours.
    Text(const char* ascii) : m_bytes(ascii) {}  // NOLINT(google-explicit-constructor)
    Text(const char* data, size_type size) : m_bytes(data, size) {}
    Text(size_type count, char c) : m_bytes(count, c) {}
    template <class It>
    Text(It first, It last) : m_bytes(first, last) {}

    // Bytes that are Windows-1250 already: a datagram, a file's content.
    static Text FromBytes(std::string bytes) {
        Text text;
        text.m_bytes = std::move(bytes);
        return text;
    }
    static Text FromBytes(std::string_view bytes) { return FromBytes(std::string(bytes)); }
    // The bytes as they are, for the sockets and the files.
    const std::string& bytes() const& { return m_bytes; }
    std::string bytes() && { return std::move(m_bytes); }

    size_type size() const { return m_bytes.size(); }
    size_type length() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    const char* data() const { return m_bytes.data(); }
    char* data() { return m_bytes.data(); }
    const char* c_str() const { return m_bytes.c_str(); }

    char& operator[](size_type i) { return m_bytes[i]; }
    const char& operator[](size_type i) const { return m_bytes[i]; }
    char& front() { return m_bytes.front(); }
    const char& front() const { return m_bytes.front(); }
    char& back() { return m_bytes.back(); }
    const char& back() const { return m_bytes.back(); }

    iterator begin() { return m_bytes.begin(); }
    iterator end() { return m_bytes.end(); }
    const_iterator begin() const { return m_bytes.begin(); }
    const_iterator end() const { return m_bytes.end(); }

    void clear() { m_bytes.clear(); }
    void reserve(size_type size) { m_bytes.reserve(size); }
    void resize(size_type size, char c = '\0') { m_bytes.resize(size, c); }
    void push_back(char c) { m_bytes.push_back(c); }
    void pop_back() { m_bytes.pop_back(); }

    Text& operator+=(const Text& other) {
        m_bytes += other.m_bytes;
        return *this;
    }
    Text& operator+=(const char* ascii) {
        m_bytes += ascii;
        return *this;
    }
    Text& operator+=(char c) {
        m_bytes += c;
        return *this;
    }
    Text& append(const Text& other) { return *this += other; }
    Text& append(const char* data, size_type size) {
        m_bytes.append(data, size);
        return *this;
    }
    Text& append(size_type count, char c) {
        m_bytes.append(count, c);
        return *this;
    }
    Text& append(const Text& other, size_type pos, size_type count = npos) {
        m_bytes.append(other.m_bytes, pos, count);
        return *this;
    }
    Text& assign(const char* data, size_type size) {
        m_bytes.assign(data, size);
        return *this;
    }
    Text& assign(const Text& other, size_type pos, size_type count = npos) {
        m_bytes.assign(other.m_bytes, pos, count);
        return *this;
    }
    Text& insert(size_type pos, const Text& other) {
        m_bytes.insert(pos, other.m_bytes);
        return *this;
    }
    Text& insert(size_type pos, size_type count, char c) {
        m_bytes.insert(pos, count, c);
        return *this;
    }
    Text& erase(size_type pos = 0, size_type count = npos) {
        m_bytes.erase(pos, count);
        return *this;
    }
    iterator erase(const_iterator first, const_iterator last) { return m_bytes.erase(first, last); }
    Text& replace(size_type pos, size_type count, const Text& with) {
        m_bytes.replace(pos, count, with.m_bytes);
        return *this;
    }

    Text substr(size_type pos = 0, size_type count = npos) const {
        return FromBytes(m_bytes.substr(pos, count));
    }
    size_type find(const Text& what, size_type pos = 0) const {
        return m_bytes.find(what.m_bytes, pos);
    }
    size_type find(const char* what, size_type pos = 0) const { return m_bytes.find(what, pos); }
    size_type find(char c, size_type pos = 0) const { return m_bytes.find(c, pos); }
    size_type rfind(const Text& what, size_type pos = npos) const {
        return m_bytes.rfind(what.m_bytes, pos);
    }
    size_type rfind(char c, size_type pos = npos) const { return m_bytes.rfind(c, pos); }
    size_type find_first_of(const char* chars, size_type pos = 0) const {
        return m_bytes.find_first_of(chars, pos);
    }
    size_type find_first_not_of(const char* chars, size_type pos = 0) const {
        return m_bytes.find_first_not_of(chars, pos);
    }
    size_type find_first_not_of(char c, size_type pos = 0) const {
        return m_bytes.find_first_not_of(c, pos);
    }
    size_type find_last_not_of(const char* chars, size_type pos = npos) const {
        return m_bytes.find_last_not_of(chars, pos);
    }
    bool starts_with(const Text& prefix) const { return m_bytes.starts_with(prefix.m_bytes); }
    bool starts_with(const char* prefix) const { return m_bytes.starts_with(prefix); }
    bool starts_with(char c) const { return m_bytes.starts_with(c); }
    bool ends_with(const Text& suffix) const { return m_bytes.ends_with(suffix.m_bytes); }
    bool ends_with(const char* suffix) const { return m_bytes.ends_with(suffix); }

    friend bool operator==(const Text&, const Text&) = default;
    friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
        return a.m_bytes <=> b.m_bytes;
    }
    friend bool operator==(const Text& a, const char* ascii) { return a.m_bytes == ascii; }

    friend Text operator+(Text a, const Text& b) { return std::move(a += b); }
    friend Text operator+(Text a, const char* ascii) { return std::move(a += ascii); }
    friend Text operator+(const char* ascii, const Text& b) { return Text(ascii) += b; }
    friend Text operator+(Text a, char c) { return std::move(a += c); }
    friend Text operator+(char c, const Text& b) { return Text(1, c) += b; }

private:
    std::string m_bytes;
};

template <>
struct std::hash<Text> {
    std::size_t operator()(const Text& text) const noexcept {
        return std::hash<std::string>{}(text.bytes());
    }
};

namespace cp1250 {

// Each of the 256 bytes maps to exactly one code point. The five bytes the code
// page leaves without a letter (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1
// control with the same value, as Windows does, so a text survives the round
// trip through a widget unchanged.
char32_t ToUnicode(unsigned char byte);

// The byte for a code point; false when the code page has no such character.
bool FromUnicode(char32_t codePoint, unsigned char& byte);

// What a character outside Windows-1250 becomes: the question mark, the
// default character Windows uses for the same conversion.
inline constexpr char kReplacement = '?';

// UTF-8 to Windows-1250 and back: the one crossing between the two.
// Malformed UTF-8 sequences become the replacement.
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(const Text& text);

}  // namespace cp1250

// Shorthand for our Polish literals, which the source files hold in UTF-8.
inline Text PL(std::string_view utf8) {
    return cp1250::FromUtf8(utf8);
}
