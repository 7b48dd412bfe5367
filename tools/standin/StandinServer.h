#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "base/Text.h"
#include "standin/AdminConsole.h"
#include "standin/GameState.h"
#include "standin/IdleLogins.h"

namespace standin {

// One datagram as the stand-in read it, with what it sent back.
struct ReceivedDatagram {
    Text bytes;
    std::chrono::steady_clock::time_point at;         // the options' clock: waits, intervals
    std::chrono::system_clock::time_point wallClock;  // for log lines
    std::string sender;                               // "127.0.0.1:54321"
    std::vector<Text> replies;  // sent in this order; empty when silent or unanswered
    bool silenced = false;      // arrived while the server was silent
    // An administration datagram dropped on arrival: not carried out.
    bool dropped = false;
    // Replies made but dropped on their way, besides those sent.
    std::size_t repliesDropped = 0;
    // A command from a sender not logged in, while idle logins are forgotten:
    // not carried out, not answered.
    bool notLoggedIn = false;
    // Arrived while the server was restarting: not answered.
    bool restarting = false;
};

struct StandinOptions {
    std::uint16_t port = 0;  // 0: the system picks a free port
    Text password = Text::FromBytes(kDefaultPassword);
    std::uint32_t seed = 1;  // of the game, and of which datagrams are dropped
    // When not zero, a login not used for this long is forgotten, as the
    // game's console drops an idle user, and a command from a sender who is
    // not logged in (never, or forgotten) is neither carried out nor
    // answered. Zero: every command is answered, login or not.
    std::chrono::seconds loginIdle{0};
    // The share in percent of administration datagrams dropped on arrival,
    // before they are carried out, and apart from those, of the replies to
    // the ones carried out, each on its own.
    int dropAdminPercent = 0;
    // The time the record, the idle logins and a restart's end go by. Called
    // on the server's thread, and by restart() and step() on theirs.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// A stand-in IGI 2 dedicated server on 127.0.0.1 for tests and the demo.
//
// A background thread owns the socket: it answers "\status\" with the game's
// status reply, datagrams that start with "/" through the AdminConsole (as
// the options have it: idle logins forgotten, datagrams dropped), and
// ignores anything else. Every datagram is recorded. All methods are
// thread-safe; none may be called from the on-received callback except the
// record and game accessors.
class StandinServer {
public:
    explicit StandinServer(StandinOptions options = {});
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Binds 127.0.0.1 and starts answering. The first start binds the port of
    // the options; a start after stop() binds the port bound before, so a
    // client sees the same server come back. Throws std::system_error when the
    // port cannot be bound. Does nothing while running.
    void start();
    // Closes the socket and ends the thread. Datagrams sent to the port then
    // get ICMP port unreachable from the system. Does nothing when stopped.
    void stop();
    bool running() const;
    // The bound port; after stop() the one that was bound.
    std::uint16_t port() const { return m_port.load(); }

    // A silent server still reads and records every datagram but answers none.
    void setSilent(bool silent) { m_silent.store(silent); }
    bool silent() const { return m_silent.load(); }

    // The record. Entries are added before their replies go out, so a client
    // that has the reply finds the datagram here; the waits return only once
    // every recorded datagram's replies went out too, so when one returns,
    // the answers are already on their way to the client.
    std::vector<ReceivedDatagram> received() const;
    // Datagrams received since start-up or the last clearReceived(), including
    // any that the record limit has dropped.
    std::size_t receivedCount() const;
    // True as soon as receivedCount() reaches count; false when the bound
    // passes first.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds bound) const;
    // True as soon as the condition holds for the record; false when the bound
    // passes first. The condition runs with the record locked.
    bool waitUntil(const std::function<bool(const std::vector<ReceivedDatagram>&)>& condition,
                   std::chrono::milliseconds bound) const;
    void clearReceived();
    // Keeps only the newest entries; 0 (the default) keeps all. A long-running
    // stand-in sets it so that its memory stays bounded.
    void setRecordLimit(std::size_t limit);

