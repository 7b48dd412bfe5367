#pragma once

#include <chrono>
#include <map>
#include <string>

namespace standin {

// Who is logged in to a console that forgets a login not used for a while,
// as the game's console drops an idle user. Logins are kept per sender
// ("127.0.0.1:54321"): another port of the same machine has not logged in.
class IdleLogins {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit IdleLogins(std::chrono::seconds idle) : m_idle(idle) {}

    // The sender gave the password at `now`.
    void logIn(const std::string& sender, TimePoint now);
    // Whether the sender is logged in at `now`. A login used within the idle
    // time is renewed by the use; one left longer is forgotten.
    bool use(const std::string& sender, TimePoint now);
    // Everyone logged out, as a server restart leaves them.
    void forgetAll() { m_lastUse.clear(); }

private:
    std::chrono::seconds m_idle;
    std::map<std::string, TimePoint> m_lastUse;
};

}  // namespace standin
