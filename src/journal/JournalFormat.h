#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/Text.h"

// The poll journal's bytes: what one poll of a server (its status reply, or
// none) becomes in a day's file, and how a file is read back.
//
// A day's file is a sequence of zstd frames, each closed before it is
// written: the writer only ever appends whole frames, so a file being written
// reads as every frame written so far, and a crash or a full disk loses at
// most the frame being written, whose cut bytes the reader skips. Each frame
// carries its content size and a checksum. Its content is a sequence of
// records, each
//
//     version   1 byte          kRecordVersion (1)
//     time      8 bytes         milliseconds since 1970-01-01 UTC, signed,
//                               little-endian
//     length    4 bytes         the reply's length in bytes, unsigned,
//                               little-endian, at most kMostReplyBytes
//     reply     length bytes    the datagram's bytes as they came
//                               (Windows-1250, any byte value)
//
// A poll that went unanswered is a record of length 0: no status reply is
// empty. Journals written before unanswered polls were kept simply have
// none, and read the same.
//
// A record of another version ends the reading of its frame: its length may
// be laid out otherwise.
namespace journal {

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

inline constexpr std::uint8_t kRecordVersion = 1;
inline constexpr std::size_t kRecordHeaderBytes = 13;
// Far above any status reply (a few datagrams of at most 1,400 bytes); a
// longer one is not kept, and a length above it is damage.
inline constexpr std::size_t kMostReplyBytes = 1 << 20;
// A frame's content is read only up to this size; the writer closes its
// frames long before.
inline constexpr std::size_t kMostFrameBytes = 16 << 20;

struct Record {
    WallTime at{};  // to the millisecond
    Text reply{};   // empty: the poll went unanswered

    bool answered() const { return !reply.empty(); }

    bool operator==(const Record&) const = default;
};

// A time as a record keeps it: to the millisecond, rounded down. What reads
// the polls live and must decide as a replay of the journal will (the
// rules) takes each poll's time through this.
WallTime RecordedTime(WallTime at);

// Appends one record to a frame's content; `reply` at most kMostReplyBytes.
void AppendRecord(std::string& content, WallTime at, std::string_view reply);

// What reading a file met besides its records.
struct ReadDamage {
    // Frames (or runs of bytes between frames) that could not be read: a
    // cut tail, damaged bytes, a record of another version.
    std::size_t skippedParts = 0;

    bool operator==(const ReadDamage&) const = default;
};

// Reads every record of a day's file in the order written. What cannot be
// read is skipped up to the next frame's start and counted, never thrown.
ReadDamage ReadJournalFile(std::string_view bytes, const std::function<void(Record)>& each);

}  // namespace journal
