#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "standin/GameState.h"

namespace standin {

// Every administration reply datagram is header + content + trailer. Clients
// only count on the lengths (24 and 4), never on the bytes.
inline constexpr std::string_view kReplyHeader = "RCON/1.3 projectigi2r > ";
inline constexpr std::string_view kReplyTrailer = " <<\n";
static_assert(kReplyHeader.size() == 24 && kReplyTrailer.size() == 4);

// Clients take a login as accepted when its one reply has exactly this length.
inline constexpr std::size_t kAcceptedLoginLength = 65;

inline constexpr std::string_view kDefaultPassword = "secret";

// The server's remote administration: answers a datagram that starts with "/"
// with zero or more framed reply datagrams, in the order they are to be sent.
//
// "/" + password is a login; it gets one reply of kAcceptedLoginLength
// characters. Everything else is a command, answered whether or not the
// sender ever logged in: the clients we serve send commands without the
// password and rely on the server remembering nothing. (Who logged in, and
// for how long, is the server's when it forgets idle logins: IdleLogins,
// StandinOptions::loginIdle.) No reply other than an accepted login ever has
// kAcceptedLoginLength characters, so a stray reply read in place of a login
// answer never looks like an acceptance.
class AdminConsole {
public:
    explicit AdminConsole(Text password = Text::FromBytes(kDefaultPassword));

    const Text& password() const { return m_password; }
    void setPassword(const Text& password) { m_password = password; }

    std::vector<Text> answer(const Text& datagram, GameState& game) const;

private:
    std::vector<Text> answerCommand(const Text& command, GameState& game) const;

    Text m_password;
};

// Every command the console answers as "/help" lists it, without the
// leading "/": the name, then its arguments if it takes any ("sv kick <id>").
std::vector<std::string> AdministrationCommandUsages();

// header + content + trailer, one blank longer when that would make a reply
// of the accepted-login length.
Text FrameReply(const Text& content);

}  // namespace standin
