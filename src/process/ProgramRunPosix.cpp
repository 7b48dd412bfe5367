#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process/ProgramRun.h"

extern char** environ;

namespace process {
namespace {

using Clock = std::chrono::steady_clock;

// How often the program is looked at while it runs: its end is seen this
// late at most.
constexpr std::chrono::milliseconds kLookAgain{20};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

// What the spawn needs to set up the child: its standard input from
// /dev/null, its output and errors into the pipe, a process group of its own
// (so that a time-out kills what it started too), no signal blocked and every
// signal's default action, whatever this program does with them.
class SpawnSetup {
public:
    explicit SpawnSetup(int outputFd) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, outputFd, STDERR_FILENO);
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setpgroup(&m_attributes, 0);
        posix_spawnattr_setflags(
            &m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// Reads what the pipe holds now without waiting; false once it is closed.
bool ReadAvailable(int fd, ProgramRun& run, const ProgramLimits& limits) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            KeepOutput(run, buffer, static_cast<std::size_t>(n), limits);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && errno == EAGAIN;
    }
}

// The child's end as waitpid reports it, into `run`.
void TakeStatus(int status, ProgramRun& run) {
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramLimits& limits) {
    ProgramRun run;
    if (argv.empty() || argv.front().empty()) {
        run.startError = "no program given";
        return run;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.startError = std::strerror(errno);
        return run;
    }
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);

    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    pid_t pid = -1;
    {
        const SpawnSetup setup(writing.get());
        // posix_spawnp looks a name without "/" up in PATH, as a shell
        // would, and reports a program that cannot be run as its result.
        const int error = ::posix_spawnp(&pid, pointers.front(), setup.actions(),
                                         setup.attributes(), pointers.data(), environ);
        if (error != 0) {
            run.startError = std::strerror(error);
            return run;
        }
    }
    run.started = true;
    writing.reset();
    ::fcntl(reading.get(), F_SETFL, ::fcntl(reading.get(), F_GETFL) | O_NONBLOCK);

    bool open = true;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            // What it wrote before it ended is in the pipe already; what it
            // left running may hold the pipe open for ever, so nothing more
            // is waited for.
            if (open) {
                ReadAvailable(reading.get(), run, limits);
            }
            TakeStatus(status, run);
            return run;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Output wakes the wait at once; the end of a program that keeps no
        // output open is seen at the next look.
        pollfd fds{open ? reading.get() : -1, POLLIN, 0};
        const int ready = ::poll(&fds, 1, static_cast<int>(std::min(left, kLookAgain).count()));
        if (ready > 0 && open) {
            open = ReadAvailable(reading.get(), run, limits);
        }
    }
    // Its group goes with it: whatever it started to do the work.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.timedOut = true;
    return run;
}

}  // namespace process
