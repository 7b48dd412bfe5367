#include "exporter/AcceptLoop.h"

#include <string>

AcceptError LastAcceptError() {
    return AcceptErrorOf(::WSAGetLastError());
}

AcceptError AcceptErrorOf(int code) {
    // Short of descriptors or buffers, and a connection the client reset
    // before it was taken.
    bool passing = false;
    switch (code) {
        case WSAEMFILE:
        case WSAENOBUFS:
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAEINTR:
        case WSAEWOULDBLOCK:
        case WSAENETDOWN:
        case WSAETIMEDOUT:
            passing = true;
            break;
        default:
            break;
    }
    char text[256] = {};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string said(text, length);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) {
        said.pop_back();
    }
    return {.code = code,
            .passing = passing,
            .text = said.empty() ? "Windows socket error " + std::to_string(code) : said};
}

socket_t DuplicateListeningSocket(socket_t listening) {
    // WSADuplicateSocket serves this process too: the new descriptor refers
    // to the same listening socket.
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(listening, ::GetCurrentProcessId(), &info) != 0) {
        return INVALID_SOCKET;
    }
    return ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void CloseListeningSocket(socket_t listening) {
    if (listening != INVALID_SOCKET) {
        ::closesocket(listening);
    }
}

void BreakListeningSocket(socket_t listening) {
    // Windows does not shut a listening socket down; closed, it fails the
    // library's next select and accept. For tests only: the library closes
    // the number once more when its loop ends.
    (void)::closesocket(listening);
}

socket_t SocketWhoseAcceptFails() {
    // On Windows the error (WSAEOPNOTSUPP) does not pass; the tests that
    // use this run on Linux only.
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}