    // Called on the server thread for each datagram, after its replies.
    void setOnReceived(std::function<void(const ReceivedDatagram&)> callback);
    // Called on the server thread for each datagram that is answered, with
    // the game locked, before its replies are made: a test changes the game
    // there as another client's datagram arriving just before would (another
    // administrator's unban between a client's listing and its own unban).
    // Empty: none.
    void setBeforeAnswer(std::function<void(const Text& datagram, GameState& game)> change);

    // The game server restarting, as an administrator's script would restart
    // it: at once the game is that of a server just started
    // (GameState::restartServer) and every login forgotten; until `down` has
    // passed by the options' clock, or without it until endRestart(), no
    // datagram is answered (each is recorded as `restarting`) and the
    // simulation stands still. The port stays open, as it does while a
    // restarted server loads its map; stop() is the closed port.
    void restart(std::optional<std::chrono::milliseconds> down = std::nullopt);
    void endRestart();
    bool restarting();

    // Runs f on the simulated game with the game locked and returns its result.
    template <class F>
    decltype(auto) withGame(F&& f) {
        std::lock_guard lock(m_gameMutex);
        return f(m_game);
    }
    // Advances the simulation by `steps` steps of `elapsed` each. Tests call
    // this instead of waiting; the executable calls it from its clock.
    void step(int steps = 1, std::chrono::milliseconds elapsed = GameState::kDefaultStep);

    void setPassword(const Text& password);
    // What a status query would get now.
    Text statusReply() const;
    // Answer status queries with these bytes instead of the game's reply;
    // nullopt goes back to the game's reply.
    void setStatusOverride(std::optional<Text> reply);

    // Sends one datagram, unasked, to whoever sent the last datagram; false
    // when stopped, nobody has sent anything yet, or the send fails.
    bool sendToLastSender(const Text& datagram);

private:
    void serve();
    void handle(const Text& bytes, const sockaddr_in& from);
    std::vector<Text> repliesTo(const Text& bytes, ReceivedDatagram& entry);
    std::vector<Text> administer(const Text& bytes, ReceivedDatagram& entry);
    // Whether the next administration datagram is lost, as the options say.
    bool drops();
    // Whether a restart still holds at `now`; ends one whose time is up.
    // Called with the game locked.
    bool restartHolds(std::chrono::steady_clock::time_point now);
    void closeDescriptors();

    mutable std::mutex m_lifecycleMutex;  // start, stop and unasked sends
    std::thread m_thread;
    int m_socket = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<std::uint16_t> m_port;
    std::atomic<bool> m_silent{false};

    mutable std::mutex m_gameMutex;
    GameState m_game;
    AdminConsole m_console;
    std::optional<Text> m_statusOverride;
    std::function<void(const Text& datagram, GameState& game)> m_beforeAnswer;
    int m_queryId = 0;
    std::optional<IdleLogins> m_logins;  // when idle logins are forgotten
    bool m_restarting = false;
    // When a restart ends by the options' clock; none: at endRestart().
    std::optional<std::chrono::steady_clock::time_point> m_restartEnds;

    // Set once; called on any thread (the options' clock says so).
    std::function<std::chrono::steady_clock::time_point()> m_clock;
    // Only the server's thread uses these.
    int m_dropPercent;
    std::mt19937 m_drops;

    mutable std::mutex m_recordMutex;
    mutable std::condition_variable m_recordChanged;
    std::vector<ReceivedDatagram> m_record;
    std::size_t m_receivedCount = 0;
    std::size_t m_unanswered = 0;  // recorded, replies not sent yet
    std::size_t m_recordLimit = 0;
    std::optional<sockaddr_in> m_lastSender;
    std::function<void(const ReceivedDatagram&)> m_onReceived;
};

}  // namespace standin
