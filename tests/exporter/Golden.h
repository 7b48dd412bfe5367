#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Whole answers of the exporter against files kept in tests/exporter/golden/:
// a renamed metric, a changed help text or label shows as a diff to review.
// After a change made on purpose, ZB_UPDATE_GOLDEN=1 writes the new texts
// into the files, for the commit to show them.

namespace golden {

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of `want` and `got` with "-" for a line only the golden file has
// and "+" for one only the answer has, by their longest common run of lines,
// and two lines of context around each change; empty when the lines are the
// same.
inline std::string Diff(const std::string& want, const std::string& got) {
    const std::vector<std::string> a = Lines(want);
    const std::vector<std::string> b = Lines(got);
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::vector<std::pair<char, std::string>> marked;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            marked.emplace_back(' ', a[i++]);
            ++j;
        } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
            marked.emplace_back('-', a[i++]);
        } else {
            marked.emplace_back('+', b[j++]);
        }
    }
    if (std::all_of(marked.begin(), marked.end(),
                    [](const auto& line) { return line.first == ' '; })) {
        return {};
    }
    std::string diff;
    constexpr std::size_t kContext = 2;
    for (std::size_t k = 0; k < marked.size(); ++k) {
        bool near = false;
        for (std::size_t n = k >= kContext ? k - kContext : 0;
             n < marked.size() && n <= k + kContext; ++n) {
            near = near || marked[n].first != ' ';
        }
        if (near) {
            diff += marked[k].first;
            diff += ' ';
            diff += marked[k].second;
            diff += '\n';
        } else if (diff.empty() || diff.substr(diff.size() - 4) != "...\n") {
            diff += "...\n";
        }
    }
    return diff;
}

// Whether `text` is the golden file `name`'s; on a difference the diff, on a
// missing file the whole text.
inline ::testing::AssertionResult Matches(const std::string& name, const std::string& text) {
    const std::string path = std::string(ZB_GOLDEN_DIR) + "/" + name;
    const char* update = std::getenv("ZB_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return ::testing::AssertionSuccess() << "written " << path;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return ::testing::AssertionFailure()
               << "no golden file " << path << " (ZB_UPDATE_GOLDEN=1 writes it); the answer is:\n"
               << text;
    }
    const std::string want{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (want == text) {
        return ::testing::AssertionSuccess();
    }
    const std::string diff = Diff(want, text);
    return ::testing::AssertionFailure()
           << "the answer differs from " << path
           << " (- the file, + the answer; ZB_UPDATE_GOLDEN=1 writes the answer into it):\n"
           << (diff.empty() ? "only in the line end at the end\n" : diff);
}

}  // namespace golden
