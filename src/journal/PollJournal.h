#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Text.h"
#include "journal/JournalFiles.h"
#include "journal/JournalFormat.h"

// The poll journal: every status reply of every server as it came, with its
// time, and each poll that went unanswered, kept for a number of days, so
// that a server's real history can be replayed (JournalReader reads it
// back). The files and their bytes
// are described in JournalFiles.h and JournalFormat.h.
//
// Records gather in memory per server into a frame that is compressed and
// appended to the day's file when it is due (its age, its size, a new day) or
// at flush(); one compression context serves every server. A crash loses the
// frames not yet written, never one written before.
//
// Nothing here throws to the caller or waits for anything but the disk. A
// failure to write (a full disk, a folder that cannot be made) stops the
// writing, is told once through takeNotice(), and writing is tried again at
// most once a minute; what came meanwhile is lost. One thread uses a
// PollJournal.
namespace journal {

// How many days the journal keeps unless the configuration says otherwise.
inline constexpr int kDefaultJournalDays = 7;

struct JournalLimits {
    // A frame is written once it is this old, or holds this many bytes of
    // records: what a crash may lose, and what the writer holds per server,
    // against how well the files compress (bench_journal: a busy server's
    // week takes 4.5 MB with frames of 5 minutes, 10 MB with frames of one).
    std::chrono::seconds frameAge{300};
    std::size_t frameBytes = 64 * 1024;
    // A server's day file is not written beyond this size: the replies of
    // the rest of that day are dropped, counted and told once. A busy
    // server's day takes under 1 MB.
    std::uint64_t dayFileBytes = 16 * 1024 * 1024;
    // zstd's: higher levels cost four times the CPU for 2 % less.
    int compressionLevel = 3;
};

class PollJournal {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `folder` is the journal's (JournalFolderFor the register's file), made
    // when the first reply is written. `days` 0 keeps nothing: nothing is
    // written, and prune removes what an earlier run kept.
    PollJournal(std::filesystem::path folder, int days, Clock now = std::chrono::steady_clock::now,
                JournalLimits limits = {});
    // Writes the frames not written yet.
    ~PollJournal();
    PollJournal(const PollJournal&) = delete;
    PollJournal& operator=(const PollJournal&) = delete;

    // Keeps one answered status reply, received at `at`; an empty `reply` is
    // a poll that went unanswered. Writes the frames that are due, this
    // server's and the others'. Both kinds count alike for the bounds.
    void record(const Server& server, WallTime at, const Text& reply);
    // Keeps a poll sent at `at` that no reply answered.
    void recordUnanswered(const Server& server, WallTime at);
    // Writes every frame not written yet.
    void flush();
    // Writes the frames that are due; at most once an hour, removes the day
    // files whose day ended `days` days or more before `now`. Meant to be
    // called after every round of polls.
    void prune(WallTime now);

    // What the journal says once: that it stopped writing and why, that it
    // writes again, that a server's day reached its bound.
    std::optional<Text> takeNotice();

    // Records not kept, for the reports and the tests: over the day's bound,
    // and lost to a failure to write (with those of frames that could not be
    // written).
    std::uint64_t droppedOverBound() const;
    std::uint64_t lostToFailures() const;
    // The memory held for the frames and the compression, in bytes.
    std::size_t heldBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace journal
