#pragma once

#include <cstdint>

#include "base/Text.h"

// The one conversion from text to number used everywhere (ports, player
// counts, ids, grid cells, the repeat interval). Accepted: leading spaces (the
// blank only), an optional "+" or "-", then decimal digits whose value fits a
// signed 32-bit integer, or up to 8 hexadecimal digits after "$", "x", "X",
// "0x" or "0X" taken as a signed 32-bit pattern. Nothing may follow, except
// that a NUL byte ends the text early.

// Reports failure as its result; `value` is untouched then.
bool TryTextToInt(const Text& text, std::int32_t& value);

// Fails with "'<text>' is not a valid integer value".
std::int32_t TextToInt(const Text& text);

Text IntToText(std::int64_t value);
