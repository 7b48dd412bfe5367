#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

// The system calls of one accepted HTTP connection, for BoundedStream. One
// file per system implements them.

// Whether `connection` has something to read (or was closed) within `wait`.
bool WaitToRead(socket_t connection, std::chrono::milliseconds wait);

// Whether `connection` takes more to send within `wait`.
bool WaitToWrite(socket_t connection, std::chrono::milliseconds wait);

// recv() and send(): the bytes moved, 0 at the end, negative on a failure.
ssize_t ReceiveSome(socket_t connection, char* into, std::size_t size);
ssize_t SendSome(socket_t connection, const char* from, std::size_t size);

// The address and port of the other end and of this one; empty and -1 when
// the system does not say.
void PeerOf(socket_t connection, std::string& ip, int& port);
void LocalOf(socket_t connection, std::string& ip, int& port);

// Shuts the connection down both ways, without closing the descriptor: what
// waits to read or write on it, on any thread, ends at once.
void ShutDownConnection(socket_t connection);

// Shuts the connection down both ways and closes it.
void CloseConnection(socket_t connection);
