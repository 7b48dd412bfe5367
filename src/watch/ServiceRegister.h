#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "query/ServerAddress.h"
#include "query/StatusQuery.h"
#include "register/PlayerRegister.h"
#include "watch/WatchConfig.h"

// The player register zorbalin-watch keeps: the window's own file and
// schema, for every listed server, whether or not it has a password.

// What the service records as its own doing in the register (`who`).
inline constexpr char kServiceWho[] = "zorbalin-watch";

// The register's identity of a listed server: its host and port, with the
// list's name.
reg::RegisterServer RegisterServerOf(const ServerAddress& server);

// Where the register is: [register] file; else, for the system service (its
// state folder, systemd's $STATE_DIRECTORY, given as `stateDirectory`),
// register.sqlite there; else the user's own, the window's file.
std::filesystem::path RegisterFileFor(const RegisterKeeping& keeping, const char* stateDirectory);

// Each poll of each listed server into the register, on the watcher's
// thread: an answered one with its listed players and count, an unanswered
// one with how many in a row went unanswered (the register ends the
// sessions at the sixth); each to the journal too, when there is one, the
// answered with its reply, the unanswered with none (the rules' replay needs
// the silences: "server down", a restart's wait).
class PollRecords {
public:
    // `reply` empty: the poll went unanswered.
    using Journal = std::function<void(std::size_t server, reg::WallTime at, const Text& reply)>;

    PollRecords(reg::PlayerRegister& playerRegister, const std::vector<ServerAddress>& servers,
                Journal journal = {});

    void polled(std::size_t server, const QueryResult& result, reg::WallTime at);

private:
    reg::PlayerRegister& m_register;
    std::vector<reg::RegisterServer> m_servers;
    std::vector<int> m_unanswered;  // in a row, by server
    Journal m_journal;
};
