// webhook-standin [--cert FILE --key FILE] [--headers]: a local endpoint on
// 127.0.0.1 in the roles of Discord's webhook API, of an ntfy server and of
// a webhook receiver, for trying zorbalin-watch against something that
// answers as they do (scripts/windows/check-under-wine runs it beside
// zorbalin-watch.exe under Wine). HTTPS with a certificate and its key, else
// plain HTTP, which zorbalin-watch takes for this machine. A post with
// ?wait=true gets its message back, with the next id from 55; anything else
// 204. It prints "* listening on 127.0.0.1:PORT", then a line per request:
// the method, the path with its query, the body's length and the body, with
// its control bytes and backslashes as \xHH so that each request stays one
// line; with --headers, each header follows on a line of its own, indented
// ("  Title: Serwer pełny"). It runs until SIGTERM or Ctrl+C.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <optional>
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
    std::fputs("usage: webhook-standin [--cert FILE --key FILE] [--headers]\n", stderr);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    FakeEndpoint::Tls tls;
    bool headers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--headers") {
            headers = true;
            continue;
        }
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
    if (tls.certificate.empty() != tls.key.empty()) {
        return Usage();
    }
    const bool https = !tls.certificate.empty();

    // Blocked before the server's threads start, so that only sigwait below
    // takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    FakeEndpoint* endpoint = nullptr;
    FakeEndpoint served(
        [&endpoint, headers](const FakeEndpoint::Request& request, int) {
            std::printf("%s %s %zu %s\n", request.method.c_str(), OneLine(request.path).c_str(),
                        request.body.size(), OneLine(request.body).c_str());
            if (headers) {
                for (const auto& [name, value] : request.headers) {
                    // The library's own notes on the connection are no
                    // header the request carried.
                    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                        name == "LOCAL_PORT") {
                        continue;
                    }
                    std::printf("  %s: %s\n", OneLine(name).c_str(), OneLine(value).c_str());
                }
            }
            std::fflush(stdout);
            return endpoint->usual(request);
        },
        https ? std::optional(tls) : std::nullopt);
    endpoint = &served;
    if (served.port() <= 0) {
        if (https) {
            std::fprintf(stderr, "webhook-standin: cannot serve HTTPS with %s and %s\n",
                         tls.certificate.c_str(), tls.key.c_str());
        } else {
            std::fputs("webhook-standin: cannot listen on 127.0.0.1\n", stderr);
        }
        return 69;
    }
    std::printf("* listening on 127.0.0.1:%d\n", served.port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stops, &received);
    return 0;
}
