#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A local HTTP endpoint on 127.0.0.1 in the role of any of zorbalin-watch's
// destinations (Discord's webhook API, an ntfy server, a webhook): it records
// every request, whatever its method, and answers as its user (a test,
// webhook-standin) scripts it, by default as Discord does: usual(). Plain
// HTTP (which zorbalin-watch takes for this machine only), or HTTPS with a
// certificate of the user's own.
class FakeEndpoint {
public:
    struct Request {
        std::string method;
        std::string path;  // with the query
        std::string body;
        std::chrono::steady_clock::time_point at;
        std::vector<std::pair<std::string, std::string>> headers{};

        // The header's value; empty when there is none.
        std::string header(const std::string& name) const {
            const auto lower = [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            };
            for (const auto& [key, value] : headers) {
                if (key.size() == name.size() &&
                    std::equal(key.begin(), key.end(), name.begin(),
                               [&](char a, char b) { return lower(a) == lower(b); })) {
                    return value;
                }
            }
            return {};
        }
    };
    struct Answer {
        int status = 204;
        std::string body;
    };
    using Script = std::function<Answer(const Request&, int nth)>;

    // With a certificate and its key (PEM files), HTTPS.
    struct Tls {
        std::string certificate;
        std::string key;
    };

    explicit FakeEndpoint(Script script = {}, std::optional<Tls> tls = std::nullopt)
        : m_script(std::move(script)),
          m_server(
              tls ? std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                  : std::make_unique<httplib::Server>()),
          m_scheme(tls ? "https" : "http") {
        const auto handle = [this](const httplib::Request& in, httplib::Response& out) {
            std::string path = in.path;
            if (!in.params.empty()) {
                path += "?";
                for (const auto& [key, value] : in.params) {
                    path += key + "=" + value;
                }
            }
            const Request request{in.method,
                                  path,
                                  in.body,
                                  std::chrono::steady_clock::now(),
                                  {in.headers.begin(), in.headers.end()}};
            int nth = 0;
            {
                const std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
                nth = static_cast<int>(m_requests.size());
            }
            const Answer answer = m_script ? m_script(request, nth) : usual(request);
            out.status = answer.status;
            if (!answer.body.empty()) {
                out.set_content(answer.body, "application/json");
            }
        };
        m_server->Post(R"(/.*)", handle);
        m_server->Patch(R"(/.*)", handle);
        m_server->Put(R"(/.*)", handle);
        m_server->Delete(R"(/.*)", handle);
        // A certificate or key that cannot be read leaves no server to run:
        // port() tells, 0 or less.
        if (!m_server->is_valid()) {
            return;
        }
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            return;
        }
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~FakeEndpoint() {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    FakeEndpoint(const FakeEndpoint&) = delete;
    FakeEndpoint& operator=(const FakeEndpoint&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<Request> requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Waits (bounded: only a failing test waits it out) until `count`
    // requests came.
    bool waitFor(std::size_t count, std::chrono::milliseconds bound) const {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (requests().size() < count) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // What Discord answers: a post with ?wait=true the message (the next id
    // from 55, an author's id before it), anything else 204.
    Answer usual(const Request& request) {
        if (request.method == "POST" && request.path.find("wait=true") != std::string::npos) {
            return {200, R"({"type":0,"author":{"id":"1"},"id":")" + std::to_string(m_nextId++) +
                             R"("})"};
        }
        return {204, {}};
    }

private:
    Script m_script;
    std::atomic<int> m_nextId{55};
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
