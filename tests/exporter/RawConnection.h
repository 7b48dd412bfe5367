#pragma once

#include <chrono>
#include <string>

// A TCP connection to 127.0.0.1 that sends exactly what the test gives it,
// when the test gives it: a client slow to send its request, or one that
// sends what no HTTP client library would. Only where the stand-in is built
// (Linux): RawConnectionPosix.cpp.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const;

    // Sends `bytes`; false when the connection would not take them.
    bool send(const std::string& bytes);

    // What the server sends until it closes the connection, waiting at most
    // `bound` in all; `closed` says whether it closed it.
    std::string receiveUntilClosed(std::chrono::milliseconds bound, bool& closed);

private:
    long long m_socket = -1;
};
