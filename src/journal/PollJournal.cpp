/*
 * Gathers poll records per server in memory and appends them, as compressed frames, to one file
 * per server and day. A record passes the checks for failure, size and day bound, then joins its
 * server's frame; write() compresses that frame and appends it once it is due. A failed write goes
 * through fail(), which empties the frames of all servers and sets failedAt, the state that
 * record(), writeDue() and write() consult to hold off, retry and recover. prune() also writes due
 * frames and, at intervals, deletes old day files. The public methods that write turn exceptions
 * into the same failure state.
 */
#include "journal/PollJournal.h"

#include <zstd.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <system_error>
#include <vector>

#include "base/IntegerText.h"
#include "base/Translation.h"
#include "files/FileSystem.h"

namespace journal {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// How long a failure to write stops the writing.
constexpr std::chrono::minutes kRetryAfter{1};
// Measured on the steady clock, so a change of the wall clock does not shift it.
constexpr std::chrono::hours kPruneEvery{1};

Text PathText(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return cp1250::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

Text ServerText(const Server& server) {
    return server.host + ":" + IntToText(server.port);
}

// The file name without its extension: "2027-01-04.zst" gives "2027-01-04".
Text DateText(std::chrono::sys_days day) {
    const std::string name = DayFileName(day);
    return Text::FromBytes(name.substr(0, name.find('.')));
}

struct FreeCompression {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

// One server's frame being gathered, and what is known of its day's file.
struct ServerFrame {
    // Records as AppendRecord lays them out, not yet compressed.
    std::string content;
    std::size_t records = 0;
    // When the first record of the present frame came in; frameAge counts from here.
    SteadyTime opened{};
    // The day of the records in `content`, which names the file they go to. Empty until the
    // server's first record.
    std::optional<std::chrono::sys_days> day;
    // Compressed bytes in the day's file, without the frame still being gathered.
    std::uint64_t fileBytes = 0;
    bool toldOverBound = false;
    bool folderMade = false;
};

}  // namespace

struct PollJournal::Impl {
    std::filesystem::path folder;
    int days = 0;
    Clock now;
    JournalLimits limits;

    std::map<Server, ServerFrame> servers;
    std::unique_ptr<ZSTD_CCtx, FreeCompression> compression;
    std::string compressed;
    std::deque<Text> notices;
    // Set by a failure and cleared only by the next successful append, so it stays set after the
    // minute's pause, while a retry is due.
    std::optional<SteadyTime> failedAt;
    std::optional<SteadyTime> prunedAt;
    std::uint64_t droppedOverBound = 0;
    std::uint64_t lostToFailures = 0;

    std::filesystem::path serverFolder(const Server& server) const {
        return folder / ServerFolderName(server);
    }

    bool failingAt(SteadyTime at) const { return failedAt && at - *failedAt < kRetryAfter; }

    // Empties the frames but erases no map entry, so a caller's reference to its frame, and a loop
    // over `servers`, stay valid. The folders are marked unmade because they may be what went
    // missing.
    void fail(const Text& reason, const std::filesystem::path& path, SteadyTime at) {
        // Stopped writing: what waits is given up, so that memory stays
        // bounded while the disk is full.
        for (auto& [server, frame] : servers) {
            lostToFailures += frame.records;
            clearFrame(frame, limits.frameBytes);
            frame.folderMade = false;
        }
        // Told for the first failure of a run; failed retries only move failedAt on.
        if (!failedAt) {
            notices.push_back(WithArgs(
                Tr("PollJournal",
                   "Dziennik odpowiedzi serwerów nie jest zapisywany (%1: %2); następna próba za "
                   "minutę"),
                {reason, PathText(path)}));
        }
        failedAt = at;
    }

    // Made at the first write and kept for the later ones. Null when zstd cannot allocate it; the
    // next write then tries again.
    ZSTD_CCtx* compressor() {
        if (!compression) {
            compression.reset(ZSTD_createCCtx());
            if (compression) {
                ZSTD_CCtx_setParameter(compression.get(), ZSTD_c_compressionLevel,
                                       limits.compressionLevel);
                ZSTD_CCtx_setParameter(compression.get(), ZSTD_c_checksumFlag, 1);
                // ReadJournalFile skips a frame that does not state its content size.
                ZSTD_CCtx_setParameter(compression.get(), ZSTD_c_contentSizeFlag, 1);
            }
        }
        return compression.get();
    }

    // Needs frame.day set. On failure, fail() has already counted and emptied the frame, so
    // callers learn the outcome from failedAt: unset after success, set after failure.
    void write(const Server& server, ServerFrame& frame, SteadyTime at) {
        const std::filesystem::path serverPath = serverFolder(server);
        if (!frame.folderMade) {
            // The journal's folder comes first, since MakeFolder makes a single level.
            if (const int error = system::MakeFolder(folder)) {
                fail(files::ErrorMessage(error), folder, at);
                return;
            }
            if (const int error = system::MakeFolder(serverPath)) {
                fail(files::ErrorMessage(error), serverPath, at);
                return;
            }
            frame.folderMade = true;
        }
        ZSTD_CCtx* context = compressor();
        if (context == nullptr) {
            fail(Tr("PollJournal", "brak pamięci"), serverPath, at);
            return;
        }
        // With room for the worst case, compression cannot fail for lack of space in the output.
        compressed.resize(ZSTD_compressBound(frame.content.size()));
        const std::size_t size = ZSTD_compress2(context, compressed.data(), compressed.size(),
                                                frame.content.data(), frame.content.size());
        if (ZSTD_isError(size) != 0) {
            fail(Tr("PollJournal", "brak pamięci"), serverPath, at);
            return;
        }
        const std::filesystem::path file = serverPath / DayFileName(*frame.day);
        if (const int error = system::Append(file, std::string_view(compressed.data(), size))) {
            fail(files::ErrorMessage(error), file, at);
            return;
        }
        frame.fileBytes += size;
        clearFrame(frame, limits.frameBytes);
        // One oversized reply would otherwise leave this shared buffer large for good.
        if (compressed.capacity() > ZSTD_compressBound(limits.frameBytes)) {
            std::string().swap(compressed);
        }
        if (failedAt) {
            failedAt.reset();
            notices.push_back(
                Tr("PollJournal", "Dziennik odpowiedzi serwerów jest znowu zapisywany"));
        }
    }

    // A frame's buffer grows up to the frame's bound and no further, unless
    // one reply alone is bigger; such a buffer is given back once written.
    // A new string is given the capacity asked for exactly, which a
    // string's reserve() need not do (it may double instead).
    void reserve(ServerFrame& frame, std::size_t record) const {
        // Doubles the capacity up to the frame's bound. With a bound of 65,536, a capacity of
        // 40,000 and 40,100 needed, min(65,536, 80,000) gives 65,536; a need of 70,000 would get
        // exactly 70,000.
        const std::size_t needed = frame.content.size() + record;
        if (needed > frame.content.capacity()) {
            std::string grown;
            grown.reserve(
                std::max(needed, std::min(limits.frameBytes, 2 * frame.content.capacity())));
            grown.append(frame.content);
            frame.content.swap(grown);
        }
    }

    // A buffer within the bound keeps its capacity for the next frame. The day and the file's size
    // stay, as they describe the file and not the frame.
    static void clearFrame(ServerFrame& frame, std::size_t bound) {
        if (frame.content.capacity() > bound) {
            std::string().swap(frame.content);
        }
        frame.content.clear();
        frame.records = 0;
    }

    // While a failure is being retried, a frame is written at once: one
    // reply tells whether the disk takes it again.
    void writeDue(SteadyTime at, bool all) {
        // If one write fails, fail() empties the remaining frames too, so the records test passes
        // over them and the disk is not tried again in this round.
        for (auto& [server, frame] : servers) {
            if (frame.records > 0 &&
                (all || failedAt || frame.content.size() >= limits.frameBytes ||
                 at - frame.opened >= limits.frameAge)) {
                write(server, frame, at);
            }
        }
    }

    // The size is taken from the disk so that what an earlier run wrote that day counts towards
    // the bound. A file that is not there yet counts as 0.
    void startDay(const Server& server, ServerFrame& frame, std::chrono::sys_days day) {
        frame.day = day;
        frame.toldOverBound = false;
        std::error_code error;
        const auto size =
            std::filesystem::file_size(serverFolder(server) / DayFileName(day), error);
        frame.fileBytes = error ? 0 : size;
    }

    void removeOldDays(WallTime wallNow) {
        std::error_code error;
        for (std::filesystem::directory_iterator server(folder, error), end;
             !error && server != end; server.increment(error)) {
            // Only the servers' folders, never a file or a link put beside them.
            std::error_code inner;
            // symlink_status looks at the link itself, so a link to a folder is not entered.
            if (server->symlink_status(inner).type() != std::filesystem::file_type::directory) {
                continue;
            }
            for (std::filesystem::directory_iterator file(server->path(), inner);
                 !inner && file != std::filesystem::directory_iterator(); file.increment(inner)) {
                const auto day = DayOfFile(file->path());
                // The 1 is the file's own day. With 7 days kept, 2027-01-04 is removed from
                // 2027-01-12 00:00 UTC on, seven full days after it ended.
                if (day && (days <= 0 || *day + std::chrono::days(1 + days) <= wallNow)) {
                    std::error_code ignored;
                    std::filesystem::remove(file->path(), ignored);
                }
            }
            // Removed only when nothing else is in it.
            std::error_code ignored;
            // remove deletes a folder only if it is empty; the error for one that still holds
            // files is expected and dropped.
            std::filesystem::remove(server->path(), ignored);
        }
        if (days <= 0) {
            std::error_code ignored;
            std::filesystem::remove(folder, ignored);
        }
        // Folders just removed are made again before the next write.
        for (auto& [server, frame] : servers) {
            frame.folderMade = false;
        }
    }

    void record(const Server& server, WallTime at, const Text& reply) {
        if (days <= 0) {
            return;
        }
        const SteadyTime steady = now();
        if (failingAt(steady)) {
            ++lostToFailures;
            return;
        }
        if (reply.size() > kMostReplyBytes) {
            ++droppedOverBound;
            return;
        }
        ServerFrame& frame = servers[server];
        const std::chrono::sys_days day = DayOf(at);
        // Also true for a server's first record, whose frame has no day yet. The old frame has to
        // be written before startDay, because write() takes the file's name from frame.day.
        if (frame.day != day) {
            // A frame belongs to one day's file.
            if (frame.records > 0) {
                write(server, frame, steady);
                // A successful write clears failedAt, so if it is set here this write failed.
                // fail() counted the frame's records; the reply in hand is added separately.
                if (failedAt) {
                    ++lostToFailures;
                    return;
                }
            }
            startDay(server, frame, day);
        }
        // Checked against what is already written, so the last frame may carry the file somewhat
        // past the bound.
        if (frame.fileBytes >= limits.dayFileBytes) {
            ++droppedOverBound;
            if (!frame.toldOverBound) {
                frame.toldOverBound = true;
                notices.push_back(WithArgs(
                    Tr("PollJournal",
                       "Dziennik odpowiedzi serwera %1 ma już %2 MiB z dnia %3: dalszych "
                       "odpowiedzi z tego dnia nie zapisuje"),
                    {ServerText(server),
                     IntToText(static_cast<std::int64_t>(limits.dayFileBytes / (1024 * 1024))),
                     DateText(day)}));
            }
            return;
        }
        const std::size_t needed = frame.content.size() + kRecordHeaderBytes + reply.size();
        // With 65,000 bytes gathered and a reply of 600, 65,000 + 13 + 600 = 65,613 exceeds
        // 65,536, so the frame is written first and the reply opens a new one. A reply bigger than
        // the bound goes into an empty frame, which writeDue then writes at once.
        if (frame.records > 0 && needed > limits.frameBytes) {
            write(server, frame, steady);
            if (failedAt) {
                ++lostToFailures;
                return;
            }
        }
        if (frame.records == 0) {
            frame.opened = steady;
        }
        reserve(frame, kRecordHeaderBytes + reply.size());
        AppendRecord(frame.content, at, reply.bytes());
        ++frame.records;
        writeDue(steady, false);
    }

    void prune(WallTime wallNow) {
        const SteadyTime steady = now();
        writeDue(steady, false);
        // The first call finds prunedAt empty and prunes straight away.
        if (prunedAt && steady - *prunedAt < kPruneEvery) {
            return;
        }
        prunedAt = steady;
        removeOldDays(wallNow);
    }

    // Memory, or a name the system cannot convert: as a failure to write,
    // never an exception out of the poll.
    void failed(const std::exception& error) {
        fail(cp1250::FromUtf8(error.what()), folder, now());
    }
};

PollJournal::PollJournal(std::filesystem::path folder, int days, Clock now, JournalLimits limits)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->folder = std::move(folder);
    m_impl->days = days;
    m_impl->now = std::move(now);
    m_impl->limits = limits;
}

// flush() catches standard exceptions, so a failure to write here does not leave the destructor as
// one.
PollJournal::~PollJournal() {
    flush();
}

void PollJournal::record(const Server& server, WallTime at, const Text& reply) {
    try {
        m_impl->record(server, at, reply);
    } catch (const std::exception& error) {
        m_impl->failed(error);
    }
}

void PollJournal::recordUnanswered(const Server& server, WallTime at) {
    // An empty reply becomes a record of length 0, the format's mark for an unanswered poll.
    record(server, at, Text());
}

void PollJournal::flush() {
    try {
        m_impl->writeDue(m_impl->now(), true);
    } catch (const std::exception& error) {
        m_impl->failed(error);
    }
}

void PollJournal::prune(WallTime now) {
    try {
        m_impl->prune(now);
    } catch (const std::exception& error) {
        m_impl->failed(error);
    }
}

// Hands out the oldest notice and forgets it; call again until none comes back.
std::optional<Text> PollJournal::takeNotice() {
    if (m_impl->notices.empty()) {
        return std::nullopt;
    }
    Text notice = std::move(m_impl->notices.front());
    m_impl->notices.pop_front();
    return notice;
}

std::uint64_t PollJournal::droppedOverBound() const {
    return m_impl->droppedOverBound;
}

std::uint64_t PollJournal::lostToFailures() const {
    return m_impl->lostToFailures;
}

std::size_t PollJournal::heldBytes() const {
    // Counts capacities rather than sizes, since a cleared buffer keeps its memory.
    std::size_t bytes = sizeof(Impl) + m_impl->compressed.capacity();
    if (m_impl->compression) {
        bytes += ZSTD_sizeof_CCtx(m_impl->compression.get());
    }
    for (const auto& [server, frame] : m_impl->servers) {
        bytes += sizeof(server) + sizeof(frame) + server.host.size() + frame.content.capacity();
    }
    return bytes;
}

}  // namespace journal
