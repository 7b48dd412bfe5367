#pragma once

#include <map>
#include <string>
#include <vector>

#include "query/ServerAddress.h"

// The message ids of the status cards, kept across restarts so that a card is
// edited in place rather than posted again: one line per server,
// "HOST:PORT<TAB>ID". A server is known by its address, which a new name in
// the list does not change. The file holds no secret: an id without the
// webhook's token lets nobody touch the message. UTF-8.

using CardIds = std::map<std::string, std::string>;  // "host:port" -> message id

// The longest state file read: far more than any list's cards.
inline constexpr std::size_t kLongestCardIdsFile = 1024 * 1024;

// The ids of the file's bytes; lines that are no "KEY<TAB>DIGITS" are left
// out (a file cut short by a crash loses a card, which is posted anew).
CardIds ParseCardIds(const std::string& bytes);

// The ids of the servers of `servers` only, so that the file never outgrows
// the list, one a line in the order of the key.
std::string CardIdsText(const CardIds& ids, const std::vector<ServerAddress>& servers);

// "host:port" of the server, as the file keys it.
std::string CardKey(const ServerAddress& server);

// The file's ids; none when it cannot be read (not made yet, the usual first
// start; anything else shows when it is saved).
CardIds LoadCardIds(const std::string& path);

// Writes the file whole, never half, as a new file of the owner's only that
// replaces whatever has the name, a symbolic link included, never following
// it (files::ReplaceOwnFile). Fails with a Failure.
void SaveCardIds(const std::string& path, const CardIds& ids,
                 const std::vector<ServerAddress>& servers);
