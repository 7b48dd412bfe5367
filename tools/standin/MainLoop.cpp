/*
 * Drives the program from one loop: Serve waits in poll for a signal, for standard input or for
 * the next simulation step, and handles what is due in that order. LineReader cuts the raw input
 * into whole lines, which go to the console one by one. A false from HandleSignal or from the
 * console ends the loop, while the end of input only stops the polling of it.
 */
#include "standin/MainLoop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "standin/Signals.h"

namespace standin {
namespace {

// Reads standard input without blocking the loop; complete lines only.
class LineReader {
public:
    // False at the end of input or on a read error; the caller stops polling.
    bool read(std::vector<std::string>& lines) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        if (n <= 0) {
            // A last line without a line feed still counts, so a piped "quit" with no line end is
            // run.
            if (!m_pending.empty()) {
                lines.push_back(m_pending);
                m_pending.clear();
            }
            return false;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
        // One read may bring several lines or a part of one; what follows the last line feed waits
        // in m_pending for the next read.
        for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            std::string line = m_pending.substr(0, end);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(std::move(line));
            m_pending.erase(0, end + 1);
        }
        return true;
    }

private:
    std::string m_pending;
};

}  // namespace

void Serve(StandinServer& server, Console& console, int signals, int stepMs) {
    LineReader reader;
    bool readingInput = true;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(stepMs);
    auto nextStep = Clock::now() + period;

    for (;;) {
        // poll skips a negative descriptor. An ended input left in the set would wake it at once
        // each time.
        pollfd fds[2] = {{signals, POLLIN, 0}, {readingInput ? STDIN_FILENO : -1, POLLIN, 0}};
        int timeout = -1;
        if (stepMs > 0) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextStep - Clock::now());
            // An overdue step gives a negative wait, which poll would take as no time limit.
            timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
            std::perror("igi2-standin: poll");
            return;
        }
        if ((fds[0].revents & POLLIN) != 0 && !HandleSignal(signals, console)) {
            return;
        }
        if (readingInput && fds[1].revents != 0) {
            std::vector<std::string> lines;
            readingInput = reader.read(lines);
            for (const std::string& line : lines) {
                if (!console.run(line)) {
                    console.say("ending on quit");
                    return;
                }
            }
        }
        if (stepMs > 0 && Clock::now() >= nextStep) {
            server.step(1, period);
            // Counts from the planned time, so delays do not add up: at 3000 ms, a step run 40 ms
            // late leaves 2960 ms to the next.
            nextStep += period;
            // After a long stall (a suspended terminal) go on from now
            // instead of catching up with a burst of steps.
            if (nextStep < Clock::now()) {
                nextStep = Clock::now() + period;
            }
        }
    }
}

}  // namespace standin
