// igi2-standin as a script or a person drives it: commands on standard input,
// signals, and one printed line per received datagram.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/standin/LoopbackClient.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A limit for what has to come: waits end as soon as it does, so the full time is spent only when
// something is missing.
constexpr auto kArrives = 5000ms;
// Spent in full whenever silence is expected, hence short.
constexpr auto kQuiet = 100ms;

// The executable in a child process with pipes on its standard input and
// output.
class StandinProcess {
public:
    explicit StandinProcess(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by dup2
        // lose the flag and stay open. Were the child to inherit input[1], it would hold its own
        // standard input open and closeInput could not bring it to an end.
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        arguments.insert(arguments.begin(), ZB_STANDIN_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : arguments) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    // Kills a child that is still running, so a failed test leaves no process behind, and waits
    // for it so that no zombie remains.
    ~StandinProcess() {
        closeInput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_output);
    }

    void write(const std::string& text) {
        EXPECT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        if (m_input >= 0) {
            ::close(m_input);
            // Makes a second call do nothing: the destructor calls this again after a test has,
            // when the number may already belong to another descriptor.
            m_input = -1;
        }
    }
    // Call it only before exitStatus has collected the child: m_pid is -1 after that, and kill
    // with -1 addresses all processes the caller may signal.
    void signal(int number) { ::kill(m_pid, number); }

    // The next printed line that contains `part`; nullopt when none comes
    // within the bound.
    std::optional<std::string> lineWith(const std::string& part,
                                        std::chrono::milliseconds bound = kArrives) {
        // Fixed once, so lines that do not match cannot prolong the wait.
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            // Lines passed over are dropped for good, so a test has to ask for lines in the order
            // they are printed. What follows the match stays in m_pending for the next call.
            for (std::size_t eol; (eol = m_pending.find('\n')) != std::string::npos;) {
                std::string line = m_pending.substr(0, eol);
                m_pending.erase(0, eol + 1);
                if (line.find(part) != std::string::npos) {
                    return line;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd fd{m_output, POLLIN, 0};
            // The time left is checked before poll because a negative timeout would make it wait
            // without limit.
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            // 0 is the end of output, seen because the constructor closed the parent's copy of the
            // write end; a child that died thus ends the wait early.
            if (n <= 0) {
                return std::nullopt;
            }
            m_pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::uint16_t port() {
        const auto line = lineWith("listening on 127.0.0.1:");
        EXPECT_TRUE(line);
        return line ? static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1))) : 0;
    }

    // The exit status; -1 when it has not ended within the bound.
    int exitStatus(std::chrono::milliseconds bound = kArrives) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // WNOHANG returns at once while the child runs; a blocking wait could not keep the
            // bound.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // A death by signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives
                // 137 and cannot pass for an expected 0 or 64.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    // Output read but not yet searched; it may end in the middle of a line, which the next read
    // completes.
    std::string m_pending;
};

TEST(StandinExecutable, StandardInputCommandsDriveTheServer) {
    StandinProcess standin({"--port", "0", "--step-ms", "0", "--password", "hasło"});
    LoopbackClient client(standin.port());

    client.send("\\status\\");
    EXPECT_TRUE(client.receive(kArrives));
    EXPECT_TRUE(standin.lineWith("|\\status\\| 8 bytes, 1 reply"));

    standin.write("join Łucja\n");
    EXPECT_TRUE(standin.lineWith("join Łucja as id"));
    client.send("\\status\\");
    const auto status = client.receive(kArrives);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find(PL("\\Łucja\\")), Text::npos) << "the nick goes out in Windows-1250";

    client.send(PL("/hasło"));
    const auto login = client.receive(kArrives);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->size(), 65u) << "the password is taken in Windows-1250 too";

    standin.write("silent\n");
    // The pipe and the socket have no order between them, so the printed line has to be seen
    // before the datagram is sent.
    EXPECT_TRUE(standin.lineWith("silent"));
    client.send("/sv finger");
    // Seeing this line first proves the datagram was handled, so the quiet that follows is not
    // just a slow answer.
    EXPECT_TRUE(standin.lineWith("|/sv finger| 10 bytes, silent: not answered"));
    EXPECT_FALSE(client.receive(kQuiet));

    standin.write("talk\nquit\n");
    EXPECT_EQ(standin.exitStatus(), 0);
}

