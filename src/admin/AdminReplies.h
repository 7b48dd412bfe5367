#pragma once

#include <functional>

#include "ServerChannel.h"
#include "Text.h"

// Administration datagrams. A command goes out as "/" followed by the command
// text, untrimmed; the login is a command whose text is the password. A reply
// carries a 24-character header and a 4-character trailer around its content;
// neither is interpreted.

Text CommandDatagram(const Text& commandText);

// The server accepts a login with a reply of exactly 65 characters; anything
// else, the empty text of a time-out included, is a refusal.
bool IsAcceptedLogin(const Text& reply);

// The content between the framing: characters 25 .. L-4 of a reply of L >= 29
// characters; the empty text for a shorter reply.
Text StripReplyFraming(const Text& reply);

// Paces a run of commands sent one after another: after every fifth one the
// server gets a pause of 4 s (a blocking sleep), so that a long run does not
// flood it. Call afterSend() right after each command has gone out.
class CommandPacing {
public:
    void afterSend();

private:
    int m_sent = 0;
};

// Reads a command's replies until the channel stays silent for one receive
// time-out, handing each reply's content to `sink` in the order of arrival.
// The loop stops on an empty receive only: a reply too short to have content
// hands over an empty content and the loop goes on. Channel failures
// propagate; contents handed over before stay handed over.
void ReadReplies(ServerChannel& channel, const std::function<void(const Text& content)>& sink);
