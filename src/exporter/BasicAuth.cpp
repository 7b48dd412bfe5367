/*
 * Guards the web server with HTTP Basic authentication. The handler from BasicAuthCheck passes
 * each request to AskForPassword, which has BasicAuth::judge decide on the Authorization header
 * and turns the verdict into a response, or lets the request through. judge decodes the
 * credentials, looks for their salted digest among those already verified, and runs the password
 * check only when it is not there, with a limit on how many run at once. Requests may be judged
 * concurrently: a lock guards the remembered digests, and an atomic counter holds the running
 * checks.
 */
#include "exporter/BasicAuth.h"

#include <httplib.h>

#include <algorithm>
#include <random>

#include "base/Strings.h"
#include "exporter/PasswordHash.h"

namespace {

// The value of a base-64 digit, -1 for none.
int Digit(char c) {
    // The alphabet in order: 'A' is 0, 'a' is 26, '0' is 52. An '=' is no digit, so padding in the
    // middle of a text is refused by the caller's loop.
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// Strict base 64 with padding, as RFC 7617 sends it.
bool Base64Decoded(const std::string& text, std::string& bytes) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    // For "YTo=" this is 4 - 2 - 1 = 1. With nothing but '=', find_last_not_of gives npos and the
    // unsigned arithmetic wraps to the full length, 4 for "====", which the next check refuses.
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2) {
        return false;
    }
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int digit = Digit(text[i]);
        if (digit < 0) {
            return false;
        }
        // Only the lowest `count` bits are still to be written; older ones drop off the top
        // harmlessly. "YTpi" has the digits 24, 19, 41, 34: after two digits count is 12, the byte
        // 0x61 ('a') goes out and 4 bits wait for the next digit. The whole gives "a:b".
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return true;
}

// Goes through all bytes without an early exit, so the time taken does not tell where the first
// difference is.
bool SameDigest(const Sha256Digest& a, const Sha256Digest& b) {
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}

}  // namespace

// Writes `user` and `password` only on success; on false both are left as they were.
bool DecodeBasicCredentials(const std::string& authorization, std::string& user,
                            std::string& password) {
    // The scheme's name in any case, one or more spaces, the credentials.
    const std::size_t space = authorization.find(' ');
    if (space == std::string::npos) {
        return false;
    }
    const std::string scheme = AsciiLower(authorization.substr(0, space));
    const std::size_t start = authorization.find_first_not_of(' ', space);
    std::string decoded;
    if (scheme != "basic" || start == std::string::npos ||
        !Base64Decoded(authorization.substr(start), decoded)) {
        return false;
    }
    // Splits at the first colon: "a:b:c" is the user "a" with the password "b:c". A user name
    // therefore cannot contain a colon, while a password can.
    const std::size_t colon = decoded.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    user = decoded.substr(0, colon);
    password = decoded.substr(colon + 1);
    return true;
}

BasicAuth::BasicAuth(std::vector<WebUser> users, Checker check)
    : m_users(std::move(users)), m_check(std::move(check)) {
    // A salt of this process's own: the cache's digests say nothing of the
    // passwords outside it.
    std::random_device random;
    for (int i = 0; i < 32; ++i) {
        m_salt += static_cast<char>(random() & 0xff);
    }
}

// The salt stays the same for the life of the object, so the same pair gives the same digest each
// time and can be found again.
Sha256Digest BasicAuth::key(const std::string& user, const std::string& password) const {
    // The user's length first: "ab"+"c" and "a"+"bc" are two keys.
    return Sha256(m_salt + std::to_string(user.size()) + ':' + user + password);
}

// Takes the lock itself, which is why judge, already holding it when it adds a digest, repeats the
// search there instead of calling this.
bool BasicAuth::remembered(const Sha256Digest& digest) {
    const std::lock_guard lock(m_cacheLock);
    return std::any_of(m_verified.begin(), m_verified.end(),
                       [&digest](const Sha256Digest& d) { return SameDigest(d, digest); });
}

BasicAuth::Verdict BasicAuth::judge(const std::string& authorization) {
    std::string user;
    std::string password;
    // Without users everything is refused, which also makes m_users.front() below valid.
    if (m_users.empty() || !DecodeBasicCredentials(authorization, user, password)) {
        return Verdict::Refused;
    }
    const Sha256Digest digest = key(user, password);
    // A remembered pair returns before a place is taken, so clients already verified are not
    // turned away as Busy while other checks run.
    if (remembered(digest)) {
        return Verdict::Allowed;
    }
    const auto found = std::find_if(m_users.begin(), m_users.end(),
                                    [&user](const WebUser& u) { return u.name == user; });
    // The place is given back however the check ends.
    struct Place {
        std::atomic<int>& taken;
        ~Place() { taken.fetch_sub(1); }
    };
    const Place place{m_checking};
    // fetch_add returns the count before this call: with a limit of 2, the first two callers see 0
    // and 1 and go on, the third sees 2 and is Busy. That one has been counted too, so its Place
    // has to give it back as well.
    if (m_checking.fetch_add(1) >= kChecksAtOnce) {
        return Verdict::Busy;
    }
    // An unknown user costs a check as well, so that the time of the answer
    // does not tell which users there are; its result is unused.
    const std::string& hash = found == m_users.end() ? m_users.front().hash : found->hash;
    // The check stands on the left because && stops at the first false: the other way round, an
    // unknown user would skip it. The right side still refuses an unknown user whose password fits
    // the borrowed hash.
    const bool passed = m_check(password, hash) && found != m_users.end();
    // Only successes are remembered, so wrong credentials cost a check each time. The lock is
    // taken after the check, which leaves other requests free to search the cache meanwhile.
    if (passed) {
        const std::lock_guard lock(m_cacheLock);
        // Two first scrapes at once may both have checked.
        if (std::none_of(m_verified.begin(), m_verified.end(),
                         [&digest](const Sha256Digest& d) { return SameDigest(d, digest); })) {
            // The digest added first goes first, however recently it was used; its owner merely
            // pays for one more check.
            if (m_verified.size() >= kRemembered) {
                m_verified.pop_front();
            }
            m_verified.push_back(digest);
        }
    }
    return passed ? Verdict::Allowed : Verdict::Refused;
}

httplib::Server::HandlerResponse AskForPassword(BasicAuth& auth, const httplib::Request& request,
                                                httplib::Response& response) {
    // A missing header reads as an empty string, fails to decode and so ends in the 401 below.
    const BasicAuth::Verdict verdict = auth.judge(request.get_header_value("Authorization"));
    if (verdict == BasicAuth::Verdict::Allowed) {
        // Unhandled tells the library to go on to the request's own handler; Handled ends the
        // request with the response set here.
        return httplib::Server::HandlerResponse::Unhandled;
    }
    // Not a 401, because the credentials were not judged: they may be right, and the client should
    // repeat them after a second.
    if (verdict == BasicAuth::Verdict::Busy) {
        response.status = 429;
        response.set_header("Retry-After", "1");
        response.set_content("too many password checks at once; try again\n",
                             "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }
    response.status = 401;
    // This header makes the 401 a challenge; without it a browser would not ask for a password.
    response.set_header("WWW-Authenticate", "Basic realm=\"zorbalin-exporter\"");
    response.set_content("Unauthorized\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
}

std::function<httplib::Server::HandlerResponse(const httplib::Request&, httplib::Response&)>
BasicAuthCheck(BasicAuth& auth) {
    // Holds a reference, so the BasicAuth must outlive the server that keeps this handler.
    return [&auth](const httplib::Request& request, httplib::Response& response) {
        return AskForPassword(auth, request, response);
    };
}