TEST(StandinExecutable, SignalsSilenceCloseAndEndItAfterInputHasEnded) {
    StandinProcess standin({"--port", "0", "--step-ms", "0"});
    const std::uint16_t port = standin.port();
    LoopbackClient client(port);

    standin.closeInput();
    client.send("\\status\\");
    EXPECT_TRUE(client.receive(kArrives)) << "still answering after the end of input";

    // The same signal switches both ways. Each change is awaited before the next signal, since two
    // pending signals of one kind merge into one.
    standin.signal(SIGUSR1);
    EXPECT_TRUE(standin.lineWith("* silent"));
    client.send("\\status\\");
    EXPECT_TRUE(standin.lineWith("silent: not answered"));
    EXPECT_FALSE(client.receive(kQuiet));
    standin.signal(SIGUSR1);
    EXPECT_TRUE(standin.lineWith("* talking"));

    standin.signal(SIGUSR2);
    EXPECT_TRUE(standin.lineWith("* stopped"));
    client.send("\\status\\");
    int error = 0;
    // The refusal ends this wait early, and taking it off the error queue leaves the client usable
    // for the reopened port.
    EXPECT_FALSE(client.receive(kArrives, &error));
    EXPECT_EQ(error, ECONNREFUSED);
    standin.signal(SIGUSR2);
    // Started with port 0, the server still has to come back on the number it first got, as the
    // client keeps sending there.
    EXPECT_TRUE(standin.lineWith("* listening on 127.0.0.1:" + std::to_string(port)));
    client.send("\\status\\");
    EXPECT_TRUE(client.receive(kArrives));

    // 0 shows that the signal was handled: its default action would give 128 + 15 = 143.
    standin.signal(SIGTERM);
    EXPECT_EQ(standin.exitStatus(), 0);
}

// The options reach the server, and its lines say what was lost.
TEST(StandinExecutable, LostAdministrationIsPrintedAsSuch) {
    {
        StandinProcess standin({"--port", "0", "--step-ms", "0", "--login-idle", "60"});
        LoopbackClient client(standin.port());
        client.send("/sv finger");
        EXPECT_TRUE(standin.lineWith("|/sv finger| 10 bytes, not logged in: not carried out"));
    }
    {
        // At 100 percent the loss is certain, so the test does not depend on chance; the status
        // query after it shows that only administration is lost.
        StandinProcess standin({"--port", "0", "--step-ms", "0", "--drop-admin", "100"});
        LoopbackClient client(standin.port());
        client.send("/secret");
        EXPECT_TRUE(standin.lineWith("|/secret| 7 bytes, dropped: not carried out"));
        client.send("\\status\\");
        EXPECT_TRUE(standin.lineWith("|\\status\\| 8 bytes, 1 reply"));
    }
}

// What a restart hook does from another program: a console line to the
// control port, which the game's port is not, and the restart printed as
// the datagrams it leaves unanswered.
TEST(StandinExecutable, TheControlPortTakesARestartFromAnotherProgram) {
    StandinProcess standin({"--port", "0", "--step-ms", "0", "--control-port", "0"});
    LoopbackClient client(standin.port());
    const auto line = standin.lineWith("* control on 127.0.0.1:");
    ASSERT_TRUE(line);
    const std::string after = "127.0.0.1:";
    // Reads from just after the address, and stoi stops at the first character that is not a
    // digit, so text after the port would do no harm.
    const int port = std::stoi(line->substr(line->find(after) + after.size()));
    LoopbackClient hook(static_cast<std::uint16_t>(port));

    hook.send("restart");
    const auto answer = hook.receive(kArrives);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "* restarting: answering nothing until start");
    EXPECT_TRUE(standin.lineWith(": restart"));
    client.send("\\status\\");
    EXPECT_TRUE(standin.lineWith("|\\status\\| 8 bytes, restarting: not answered"));
    EXPECT_FALSE(client.receive(kQuiet));

    // Standard input ends the restart that the control port began, so both act on the same state.
    standin.write("start\n");
    EXPECT_TRUE(standin.lineWith("* restarted: answering again"));
    client.send("\\status\\");
    EXPECT_TRUE(client.receive(kArrives));
    standin.write("quit\n");
    EXPECT_EQ(standin.exitStatus(), 0);
}

// Like the command-line programs: --help ends at once with 0, anything it
// cannot take with 64 (sysexits' EX_USAGE) before a port is opened.
TEST(StandinExecutable, HelpEndsWithZeroAndBadUsageWith64) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {{"--help"}, 0, "the help is no mistake"},
        {{"--bogus"}, 64, "an option it does not know"},
        {{"--port", "70000"}, 64, "a port outside 0..65535"},
        {{"--max-players", "0"}, 64, "no room for any player"},
        {{"--seed"}, 64, "an option without its value"},
        {{"extra"}, 64, "it takes no arguments"},
    };
    for (const Case& c : cases) {
        StandinProcess standin(c.arguments);
        // Standard input is still open here, so the process has to end by itself and not because
        // its input ended; one that keeps running gives -1 and fails the row.
        EXPECT_EQ(standin.exitStatus(), c.status) << c.why;
    }
}

}  // namespace
