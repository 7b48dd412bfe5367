// Whatever the server (or anyone sending from its address) answers a
// logged-in window, through the path every poll takes: the replies read until
// silence, their framing cut, the finger walk into the 100 addresses, the
// address cells of the grids, and the welcome cycle's choices over the players
// those replies describe. Each step is compared with a reading of its rules
// written here without the program's code; the address table sits alone on
// the heap, so a read or write beside its 100 entries stops the run too.
//
// The input is a script of receive results, the pieces between 0x1E bytes:
// a non-empty piece is a datagram, an empty one a time-out (a zero-length
// datagram reads the same), and a piece of the single byte 0x18 a receive that
// fails with a socket error. Every receive after the script times out.
//
// Two polls run on one script. Each reads the replies of one address lookup;
// the contents taken by a poll also stand for the players its status reply
// listed, in pairs (nick, id), as the finger replies come: a snapshot of the
// first poll's players, then the greetings and a second snapshot for the
// second poll's, whose pairs overwrite the first ones from slot 0 on and leave
// the slots beyond as leftovers of players who have gone.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "IntegerReference.h"
#include "admin/AddressLookup.h"
#include "admin/AddressTable.h"
#include "admin/AdminReplies.h"
#include "admin/WelcomeAnnouncements.h"
#include "channel/SocketFailure.h"
#include "status/PlayerTable.h"
#include "support/ScriptedChannel.h"

