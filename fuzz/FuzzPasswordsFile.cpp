// Arbitrary bytes as zorbalin-watch's passwords file: the reader never
// crashes, takes passwords only without a problem, and no problem depends on
// what a line holds after its second colon beyond whether it is empty. So
// the file is read three times, each line's text after its second colon put
// back as it was, as one marker and as another: the problems must be the
// same each time, which they could not be if one quoted a password. (A
// marker's letters may stand in a host the problems name: the test is the
// sameness, not a search.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/Lines.h"
#include "watch/PasswordsFile.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The file's lines with every non-empty text after a second colon as
// `marker` (none: as it was), joined by LF, which the reader splits alike,
// after a byte-order mark.
std::string WithPasswords(const std::vector<Text>& lines, const char* marker) {
    // The mark the reader drops, so that a second one stays the first line's.
    std::string file = "\xEF\xBB\xBF";
    for (const Text& line : lines) {
        std::string bytes = line.bytes();
        const std::size_t first = bytes.find(':');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : bytes.find(':', first + 1);
        if (marker != nullptr && second != std::string::npos && second + 1 < bytes.size()) {
            bytes = bytes.substr(0, second + 1) + marker;
        }
        file += bytes + "\n";
    }
    return file;
}

const std::vector<ServerAddress> kServers = {
    {.host = "10.0.0.7", .port = 26001, .name = "Alfa"},
    {.host = "a", .port = 1, .name = "Beta"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const PasswordsReading reading = ParsePasswords(text, "passwords", kServers);
    Check(reading.problems.empty() || reading.passwords.empty());

    const std::vector<Text> lines = files::SplitLines(files::WithoutUtf8Mark(text));
    const PasswordsReading asItWas =
        ParsePasswords(WithPasswords(lines, nullptr), "passwords", kServers);
    const PasswordsReading first =
        ParsePasswords(WithPasswords(lines, "\x01PW1\x02"), "passwords", kServers);
    const PasswordsReading second =
        ParsePasswords(WithPasswords(lines, "\x01PW2\x02"), "passwords", kServers);
    Check(asItWas.problems == reading.problems);
    Check(first.problems == reading.problems);
    Check(second.problems == reading.problems);
    return 0;
}
