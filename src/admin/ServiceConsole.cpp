#include "admin/ServiceConsole.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "admin/AdminReplies.h"
#include "base/Failure.h"
#include "base/Strings.h"
#include "channel/ServerChannel.h"
#include "status/StatusReply.h"

namespace {

// The commands that only read the server. The status query is one more,
// sent by status() rather than as a command.
constexpr const char* kPureReads[] = {"sv listban", "sv finger"};

}  // namespace

ServiceConsole::ServiceConsole(ServerChannel& channel, Text host, int port, Text password,
                               Clock now)
    : m_channel(channel),
      m_host(std::move(host)),
      m_port(port),
      m_password(std::move(password)),
      m_now(std::move(now)) {}

ServiceConsole::Login ServiceConsole::logIn() {
    if (m_login == Login::Accepted) {
        return m_login;
    }
    if (m_login == Login::Refused && m_now() - m_refusedAt < kRefusalPause) {
        return m_login;
    }
    m_problem.clear();
    bool accepted = false;
    bool answered = false;
    try {
        aim();
        m_channel.send(CommandDatagram(m_password));
        // The first reply is not taken for the answer as the window takes
        // it: a late reply to an earlier command may come first, and a
        // refusal here keeps the console out for a minute.
        const ReplyLimits limits;
        const auto deadline = m_now() + limits.total;
        std::size_t taken = 0;
        for (Text received = m_channel.receive(); !received.empty();
             received = m_channel.receive()) {
            answered = true;
            if (IsAcceptedLogin(received)) {
                accepted = true;
                break;
            }
            if (++taken >= limits.replies || m_now() >= deadline) {
                break;
            }
        }
    } catch (const Failure& failure) {
        // A socket's failure says what the system said of the destination,
        // never what was sent to it.
        m_problem = failure.message();
        m_login = Login::Unreachable;
        return m_login;
    }
    // UDP loses datagrams: a login that met silence is no refusal, which
    // would keep the console out for a minute and tell the owner that the
    // password is wrong.
    m_silentLogins = answered ? 0 : m_silentLogins + 1;
    m_login = accepted ? Login::Accepted : answered ? Login::Refused : Login::Unanswered;
    if (m_login == Login::Unanswered && m_silentLogins >= kSilentLoginsRefused) {
        m_silentLogins = 0;
        m_login = Login::Refused;
    }
    if (m_login == Login::Refused) {
        m_refusedAt = m_now();
    }
    return m_login;
}

int ServiceConsole::recentRelogins() const {
    const auto since = m_now() - kReloginWindow;
    return static_cast<int>(std::count_if(m_relogins.begin(), m_relogins.end(),
                                          [&](const auto& at) { return at > since; }));
}

std::optional<Text> ServiceConsole::aimForUser() {
    aim();
    return std::nullopt;
}

void ServiceConsole::aim() {
    m_channel.setHost(m_host);
    m_channel.setPort(m_port);
}

void ServiceConsole::command(const Text& text,
                             const std::function<void(const Text& content)>& reply) {
    m_lastAnswered = false;
    if (logIn() != Login::Accepted) {
        return;
    }
    CommandSoFar soFar;
    soFar.pureRead = IsPureRead(text);
    for (;;) {
        switch (NextCommandStep(soFar)) {
            case CommandStep::Send:
                soFar.answered = sendAndRead(text, reply);
                ++soFar.sendings;
                break;
            case CommandStep::LogInAgain: {
                const auto now = m_now();
                while (!m_relogins.empty() && m_relogins.front() <= now - kReloginWindow) {
                    m_relogins.pop_front();
                }
                m_relogins.push_back(now);
                m_login = Login::NotTried;
                soFar.relogin = logIn();
                break;
            }
            case CommandStep::Done:
                m_lastAnswered = true;
                return;
            case CommandStep::Unanswered:
                return;
        }
    }
}

bool ServiceConsole::sendAndRead(const Text& text,
                                 const std::function<void(const Text& content)>& reply) {
    aim();
    m_channel.send(CommandDatagram(text));
    bool answered = false;
    ReadReplies(
        m_channel,
        [&](const Text& content) {
            answered = true;
            reply(content);
        },
        ReplyLimits{}, m_now);
    return answered;
}

void ServiceConsole::drain() {
    aim();
    ReadReplies(
        m_channel, [](const Text&) {}, ReplyLimits{}, m_now);
}

Text ServiceConsole::status() {
    aim();
    for (int ask = 0; ask < 2; ++ask) {
        m_channel.send(kStatusQuery);
        if (Text reply = m_channel.receive(); !reply.empty()) {
            return reply;
        }
    }
    return {};
}

bool IsPureRead(const Text& command) {
    const Text trimmed = Trimmed(command);
    return std::any_of(std::begin(kPureReads), std::end(kPureReads), [&](const char* read) {
        return EqualsIgnoringAsciiCase(trimmed, Text(read));
    });
}

CommandStep NextCommandStep(const CommandSoFar& soFar) {
    if (soFar.sendings == 0) {
        return CommandStep::Send;
    }
    if (soFar.answered) {
        return CommandStep::Done;
    }
    if (!soFar.relogin) {
        return CommandStep::LogInAgain;
    }
    if (*soFar.relogin == ServiceConsole::Login::Accepted && soFar.pureRead &&
        soFar.sendings == 1) {
        return CommandStep::Send;
    }
    return CommandStep::Unanswered;
}
