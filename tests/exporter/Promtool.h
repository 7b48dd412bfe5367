#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// Prometheus' own check of an exposition text: `promtool check metrics`
// (Debian's prometheus package) reads it from standard input and complains
// about anything Prometheus would reject or its naming rules frown on.
inline ::testing::AssertionResult PassesPromtool(const std::string& exposition) {
    std::random_device seed;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("zorbalin-promtool-" + std::to_string(seed()));
    const std::string in = base.string() + ".txt";
    const std::string out = base.string() + ".out";
    std::ofstream(in, std::ios::binary) << exposition;
    const std::string command =
        std::string(ZB_PROMTOOL) + " check metrics < '" + in + "' > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream said(out, std::ios::binary);
    const std::string output{std::istreambuf_iterator<char>(said),
                             std::istreambuf_iterator<char>()};
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    if (status != 0) {
        return ::testing::AssertionFailure() << "promtool check metrics failed:\n"
                                             << output << "\non:\n"
                                             << exposition;
    }
    return ::testing::AssertionSuccess();
}
