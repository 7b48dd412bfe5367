#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "admin/AdminConsole.h"
#include "base/Text.h"

class ServerChannel;

// An AdminConsole that logs in by itself and stays logged in, for a program
// with no window that keeps the password of one server (zorbalin-watch).
//
// The game's console forgets a user who has been idle for a while and then
// drops his commands without a word, so silence after a command is taken
// for a lost login: the console logs in once more and, for a command that
// only reads the server, sends it once more. A command that changes the
// server is never sent again by the console: its reply may have been lost
// after the server carried it out, and "sv kick 5" sent twice can kick the
// player who took number 5 since. It is reported unanswered (lastAnswered()),
// and its caller reads the server's state before anything is tried again,
// as moderation does. NextCommandStep holds that rule.
//
// One thread at a time; the password goes out in the login datagram and
// nowhere else: not in a Failure, a problem text or anything returned.
class ServiceConsole : public AdminConsole {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long a refused login keeps the console from trying again.
    static constexpr std::chrono::minutes kRefusalPause{1};
    // The window recentRelogins() counts in.
    static constexpr std::chrono::hours kReloginWindow{1};
    // Logins in a row that met silence from which the password is taken as
    // refused: a server may say nothing at all to a wrong one, and lost
    // datagrams must not be told as a wrong password. Where three in ten are
    // lost each way a login meets silence every other time, so that five in
    // a row came every sixty logins or so (a minute's pause each, the
    // administrator told); sixteen come about once in 100 000, and a wrong
    // password the server keeps silent to is told some sixteen turns late.
    static constexpr int kSilentLoginsRefused = 16;

    ServiceConsole(ServerChannel& channel, Text host, int port, Text password,
                   Clock now = std::chrono::steady_clock::now);

    enum class Login {
        NotTried,  // never, or the console forgot us and no login went out since
        Accepted,  // a reply of exactly 65 characters came
        Refused,   // only other replies came, or kSilentLoginsRefused logins in a row none
        // None came: the login or its answer was lost, or the server is
        // silent. No refusal: tried again at the next turn, with no pause.
        Unanswered,
        Unreachable,  // the channel failed (problem() says how)
    };

    // Logs in unless logged in: sends "/" + password and reads the replies
    // until one of exactly 65 characters accepts it or the server falls
    // silent (a late reply of an earlier exchange is no refusal). After a
    // refusal no login goes out until kRefusalPause has passed: Refused is
    // returned at once until then.
    Login logIn();
    Login login() const { return m_login; }
    // Why the last login was Unreachable: the channel's failure; empty
    // otherwise.
    const Text& problem() const { return m_problem; }

    // Re-logins in the last kReloginWindow: the logins made because a
    // command met silence while logged in (the console dropping the service).
    int recentRelogins() const;

    // Whether the last command() had an answer; false also when it was not
    // sent at all for want of a login.
    bool lastAnswered() const { return m_lastAnswered; }

    // --- AdminConsole ---

    bool loggedIn() const override { return m_login == Login::Accepted; }
    // Points the channel at the server; the host is resolved by each send,
    // whose failure propagates, so neither fails here.
    std::optional<Text> aimForUser() override;
    void aim() override;
    // Logs in first when not logged in (nothing is sent when that fails),
    // then as the class says. Channel failures of the command's own sending
    // and reading propagate as a Failure.
    void command(const Text& text, const std::function<void(const Text& content)>& reply) override;
    void drain() override;
    // The status query, asked once more when no reply came: it only reads.
    Text status() override;

private:
    // Sends the command and reads its replies; true when any came.
    bool sendAndRead(const Text& text, const std::function<void(const Text& content)>& reply);

    ServerChannel& m_channel;
    Text m_host;
    int m_port;
    Text m_password;
    Clock m_now;
    Login m_login = Login::NotTried;
    std::chrono::steady_clock::time_point m_refusedAt{};
    int m_silentLogins = 0;  // in a row
    Text m_problem;
    std::deque<std::chrono::steady_clock::time_point> m_relogins;
    bool m_lastAnswered = false;
};

// Whether a command only reads the server, so that sending it twice changes
// nothing: the ban listing ("sv listban") and the address lookup
// ("sv finger"), blanks around them and the letters' case aside. Any other
// command may change the server, a command not known here included.
bool IsPureRead(const Text& command);

// What one command has met so far, for NextCommandStep.
struct CommandSoFar {
    bool pureRead = false;
    int sendings = 0;
    bool answered = false;  // the last sending had a reply
    // The login made again after a silence, once made.
    std::optional<ServiceConsole::Login> relogin;
};

enum class CommandStep {
    Send,        // the command goes out (again)
    LogInAgain,  // the console dropped us, or the command or its reply was lost
    Done,        // answered
    Unanswered,  // given up: the caller reads the state before anything else
};

// The rule of ServiceConsole::command: send; after a silence log in again,
// once; then send again only a pure read, only once, and only after an
// accepted login.
CommandStep NextCommandStep(const CommandSoFar& soFar);
