#pragma once

#include <cstdint>
#include <vector>

#include "base/Text.h"
#include "status/PlayerTable.h"

// Splits `text` at every occurrence of `delimiter` into `elements`, whose
// previous content is replaced. Unlike the common split, a trailing delimiter
// yields an empty element only when it follows a non-empty piece:
//   ""      -> {}              "x"    -> {"x"}
//   "\"     -> {""}            "\x"   -> {"", "x"}
//   "x\\y"  -> {"x", "", "y"}  "x\"   -> {"x", ""}    "x\\" -> {"x", ""}
// The delimiter may be longer than one character and is never split inside.
// An empty delimiter occurs nowhere: the whole text becomes one element.
// Never fails.
void SplitText(const Text& text, const Text& delimiter, std::vector<Text>& elements);

// The query the server answers with its status reply.
inline constexpr char kStatusQuery[] = "\\status\\";

// Whether a received datagram counts as an answer to the status query: it
// must be longer than 10 bytes. Anything shorter is no status reply, however
// it got there.
bool IsStatusAnswer(const Text& reply);

// The server settings a status reply carries. Flag fields hold "TAK" or "NIE".
struct ServerStatus {
    Text reportedName;
    Text reportedPort;
    Text mapName;
    Text gameType;
    std::int32_t playerCount = 0;  // as the server said it, even when negative or above 65
    std::int32_t maxPlayers = 0;
    Text timeOnMap;
    Text autoTeamBalance;
    Text dedicated;
    Text passwordProtected;
    Text igiRoundsWon;
    Text conspRoundsWon;
};

// Decodes a status reply by element position only: the server sends its keys
// in one fixed order, so no key is ever looked up or checked. `elements` (which
// the caller owns) receives the reply split at "\".
//
// Writes slots 0 .. ListedSlots(result) - 1 of `players`, field by field as the
// elements are read; slots beyond keep what earlier replies left there. Only
// the first 65 players of a reply are decoded: the table has no room for more,
// and the elements of further players are neither needed nor read.
//
// Throws Failure on the first element it needs that is missing and when the
// player count or the maximum is not an integer text. Nothing written before
// the failure is undone, so a failure inside player k leaves slots 0 .. k-1
// new and slot k partly new.
ServerStatus DecodeStatusReply(const Text& reply, std::vector<Text>& elements,
                               PlayerTable& players);

// The player number carried by a player's name key ("player_12" -> 12): the
// key's 8th and 9th characters (the 8th alone when the key ends there) when
// they are an integer text, else the 8th character alone when that is one,
// else 99. A key shorter than 8 characters has no number either and gives 99
// too, the same id as any other unreadable key.
int PlayerIdFromKey(const Text& key);

// How many slots of the player table describe the server's present players:
// the reported count, bounded to 0 .. 65.
int ListedSlots(const ServerStatus& status);
