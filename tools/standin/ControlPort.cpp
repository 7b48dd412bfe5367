/*
 * Lets scripts run console commands by sending datagrams to a loopback UDP port. A thread waits in
 * serve() for a datagram, run() executes it as one console line and collects what it prints, and
 * that text goes back to the sender. A pipe wakes the thread when the object is destroyed.
 */
#include "standin/ControlPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "standin/Console.h"

namespace standin {
namespace {

// A console line is short; a longer datagram is cut here, which the console
// then reports as the command it does not know.
constexpr std::size_t kLongestLine = 4096;

// The console's answer to a line it will not run from here.
constexpr char kQuitRefused[] = "* refused: quit ends the program from its standard input only";

std::string AddressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

// The line without the end of line a script's "echo" leaves on it.
std::string LineOf(std::string datagram) {
    // A loop, because a line ending may be two characters, "\r\n". Blanks are left for the
    // console's word splitting.
    while (!datagram.empty() && (datagram.back() == '\n' || datagram.back() == '\r')) {
        datagram.pop_back();
    }
    return datagram;
}

}  // namespace

ControlPort::ControlPort(StandinServer& server, Output& output, std::uint16_t port)
    : m_server(server), m_output(output) {
    const auto fail = [this](const char* what) {
        // Saved first, since close may overwrite errno. The descriptors are closed here because
        // the destructor does not run when a constructor throws.
        const int error = errno;
        for (const int fd : {m_socket, m_wakeRead, m_wakeWrite}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        throw std::system_error(error, std::generic_category(), what);
    };
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("bind 127.0.0.1");
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("pipe2");
    }
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    // Started last, when the descriptors serve() uses are set and no later step can call fail().
    m_thread = std::thread([this] { serve(); });
}

ControlPort::~ControlPort() {
    const char wake = 1;
    while (::write(m_wakeWrite, &wake, 1) < 0 && errno == EINTR) {
    }
    // The thread must be finished before the descriptors close, or it could poll numbers that are
    // closed or already reused.
    m_thread.join();
    for (const int fd : {m_socket, m_wakeRead, m_wakeWrite}) {
        ::close(fd);
    }
}

void ControlPort::serve() {
    std::vector<char> buffer(kLongestLine);
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the socket, so shutdown wins over waiting datagrams.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // Even after poll reports data, a read may find none. Blocking here would keep the thread
        // from noticing the wake byte.
        const ssize_t size = ::recvfrom(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (size < 0) {
            continue;
        }
        const std::string answer = run(
            LineOf(std::string(buffer.data(), static_cast<std::size_t>(size))), AddressText(from));
        // An answer that cannot go out is lost; the line has run all the same.
        ::sendto(m_socket, answer.data(), answer.size(), 0,
                 reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
}

std::string ControlPort::run(const std::string& line, const std::string& sender) {
    m_output.line("* control from " + sender + ": " + line);
    std::string printed;
    // Each text goes both to the program's output and into the answer, joined by line breaks with
    // none at the end.
    Output collected([this, &printed](const std::string& text) {
        m_output.line(text);
        printed += printed.empty() ? text : "\n" + text;
    });
    // A new console per line loses nothing, as it holds only the two references.
    Console console(m_server, collected);
    if (!console.run(line)) {
        collected.line(kQuitRefused);
    }
    return printed;
}

}  // namespace standin
