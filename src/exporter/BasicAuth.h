#pragma once

#include <httplib.h>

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
// Checks that miss it run one at a time, so that a flood of wrong passwords
// holds one core at most.
class BasicAuth {
public:
    // Whether `password` is the one of `hash`; BcryptMatches, or a test's.
    using Checker = std::function<bool(const std::string& password, const std::string& hash)>;

    explicit BasicAuth(std::vector<WebUser> users, Checker check);

    // Whether the value of a request's Authorization header names a user of
    // the configuration with their password.
    bool allows(const std::string& authorization);

    static constexpr std::size_t kRemembered = 64;

private:
    Sha256Digest key(const std::string& user, const std::string& password) const;
    bool remembered(const Sha256Digest& key);

    std::vector<WebUser> m_users;
    Checker m_check;
    std::string m_salt;
    std::mutex m_checking;  // one check at a time
    std::mutex m_cacheLock;
    std::deque<Sha256Digest> m_verified;  // the newest last, at most kRemembered
};

// The credentials of `auth`'s users asked of a request before its route:
// Handled, with an answer of 401 and the challenge of the realm
// "zorbalin-exporter", for a request without them.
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
