#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace standin {

// Where every line the stand-in prints goes: standard output and the
// optional log file. Both the console and the server's thread print, so one
// line is written whole before the next starts.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    // Appends every later line to the file at `path` as well; false when it
    // cannot be opened.
    bool openLog(const std::string& path);
    void line(const std::string& text);

private:
    std::mutex m_mutex;
    std::FILE* m_log = nullptr;
};

}  // namespace standin
