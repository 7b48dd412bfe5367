/*
 * Runs a UDP server on the loopback address with one background thread, which polls the socket and
 * a wake pipe. Each datagram passes from serve() to handle(), which has the replies made by
 * repliesTo() and administer(), records the datagram, sends the replies and then wakes the waiting
 * callers. Three mutexes divide the shared state: one for starting and stopping, one for the game
 * with its console and logins, one for the record. Callers on other threads change the game or
 * read the record under the same locks.
 */
#include "standin/StandinServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace standin {
namespace {

constexpr char kStatusQuery[] = "\\status\\";

// Larger than any UDP payload, so nothing a client sends is cut.
constexpr std::size_t kReceiveBuffer = 65536;

// Reads errno at the moment of the call, so a caller that cleans up first has to put the old value
// back.
[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The port is part of the text, and administer() hands this text to the logins as the sender.
std::string AddressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

void SendTo(int socket, const Text& datagram, const sockaddr_in& to) {
    // A reply that cannot go out is lost, as it would be on a real network.
    ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

}  // namespace

StandinServer::StandinServer(StandinOptions options)
    : m_port(options.port),
      m_game(options.seed),
      m_console(std::move(options.password)),
      m_clock(std::move(options.clock)),
      m_dropPercent(options.dropAdminPercent),
      m_drops(options.seed) {
    // m_logins stays empty without an idle time, and administer() then asks nobody for a login.
    if (options.loginIdle.count() > 0) {
        m_logins.emplace(options.loginIdle);
    }
}

StandinServer::~StandinServer() {
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would end the program.
    stop();
}

void StandinServer::start() {
    std::lock_guard lifecycle(m_lifecycleMutex);
    if (m_thread.joinable()) {
        return;
    }
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        ThrowSystemError("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port of the options at first; after an earlier start, the port stored below.
    address.sin_port = htons(m_port.load());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Closing may overwrite errno, which the exception is to report.
        const int error = errno;
        closeDescriptors();
        errno = error;
        ThrowSystemError("bind 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0 the system has picked one by now; storing it gives port() the real number and
    // lets a later start bind the same one.
    m_port.store(ntohs(address.sin_port));

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        closeDescriptors();
        errno = error;
        ThrowSystemError("pipe2");
    }
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    // Started last, because serve() reads the descriptors without a lock; they must be set before
    // it runs and stay unchanged until it is joined.
    m_thread = std::thread([this] { serve(); });
}

void StandinServer::stop() {
    std::lock_guard lifecycle(m_lifecycleMutex);
    if (!m_thread.joinable()) {
        return;
    }
    const char wake = 1;
    // One byte makes the pipe readable and so ends the poll in serve(), which has no timeout. The
    // descriptors are closed only after the join, so that the thread never polls a closed or
    // reused one.
    while (::write(m_wakeWrite, &wake, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    closeDescriptors();
}

// Also works on a half-finished start, as descriptors not opened yet are -1. Setting them back to
// -1 is what tells sendToLastSender() that the server is stopped.
void StandinServer::closeDescriptors() {
    for (int* fd : {&m_socket, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool StandinServer::running() const {
    std::lock_guard lifecycle(m_lifecycleMutex);
    return m_thread.joinable();
}

void StandinServer::serve() {
    std::vector<char> buffer(kReceiveBuffer);
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the socket, so a stop is obeyed even while datagrams are still queued.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // Does not block even if the datagram poll() announced is gone, as when its checksum
        // proves wrong; blocking here would leave a stop unnoticed. A size of 0 is a valid empty
        // datagram and is handled like others.
        const ssize_t size = ::recvfrom(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            continue;  // EAGAIN, EINTR, or an error report left by an earlier send
        }
        handle(Text(buffer.data(), static_cast<std::size_t>(size)), from);
    }
}

std::vector<Text> StandinServer::repliesTo(const Text& bytes, ReceivedDatagram& entry) {
    {
        // This lock has its own block because administer() takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(m_gameMutex);
        if (restartHolds(entry.at)) {
            entry.restarting = true;
            return {};
        }
    }
    if (bytes.starts_with('/')) {
        return administer(bytes, entry);
    }
    std::lock_guard lock(m_gameMutex);
    if (m_beforeAnswer) {
        m_beforeAnswer(bytes, m_game);
    }
    if (bytes.starts_with(kStatusQuery)) {
        // Counts status queries answered, so the first gets 1; it advances under an override too.
        ++m_queryId;
        return {m_statusOverride ? *m_statusOverride
                                 : m_game.statusReply(m_port.load(), m_queryId)};
    }
    return {};
}

std::vector<Text> StandinServer::administer(const Text& bytes, ReceivedDatagram& entry) {
    // Decided before the game is touched: a dropped command changes nothing and does not reach
    // m_beforeAnswer.
    if (drops()) {
        entry.dropped = true;
        return {};
    }
    std::vector<Text> made;
    {
        std::lock_guard lock(m_gameMutex);
        if (m_beforeAnswer) {
            m_beforeAnswer(bytes, m_game);
        }
        if (m_logins) {
            // With the password "secret" the datagram "/secret" is a login. It goes on to the
            // console below like a command, which makes its reply.
            const bool login = bytes.substr(1) == m_console.password();
            if (login) {
                m_logins->logIn(entry.sender, entry.at);
            } else if (!m_logins->use(entry.sender, entry.at)) {
                // The real console says nothing either: the command is lost.
                entry.notLoggedIn = true;
                return {};
            }
        }
        made = m_console.answer(bytes, m_game);
    }
    std::vector<Text> sent;
    for (Text& reply : made) {
        // Each reply is drawn for separately, so of two replies one may be lost and the other
        // sent.
        if (drops()) {
            ++entry.repliesDropped;
        } else {
            sent.push_back(std::move(reply));
        }
    }
    return sent;
}

bool StandinServer::drops() {
    // Draws 0 .. 99: at 25 percent the values 0 .. 24 are losses, at 100 all are. At 0 nothing is
    // drawn.
    return m_dropPercent > 0 && std::uniform_int_distribution<int>(0, 99)(m_drops) < m_dropPercent;
}

void StandinServer::handle(const Text& bytes, const sockaddr_in& from) {
    ReceivedDatagram entry;
    entry.bytes = bytes;
    entry.at = m_clock();
    entry.wallClock = std::chrono::system_clock::now();
    entry.sender = AddressText(from);
    // Read once, so a switch of silence during handling does not affect this datagram.
    entry.silenced = m_silent.load();
    if (!entry.silenced) {
        entry.replies = repliesTo(bytes, entry);
    }

    // Recorded before anything is sent, so that a client holding the reply
    // finds the datagram in the record; the waits below return only once
    // the replies are sent as well.
    {
        std::lock_guard lock(m_recordMutex);
        m_lastSender = from;
        ++m_receivedCount;
        ++m_unanswered;
        m_record.push_back(entry);
        // With a limit of 1000, the 1001st entry pushes out the oldest one. m_receivedCount is not
        // reduced.
        if (m_recordLimit != 0 && m_record.size() > m_recordLimit) {
            m_record.erase(
                m_record.begin(),
                m_record.begin() + static_cast<std::ptrdiff_t>(m_record.size() - m_recordLimit));
        }
    }
    for (const Text& reply : entry.replies) {
        SendTo(m_socket, reply, from);
    }
    std::function<void(const ReceivedDatagram&)> callback;
    {
        std::lock_guard lock(m_recordMutex);
        --m_unanswered;
        // Copied so that it runs without the lock and may itself call received(). The waiting
        // callers are woken before it runs, so a wait can return ahead of the callback.
        callback = m_onReceived;
    }
    m_recordChanged.notify_all();
    if (callback) {
        callback(entry);
    }
}

std::vector<ReceivedDatagram> StandinServer::received() const {
    std::lock_guard lock(m_recordMutex);
    return m_record;
}

std::size_t StandinServer::receivedCount() const {
    std::lock_guard lock(m_recordMutex);
    return m_receivedCount;
}

bool StandinServer::waitForReceived(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(m_recordMutex);
    return m_recordChanged.wait_for(lock, bound,
                                    [&] { return m_receivedCount >= count && m_unanswered == 0; });
}

bool StandinServer::waitUntil(
    const std::function<bool(const std::vector<ReceivedDatagram>&)>& condition,
    std::chrono::milliseconds bound) const {
    std::unique_lock lock(m_recordMutex);
    return m_recordChanged.wait_for(lock, bound,
                                    [&] { return m_unanswered == 0 && condition(m_record); });
}

void StandinServer::clearReceived() {
    std::lock_guard lock(m_recordMutex);
    // m_unanswered is left alone: a datagram still being answered will decrement it, and from zero
    // the unsigned count would wrap.
    m_record.clear();
    m_receivedCount = 0;
}

void StandinServer::setRecordLimit(std::size_t limit) {
    std::lock_guard lock(m_recordMutex);
    m_recordLimit = limit;
}

void StandinServer::setOnReceived(std::function<void(const ReceivedDatagram&)> callback) {
    std::lock_guard lock(m_recordMutex);
    m_onReceived = std::move(callback);
}

void StandinServer::setBeforeAnswer(
    std::function<void(const Text& datagram, GameState& game)> change) {
    std::lock_guard lock(m_gameMutex);
    m_beforeAnswer = std::move(change);
}

// No timer ends a restart; the first call at or after the end time does, and that call already
// returns false.
bool StandinServer::restartHolds(std::chrono::steady_clock::time_point now) {
    if (m_restarting && m_restartEnds && now >= *m_restartEnds) {
        m_restarting = false;
        m_restartEnds.reset();
    }
    return m_restarting;
}

void StandinServer::restart(std::optional<std::chrono::milliseconds> down) {
    std::lock_guard lock(m_gameMutex);
    m_game.restartServer();
    if (m_logins) {
        m_logins->forgetAll();
    }
    m_restarting = true;
    // Drops the end time of an earlier restart, which would otherwise cut short one meant to last
    // until endRestart().
    m_restartEnds.reset();
    if (down) {
        m_restartEnds = m_clock() + *down;
    }
}

void StandinServer::endRestart() {
    std::lock_guard lock(m_gameMutex);
    m_restarting = false;
    m_restartEnds.reset();
}

bool StandinServer::restarting() {
    std::lock_guard lock(m_gameMutex);
    return restartHolds(m_clock());
}

void StandinServer::step(int steps, std::chrono::milliseconds elapsed) {
    // Held over all steps, so no datagram is answered from a state between two of them.
    std::lock_guard lock(m_gameMutex);
    if (restartHolds(m_clock())) {
        return;
    }
    for (int k = 0; k < steps; ++k) {
        m_game.step(elapsed);
    }
}

void StandinServer::setPassword(const Text& password) {
    std::lock_guard lock(m_gameMutex);
    m_console.setPassword(password);
}

Text StandinServer::statusReply() const {
    std::lock_guard lock(m_gameMutex);
    // Uses the last query's number without advancing it, so looking here does not disturb the
    // numbering clients see.
    return m_statusOverride ? *m_statusOverride : m_game.statusReply(m_port.load(), m_queryId);
}

void StandinServer::setStatusOverride(std::optional<Text> reply) {
    std::lock_guard lock(m_gameMutex);
    m_statusOverride = std::move(reply);
}

bool StandinServer::sendToLastSender(const Text& datagram) {
    std::optional<sockaddr_in> to;
    {
        std::lock_guard lock(m_recordMutex);
        to = m_lastSender;
    }
    // Keeps stop() from closing the socket during the send. The address was copied under the
    // record's lock, already released, so the two locks are not held together.
    std::lock_guard lifecycle(m_lifecycleMutex);
    if (!to || m_socket < 0) {
        return false;
    }
    const ssize_t sent = ::sendto(m_socket, datagram.data(), datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
    return sent == static_cast<ssize_t>(datagram.size());
}

}  // namespace standin
