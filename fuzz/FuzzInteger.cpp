// Arbitrary bytes through the integer text conversion, checked against a
// plain reading of its rules: leading blanks only, an optional sign, then
// decimal digits that fit 32 signed bits, or 1 to 8 hexadecimal digits after
// "$", "x", "X", "0x" or "0X" taken as a signed 32-bit pattern; nothing after,
// except that a NUL ends the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "IntegerReference.h"
#include "base/Failure.h"
#include "base/IntegerText.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = reference::IntegerOf(text.bytes());

    std::int32_t value = 12345;
    const bool converted = TryTextToInt(text, value);
    Check(converted == expected.has_value());
    Check(value == (converted ? *expected : 12345));  // untouched on failure

    try {
        Check(TextToInt(text) == *expected);
        Check(converted);
    } catch (const Failure& failure) {
        Check(!converted);
        Check(failure.message() == "'" + text + "' is not a valid integer value");
    }
    return 0;
}
