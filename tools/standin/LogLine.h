#pragma once

#include <string>
#include <string_view>

#include "standin/StandinServer.h"

namespace standin {

// The bytes as one printable UTF-8 line. Visible ASCII and the blank stay as
// they are (the backslash too: status queries are full of them), and so do
// the letters of Windows-1250, shown as the characters they stand for, so
// that Polish nicks read as such. Line feed, carriage return and tab become
// \n, \r and \t; every other byte, including the code page's invisible ones
// and the bytes it leaves undefined, becomes \xHH.
std::string Escaped(const Text& bytes);

// One line (no line end) about a received datagram:
//   "14:03:07.215 127.0.0.1:51234 |\status\| 8 bytes, 1 reply"
// The time is local wall-clock time. A datagram not carried out says why
// ("silent", "dropped", "not logged in"), replies dropped on their way are
// counted after those sent ("2 replies (1 dropped)").
std::string LogLine(const ReceivedDatagram& datagram);

}  // namespace standin
