#pragma once

#include <httplib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "exporter/Sha256.h"
#include "exporter/WebConfig.h"

// HTTP basic authentication against the bcrypt hashes of --web.config.file.
// bcrypt is slow by design (some 50 to 100 ms at cost 10), and Prometheus
// sends the same credentials with every scrape: a pair that passed is kept,
// as a salted SHA-256 of user and password, so later scrapes cost a hash and
// not a bcrypt. The cache is bounded; a full one forgets its oldest entry.
// At most kChecksAtOnce checks that miss it run at once, and a request that
// would need one more is refused at once instead of waiting: a flood of
// wrong passwords then holds a core or two, never the workers, and a scrape
// with a known password is answered meanwhile.
class BasicAuth {
public:
    // Whether `password` is the one of `hash`; BcryptMatches, or a test's.
    using Checker = std::function<bool(const std::string& password, const std::string& hash)>;

    explicit BasicAuth(std::vector<WebUser> users, Checker check);

    enum class Verdict {
        Allowed,  // a user of the configuration with their password
        Refused,  // no credentials, an unknown user or a wrong password
        Busy,     // it needs a check, and kChecksAtOnce are under way
    };
    // What the value of a request's Authorization header is worth.
    Verdict judge(const std::string& authorization);
    bool allows(const std::string& authorization) {
        return judge(authorization) == Verdict::Allowed;
    }

    static constexpr std::size_t kRemembered = 64;
    static constexpr int kChecksAtOnce = 2;

private:
    Sha256Digest key(const std::string& user, const std::string& password) const;
    bool remembered(const Sha256Digest& key);

    std::vector<WebUser> m_users;
    Checker m_check;
    std::string m_salt;
    std::atomic<int> m_checking{0};  // checks under way
    std::mutex m_cacheLock;
    std::deque<Sha256Digest> m_verified;  // the newest last, at most kRemembered
};

// The credentials of `auth`'s users asked of a request before its route:
// Handled, with an answer of 401 and the challenge of the realm
// "zorbalin-exporter", for a request without them; with 429 and a
// Retry-After of one second while too many checks are under way.
httplib::Server::HandlerResponse AskForPassword(BasicAuth& auth, const httplib::Request& request,
                                                httplib::Response& response);

// AskForPassword as a server's pre-routing handler; `auth` must outlive the
// server.
std::function<httplib::Server::HandlerResponse(const httplib::Request&, httplib::Response&)>
BasicAuthCheck(BasicAuth& auth);

// The user and password in an Authorization header's "Basic" value; false
// for another scheme or a value that is not base 64 of "user:password".
bool DecodeBasicCredentials(const std::string& authorization, std::string& user,
                            std::string& password);
