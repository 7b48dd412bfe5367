#pragma once

#include <functional>
#include <string>

#include "logfmt/Log.h"
#include "query/ServerAddress.h"
#include "status/WatchedServer.h"
#include "watch/Destination.h"

// The log line of one event of one server (logfmt/Log.h): the event as its
// message, the server's listed name and address, and what goes with the
// event (the nicks that joined, the reason it stopped answering).
LogEntry EventLine(const ServerAddress& server, const WatchedServer& state,
                   const WatchEvent& event);

// The log line of one administration report: its name as the message, the
// server, and the ban's player and address, or why, or how many logins.
LogEntry ReportLine(const ServerAddress& server, const AdminReport& report);

// What --once prints for one server after its one poll: its state, and with
// an answer the map and players, or else the reason there was none.
std::string StateLine(const ServerAddress& server, const WatchedServer& state);

// The log as a destination: each event's line, handed to whatever writes the
// program's log (which stamps it and writes it).
class LogDestination : public Destination {
public:
    using LineWriter = std::function<void(const LogEntry& line)>;
    explicit LogDestination(LineWriter write) : m_write(std::move(write)) {}

    void tell(const WatchEvent& event, const EventText& text, const ServerFacts& facts) override;
    void report(const AdminReport& report, const EventText& text,
                const ServerFacts& facts) override;

private:
    LineWriter m_write;
};
