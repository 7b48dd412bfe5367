#include "cli/PasswordFile.h"

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "files/InputFile.h"
#include "files/Lines.h"

namespace {

constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

}  // namespace

Text PasswordOfFileStart(const std::string& start, bool whole) {
    std::string_view bytes = start;
    // UTF-16 puts a NUL beside every ASCII character, so a NUL anywhere is
    // the sign of it, or of a file that is no text at all.
    if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark) ||
        bytes.find('\0') != std::string_view::npos) {
        throw Failure("not a UTF-8 text file");
    }
    if (!whole) {
        throw Failure("its first line is longer than " +
                      IntToText(static_cast<std::int64_t>(kLongestPasswordLine)) + " bytes");
    }
    const std::vector<Text> lines = files::SplitLines(files::WithoutUtf8Mark(bytes));
    return lines.empty() ? Text() : cp1250::FromUtf8(lines.front().bytes());
}

PasswordFile ReadPasswordFile(const std::string& path) {
    const files::InputFileStart start = files::ReadInputFile(path, kLongestPasswordLine, '\n');
    return {.password = PasswordOfFileStart(start.bytes, start.whole),
            .readableByOthers = start.readableByOthers};
}
