#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A fresh temporary folder as the working directory for one test; the old
// working directory comes back afterwards and the folder is removed. Plain
// C++, so that Qt-free tests can use it too.
class WorkingFolder {
public:
    WorkingFolder() : m_previous(std::filesystem::current_path()) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            m_dir = base / ("zorbalin-test-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(m_dir));
        std::filesystem::current_path(m_dir);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    std::string path() const { return m_dir.string(); }

    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_dir;
};
