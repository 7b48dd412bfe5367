#include "rules/Words.h"

#include <array>
#include <cstddef>

namespace rules {

namespace {

// The plain lower-case letter of each byte of Windows-1250, or 0 for a byte
// that is no letter (kept as it is). The upper half holds the letters of
// Central Europe: 0xC0 .. 0xDF upper case, 0xE0 .. 0xFF the same lower case.
constexpr std::array<char, 256> MakeFolds() {
    std::array<char, 256> folds{};
    for (int c = 'a'; c <= 'z'; ++c) {
        folds[static_cast<std::size_t>(c)] = static_cast<char>(c);
        folds[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<char>(c);
    }
    constexpr struct {
        unsigned char byte;
        char plain;
    } kMarked[] = {
        {0x8A, 's'}, {0x8C, 's'}, {0x8D, 't'}, {0x8E, 'z'}, {0x8F, 'z'},  // Š Ś Ť Ž Ź
        {0x9A, 's'}, {0x9C, 's'}, {0x9D, 't'}, {0x9E, 'z'}, {0x9F, 'z'},  // š ś ť ž ź
        {0xA3, 'l'}, {0xA5, 'a'}, {0xAA, 's'}, {0xAF, 'z'},               // Ł Ą Ş Ż
        {0xB3, 'l'}, {0xB9, 'a'}, {0xBA, 's'}, {0xBC, 'l'}, {0xBE, 'l'},  // ł ą ş Ľ ľ
        {0xBF, 'z'},                                                      // ż
    };
    for (const auto& marked : kMarked) {
        folds[marked.byte] = marked.plain;
    }
    // Ŕ Á Â Ă Ä Ĺ Ć Ç Č É Ę Ë Ě Í Î Ď Đ Ń Ň Ó Ô Ő Ö × Ř Ů Ú Ű Ü Ý Ţ ß, and the
    // lower case of each 0x20 further on (÷ and ˙ in the places of × and ß's
    // partner are no letters).
    constexpr char kUpperHalf[] = "raaaalccceeeeiiddnnoooo_ruuuuyts";
    for (std::size_t i = 0; i < 32; ++i) {
        const char plain = kUpperHalf[i] == '_' ? '\0' : kUpperHalf[i];
        folds[0xC0 + i] = plain;
        folds[0xE0 + i] = plain;
    }
    folds[0xFF] = '\0';
    return folds;
}

constexpr std::array<char, 256> kFolds = MakeFolds();

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Text Folded(const Text& text) {
    Text folded = text;
    for (char& c : folded) {
        const char plain = kFolds[static_cast<unsigned char>(c)];
        if (plain != '\0') {
            c = plain;
        }
    }
    return folded;
}

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c);
}

std::optional<std::size_t> HeldWord(const Text& foldedNick, const std::vector<Text>& foldedWords) {
    for (std::size_t i = 0; i < foldedWords.size(); ++i) {
        const Text& word = foldedWords[i];
        if (word.empty()) {
            continue;
        }
        for (std::size_t at = foldedNick.find(word); at != Text::npos;
             at = foldedNick.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            const bool openBefore = at == 0 || !IsWordByte(foldedNick[at - 1]);
            const bool openAfter = end == foldedNick.size() || !IsWordByte(foldedNick[end]);
            if (openBefore && openAfter) {
                return i;
            }
        }
    }
    return std::nullopt;
}

bool GlobMatches(const Text& foldedPattern, const Text& foldedText) {
    // The usual two-pointer match with one star to go back to: linear in
    // practice, at worst pattern times text, never exponential.
    std::size_t p = 0, t = 0;
    std::size_t star = Text::npos, starText = 0;
    while (t < foldedText.size()) {
        if (p < foldedPattern.size() &&
            (foldedPattern[p] == '?' || foldedPattern[p] == foldedText[t])) {
            ++p;
            ++t;
        } else if (p < foldedPattern.size() && foldedPattern[p] == '*') {
            star = p++;
            starText = t;
        } else if (star != Text::npos) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < foldedPattern.size() && foldedPattern[p] == '*') {
        ++p;
    }
    return p == foldedPattern.size();
}

}  // namespace rules
