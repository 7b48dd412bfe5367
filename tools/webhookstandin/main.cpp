// webhook-standin --cert FILE --key FILE: a local HTTPS endpoint on
// 127.0.0.1 in the roles of Discord's webhook API and of an ntfy server, for
// trying zorbalin-watch against something that answers as they do
// (scripts/windows/check-under-wine runs it beside zorbalin-watch.exe under
// Wine). A post with ?wait=true gets its message back, with the next id from
// 55; anything else 204. It prints "* listening on 127.0.0.1:PORT", then a
// line per request: the method, the path with its query, the body's length
// and the body, with its control bytes and backslashes as \xHH so that each
// request stays one line. It runs until SIGTERM or Ctrl+C.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "webhookstandin/FakeEndpoint.h"

namespace {

std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

int Usage() {
    std::fputs("usage: webhook-standin --cert FILE --key FILE\n", stderr);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    FakeEndpoint::Tls tls;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 == argc) {
            return Usage();
        }
        if (option == "--cert") {
            tls.certificate = argv[++i];
        } else if (option == "--key") {
            tls.key = argv[++i];
        } else {
            return Usage();
        }
    }
    if (tls.certificate.empty() || tls.key.empty()) {
        return Usage();
    }

    // Blocked before the server's threads start, so that only sigwait below
    // takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    FakeEndpoint* endpoint = nullptr;
    FakeEndpoint served(
        [&endpoint](const FakeEndpoint::Request& request, int) {
            std::printf("%s %s %zu %s\n", request.method.c_str(), OneLine(request.path).c_str(),
                        request.body.size(), OneLine(request.body).c_str());
            std::fflush(stdout);
            return endpoint->usual(request);
        },
        tls);
    endpoint = &served;
    if (served.port() <= 0) {
        std::fprintf(stderr, "webhook-standin: cannot serve HTTPS with %s and %s\n",
                     tls.certificate.c_str(), tls.key.c_str());
        return 69;
    }
    std::printf("* listening on 127.0.0.1:%d\n", served.port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stops, &received);
    return 0;
}
