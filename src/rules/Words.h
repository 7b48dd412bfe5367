#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/Text.h"

// How the rules compare nicks and maps with the words and patterns of a
// rules file: any case, and every letter of Windows-1250 folded to its plain
// one (ą and Ą to a, ł to l, ž to z ...), so that "ŁOŚ" is "los". After the
// fold a letter or digit is an ASCII one; everything else separates words.
namespace rules {

// The text folded: letters lower case without their marks, the rest as it was.
Text Folded(const Text& text);

// Whether a byte of a folded text is part of a word (a letter or a digit).
bool IsWordByte(char c);

// The place in `foldedWords` of the first word that `foldedNick` holds as a
// whole word: bounded on each side by the text's end or a byte that is no
// part of a word. "scunthorpe" holds no "cunt"; "x_cunt_x" does.
std::optional<std::size_t> HeldWord(const Text& foldedNick, const std::vector<Text>& foldedWords);

// Whether the whole `text` matches the glob `pattern`, both folded already:
// `*` any run of bytes, `?` any one byte, every other byte itself.
bool GlobMatches(const Text& foldedPattern, const Text& foldedText);

}  // namespace rules
