#pragma once

#include <QByteArray>
#include <QJsonObject>

#include "query/ServerAddress.h"
#include "query/StatusQuery.h"

// One server's query as a JSON object; the keys are documented in docs/CLI.md
// and stay as they are, present whether or not the server answered (null
// where there is nothing). Texts are converted from Windows-1250 to Unicode.
//
//   server      {name, host, port}: what was asked; name is the server list's
//               name, null for a server named by an argument
//   status      this server's exit status
//   error       what went wrong in plain words; null when it answered
//   settings    {name, port, map, gameType, playerCount, maxPlayers,
//               timeOnMap, autoTeamBalance, dedicated, passwordProtected}
//   roundsWon   {igi, consp}
//   players     [{id, nick, kills, deaths, ping, team}] in the server's order
//
// What the window holds as a number (the player count, the maximum and the
// ids) is a number, its TAK/NIE flags are booleans; every other value is the
// text the server sent, even where it looks like a number, because the
// server is free to send something that is none.
QJsonObject StatusJson(const ServerAddress& server, const QueryResult& result);

// The object as one line of compact JSON, UTF-8. Beyond what JSON demands
// (the C0 controls), DEL and the C1 controls U+0080 to U+009F are escaped
// too, "\u007f" and so on: some terminals act on them when a script prints
// a value it took from the JSON, and a nick is the server's to choose.
QByteArray JsonLine(const QJsonObject& json);
