#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

#include "exporter/RequestBounds.h"

// One accepted connection as cpp-httplib reads a request from it and writes
// the answer, held to the exporter's bounds where the library's own stream
// is not: the whole request head must come within the I/O time-out of the
// connection's accept (HeadDeadlines::Accepted; the library waits that long
// for each read, so a client sending a byte at a time would hold a worker
// for hours), and no more than
// ServingBounds::longestRequestHead bytes are read from it (the library
// reads header lines without end, each kept in memory until the request is
// answered). Past either the read fails, and the library answers 400 or
// gives up. Each write waits at most the I/O time-out.
class BoundedStream : public httplib::Stream {
public:
    BoundedStream(socket_t connection, const ServingBounds& bounds);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* into, std::size_t size) override;
    ssize_t write(const char* from, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

    using httplib::Stream::write;

private:
    std::chrono::milliseconds readTimeLeft() const;

    const socket_t m_connection;
    const std::chrono::steady_clock::time_point m_readDeadline;
    const std::chrono::milliseconds m_writeTimeout;
    std::size_t m_readLeft;
    // The library reads a request's head a byte at a time; one recv() fills
    // this for many of its reads.
    std::array<char, 4096> m_buffer{};
    std::size_t m_buffered = 0;
    std::size_t m_taken = 0;
};
