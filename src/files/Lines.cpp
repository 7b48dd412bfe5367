#include "files/Lines.h"

namespace files {

std::optional<Text> NextLine(std::string_view text, std::size_t& pos, bool complete) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const std::size_t lineFeed = text.find('\n', pos);
    if (lineFeed == std::string_view::npos && !complete) {
        return std::nullopt;
    }
    const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    // Every CR goes: the one before the LF belongs to the line end, and any
    // other is a lone CR.
    Text line;
    line.reserve(end - pos);
    for (std::size_t i = pos; i < end; ++i) {
        if (text[i] != '\r') {
            line += text[i];
        }
    }
    // Past the LF: "a\n" leaves `pos` at 2, the size, so the next call gives nullopt and a final
    // line end starts no empty line.
    pos = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    return line;
}

std::size_t ReadableEnd(std::string_view bytes) {
    const std::size_t stop = bytes.find(kCtrlZ);
    return stop == std::string_view::npos ? bytes.size() : stop;
}

std::vector<Text> SplitLines(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, ReadableEnd(bytes));
    std::vector<Text> lines;
    std::size_t pos = 0;
    while (std::optional<Text> line = NextLine(text, pos, true)) {
        lines.push_back(std::move(*line));
    }
    return lines;
}

std::string_view WithoutUtf8Mark(std::string_view bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
    }
    return bytes;
}

}  // namespace files