namespace {

constexpr char kPieceEnd = '\x1e';
constexpr char kFailingReceive[] = "\x18";
// Port unreachable: what a receive fails with after the server has gone.
constexpr int kFailureCode = 10054;

// The reply loop may stop a server that never falls silent, but any such cap
// keeps at least this many replies: a full server's finger list and map list
// come whole. Below it every reply must be read.
constexpr std::size_t kRepliesEveryCapKeeps = 32;

const Text kLeftBehind = "left behind by an earlier lookup";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// --- the script ---

struct Receive {
    enum Kind { Datagram, Timeout, Failure } kind;
    Text datagram;
};

std::vector<Receive> Script(const Text& input) {
    std::vector<Receive> script;
    std::size_t begin = 0;
    while (begin <= input.size()) {
        const std::size_t end = std::min(input.find(kPieceEnd, begin), input.size());
        const Text piece = input.substr(begin, end - begin);
        if (piece.empty()) {
            script.push_back({Receive::Timeout, {}});
        } else if (piece == kFailingReceive) {
            script.push_back({Receive::Failure, {}});
        } else {
            script.push_back({Receive::Datagram, piece});
        }
        begin = end + 1;
    }
    return script;
}

// --- the rules, read afresh ---

// Characters 25 .. L-4 (1-based) of a reply of L characters: the last four go
// first, then the first 24 of what is left.
Text ExpectedContent(const Text& reply) {
    Text content = reply;
    content.erase(content.size() >= 4 ? content.size() - 4 : 0);
    content.erase(0, std::min<std::size_t>(24, content.size()));
    return content;
}

// Receives from `next` on: each datagram's content, until a time-out or a
// failing receive, which `failed` tells. The end of the script times out.
std::vector<Text> ExpectedContents(const std::vector<Receive>& script, std::size_t next,
                                   bool& failed) {
    std::vector<Text> contents;
    failed = false;
    for (std::size_t at = next; at < script.size(); ++at) {
        if (script[at].kind == Receive::Failure) {
            failed = true;
            break;
        }
        if (script[at].kind == Receive::Timeout) {
            break;
        }
        contents.push_back(ExpectedContent(script[at].datagram));
    }
    return contents;
}

// The id a finger line names: its characters 2 and 3 as an integer text, else
// its second character as a digit, else 0.
std::int32_t ExpectedFingerId(const Text& content) {
    Text idText;
    for (std::size_t position = 2; position <= 3 && position <= content.size(); ++position) {
        idText += content[position - 1];
    }
    if (const std::optional<std::int32_t> id = reference::IntegerOf(idText.bytes())) {
        return *id;
    }
    if (content.size() >= 2 && reference::IsDecimal(content[1])) {
        return content[1] - '0';
    }
    return 0;
}

struct ExpectedWalk {
    std::vector<Text> table = std::vector<Text>(kAddressSlots);
    bool anyTaken = false;
};

// Every second content from the second on, never the last; each non-empty one
// less its last character at its id. An id without a place is left out.
ExpectedWalk WalkAsRuled(const std::vector<Text>& contents) {
    ExpectedWalk walk;
    bool take = false;
    for (std::size_t index = 0; index + 2 <= contents.size(); ++index) {
        const bool taken = take;
        take = !take;
        if (!taken || contents[index].empty()) {
            continue;
        }
        walk.anyTaken = true;
        const std::int32_t id = ExpectedFingerId(contents[index]);
        if (id >= 0 && id <= 99) {
            const Text& line = contents[index];
            walk.table[static_cast<std::size_t>(id)] = Text(line.begin(), line.end() - 1);
        }
    }
    return walk;
}

// A cell that is no integer text keeps its text; any other id shows the
// address the lookup found for it, or nothing.
std::optional<Text> ExpectedCell(const ExpectedWalk& walk, const Text& idCell) {
    const std::optional<std::int32_t> id = reference::IntegerOf(idCell.bytes());
    if (!id) {
        return std::nullopt;
    }
    if (*id < 0 || *id >= kAddressSlots) {
        return Text();
    }
    return walk.table[static_cast<std::size_t>(*id)];
}

bool ExpectedGreetable(const Text& nick) {
    if (nick.empty() || nick == " ") {
        return false;
    }
    for (const char c : nick) {
        if (c == '"' || static_cast<unsigned char>(c) < 32) {
            return false;
        }
    }
    return true;
}

bool Holds(const WelcomeList& list, const Text& id) {
    for (const Text& recorded : list) {
        if (recorded == id) {
            return true;
        }
    }
    return false;
}

// Only the slots the last status reply listed take part.
std::size_t ListedSlots(std::size_t listed) {
    return listed < static_cast<std::size_t>(kPlayerSlots) ? listed
                                                           : static_cast<std::size_t>(kPlayerSlots);
}

WelcomeList SnapshotAsRuled(const PlayerTable& players, std::size_t listed, WelcomeList list) {
    for (std::size_t slot = 0; slot < ListedSlots(listed); ++slot) {
        if (!players[slot].id.empty() && !Holds(list, players[slot].id)) {
            list.push_back(players[slot].id);
        }
    }
    return list;
}

std::vector<Text> GreetingsAsRuled(const PlayerTable& players, std::size_t listed,
                                   const WelcomeList& list) {
    std::vector<Text> nicks;
    for (std::size_t slot = 0; slot < ListedSlots(listed); ++slot) {
        const bool recorded = !players[slot].id.empty() && Holds(list, players[slot].id);
        if (!recorded && ExpectedGreetable(players[slot].nick)) {
            nicks.push_back(players[slot].nick);
        }
    }
    return nicks;
}

Text AnnouncementAsRuled(const Text& nick) {
    Text datagram = "/lo announce (";
    datagram += '"';
    datagram += "Witaj ";
    datagram += nick;
    datagram += " ;)";
    datagram += '"';
    datagram += ')';
    return datagram;
}

// --- one poll ---

struct Lookup {
    std::vector<Text> contents;
    bool failed = false;
};

// Reads one lookup's replies and checks them against the script from `next`
// on; `next` moves past what the reading took.
Lookup ReadLookup(ScriptedChannel& channel, const std::vector<Receive>& script, std::size_t& next) {
    bool expectFailure = false;
    const std::vector<Text> expected = ExpectedContents(script, next, expectFailure);

    Lookup lookup;
    const std::size_t receivesBefore = channel.receiveCount();
    try {
        ReadReplies(channel,
                    [&lookup](const Text& content) { lookup.contents.push_back(content); });
    } catch (const SocketFailure& failure) {
        Check(failure.code() == kFailureCode);
        lookup.failed = true;
    }
    const std::size_t receives = channel.receiveCount() - receivesBefore;
    const std::size_t handed = lookup.contents.size();

    // What was handed over comes in order, whatever stopped the reading.
    Check(handed <= expected.size());
    Check(std::equal(lookup.contents.begin(), lookup.contents.end(), expected.begin()));
    if (lookup.failed) {
        // A failure propagates, and only from the receive that failed.
        Check(expectFailure && handed == expected.size() && receives == handed + 1);
    } else if (handed == expected.size() && receives == handed + 1) {
        // Stopped by the time-out, and read nothing past it: what follows
        // belongs to the next exchange.
        Check(!expectFailure);
    } else {
        // Stopped early by a cap, which keeps at least a full server's replies
        // and reads at most the one datagram that reached it.
        Check(handed >= kRepliesEveryCapKeeps && (receives == handed || receives == handed + 1));
    }
    next += receives;
    return lookup;
}

// The address column after one lookup: the walk, then the cells of the grids.
void CheckAddresses(const std::vector<Text>& contents, const PlayerTable& players,
                    AddressTable& table) {
    for (const Text& content : contents) {
        Check(FingerIdOf(content) == ExpectedFingerId(content));
    }

    const ExpectedWalk expected = WalkAsRuled(contents);
    Check(WalkFingerReplies(contents, table) == expected.anyTaken);
    for (std::size_t id = 0; id < static_cast<std::size_t>(kAddressSlots); ++id) {
        Check(table[id] == expected.table[id]);
    }

    // The id column shows the players' ids, but any text may stand there:
    // the players' ids, the contents, and the short heads of the contents,
    // where a finger line names its id.
    std::vector<Text> idCells;
    for (const PlayerSlot& slot : players) {
        idCells.push_back(slot.id);
    }
    for (const Text& content : contents) {
        idCells.push_back(content);
        for (std::size_t length = 1; length <= 4; ++length) {
            idCells.push_back(content.substr(0, length));
            idCells.push_back(content.substr(std::min<std::size_t>(1, content.size()), length));
        }
    }
    for (const Text& cell : idCells) {
        Check(AddressForIdCell(table, cell) == ExpectedCell(expected, cell));
    }
}

// The players a lookup's contents stand for: pairs (nick, id) from slot 0 on.
// Returns how many the reply listed, all of them, even beyond the 65 slots.
std::size_t FillPlayers(const std::vector<Text>& contents, PlayerTable& players) {
    const std::size_t listed = contents.size() / 2;
    for (std::size_t slot = 0; slot < ListedSlots(listed); ++slot) {
        players[slot].nick = contents[2 * slot];
        players[slot].id = contents[2 * slot + 1];
    }
    return listed;
}

int Listed(std::size_t listed) {
    return static_cast<int>(std::min<std::size_t>(listed, 1000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text input(reinterpret_cast<const char*>(data), size);
    const std::vector<Receive> script = Script(input);

    ScriptedChannel channel;
    for (const Receive& receive : script) {
        if (receive.kind == Receive::Failure) {
            channel.queueReceiveFailure(SocketFailure(kFailureCode));
        } else {
            channel.queueReceive(receive.datagram);
        }
    }
    for (const Receive& receive : script) {
        Check(StripReplyFraming(receive.datagram) == ExpectedContent(receive.datagram));
    }

    // Exactly as large as its 100 entries, so the sanitizer sees any step
    // beside them; each holds a text the walk must clear.
    const auto table = std::make_unique<AddressTable>();
    table->fill(kLeftBehind);
    PlayerTable players;
    WelcomeList recorded;

    std::size_t next = 0;
    std::size_t listed[2] = {0, 0};
    for (int poll = 0; poll < 2; ++poll) {
        const Lookup lookup = ReadLookup(channel, script, next);
        // A failing receive ends the poll before the walk, and the table
        // keeps the last lookup's addresses.
        if (!lookup.failed) {
            CheckAddresses(lookup.contents, players, *table);
        }
        listed[poll] = FillPlayers(lookup.contents, players);
        for (const Text& content : lookup.contents) {
            Check(IsGreetable(content) == ExpectedGreetable(content));
        }

        if (poll == 1) {
            const std::vector<Text> nicks = NicksToGreet(players, Listed(listed[1]), recorded);
            Check(nicks == GreetingsAsRuled(players, listed[1], recorded));
            for (const Text& nick : nicks) {
                const Text announcement = AnnouncementFor(nick);
                Check(announcement == AnnouncementAsRuled(nick));
                Check(announcement.size() == 21 + nick.size() + 5);
            }
        }
        // The second snapshot adds to a list that holds the first one's ids.
        const WelcomeList expected = SnapshotAsRuled(players, listed[poll], recorded);
        TakeSnapshot(players, Listed(listed[poll]), recorded);
        Check(recorded == expected);
    }
    return 0;
}
