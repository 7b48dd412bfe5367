/*
 * Hands the library its small reads out of a buffer that one receive fills, and goes to the socket
 * only when that buffer is used up and both the time and the byte allowance still last. The unread
 * bytes lie between m_taken and m_buffered, which is_readable() and read() both look at first.
 * Writes are not buffered.
 */
#include "exporter/BoundedStream.h"

#include <algorithm>
#include <cstring>

#include "exporter/ConnectionIo.h"
#include "exporter/HeadDeadline.h"

BoundedStream::BoundedStream(socket_t connection, const ServingBounds& bounds)
    : m_connection(connection),
      m_readDeadline(HeadDeadlines::Accepted() + bounds.ioTimeout),
      m_writeTimeout(bounds.ioTimeout),
      m_readLeft(bounds.longestRequestHead) {}

std::chrono::milliseconds BoundedStream::readTimeLeft() const {
    // Rounded up, so that 0.4 ms left still waits 1 ms; a deadline already passed gives 0, a look
    // without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        m_readDeadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

bool BoundedStream::is_readable() const {
    return m_taken < m_buffered || (m_readLeft > 0 && WaitToRead(m_connection, readTimeLeft()));
}

bool BoundedStream::is_writable() const {
    return WaitToWrite(m_connection, m_writeTimeout);
}

ssize_t BoundedStream::read(char* into, std::size_t size) {
    if (m_taken == m_buffered) {
        if (m_readLeft == 0 || !WaitToRead(m_connection, readTimeLeft())) {
            return -1;
        }
        // Asks for no more than the allowance: with 100 bytes left it asks for 100, not 4096, so
        // the subtraction below cannot wrap round.
        const ssize_t received =
            ReceiveSome(m_connection, m_buffer.data(), std::min(m_buffer.size(), m_readLeft));
        if (received <= 0) {
            return received;
        }
        m_buffered = static_cast<std::size_t>(received);
        m_taken = 0;
        m_readLeft -= m_buffered;
    }
    // May give less than was asked: with 10 bytes buffered and 50 wanted it gives 10 and does not
    // wait for more.
    const std::size_t given = std::min(size, m_buffered - m_taken);
    std::memcpy(into, m_buffer.data() + m_taken, given);
    m_taken += given;
    return static_cast<ssize_t>(given);
}

ssize_t BoundedStream::write(const char* from, std::size_t size) {
    if (!is_writable()) {
        return -1;
    }
    return SendSome(m_connection, from, size);
}

void BoundedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    PeerOf(m_connection, ip, port);
}

void BoundedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    LocalOf(m_connection, ip, port);
}

socket_t BoundedStream::socket() const {
    return m_connection;
}
