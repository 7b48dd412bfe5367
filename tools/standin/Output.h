#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace standin {

// Where every line the stand-in prints goes: standard output and the
// optional log file. Both the console and the server's thread print, so one
// line is written whole before the next starts.
class Output {
public:
    Output() = default;
    // Every line goes to `sink` instead of standard output: what a console
    // line printed, to be sent back to whoever sent it.
    explicit Output(std::function<void(const std::string&)> sink) : m_sink(std::move(sink)) {}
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
    std::function<void(const std::string&)> m_sink;
};

}  // namespace standin
