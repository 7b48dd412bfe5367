/*
 * Writes each line under one mutex, either to the sink alone or to standard output and the log.
 */
#include "standin/Output.h"

namespace standin {

Output::~Output() {
    if (m_log != nullptr) {
        std::fclose(m_log);
    }
}

bool Output::openLog(const std::string& path) {
    m_log = std::fopen(path.c_str(), "a");
    return m_log != nullptr;
}

void Output::line(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (m_sink) {
        m_sink(text);
        return;
    }
    for (std::FILE* file : {stdout, m_log}) {
        if (file != nullptr) {
            std::fputs(text.c_str(), file);
            std::fputc('\n', file);
            // Flushed per line, so a reader of a pipe or the log sees it at once.
            std::fflush(file);
        }
    }
}

}  // namespace standin
