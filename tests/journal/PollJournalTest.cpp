/*
 * Checks that poll replies recorded for several servers come back from disk as they were given,
 * filed in one folder per server and one compressed file per UTC day. Each test feeds a
 * PollJournal with wall times of its choosing, moves a separate steady clock by hand, and compares
 * what a new JournalReader finds with what was recorded. Replies gather in an open frame that no
 * reader sees. So before reading, a test ends the writer's scope, lets the frame reach its age or
 * byte bound, or calls flush or prune.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/JournalReader.h"
#include "journal/PollJournal.h"
#include "support/StatusReplyBuilder.h"
#include "support/WorkingFolder.h"

namespace journal {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Monday 2027-01-04, 00:00 UTC.
const WallTime kMonday{std::chrono::seconds(1'799'020'800)};
const Server kFirst{.host = "192.0.2.10", .port = 26001};
const Server kSecond{.host = "igi2.example.pl", .port = 26015};

// The service's steady clock, moved by the test alone.
struct TestClock {
    std::chrono::steady_clock::time_point at{};
    // The returned function reads `at` through this object, so a journal already built sees later
    // moves of the clock; the object must stay in place and outlive that journal.
    PollJournal::Clock clock() {
        return [this] { return at; };
    }
};

class PollJournalTest : public ::testing::Test {
protected:
    fs::path folder() const { return fs::path(m_working.path()) / "register.journal"; }
    // Opens a new reader on each call, so the result is what the files hold at that moment,
    // without what a writer still keeps in memory.
    std::vector<Record> all(const Server& server) const {
        return JournalReader(folder(), server).records(kMonday - 365 * 24h, kMonday + 365 * 24h);
    }
    std::vector<std::string> dayFiles(const Server& server) const {
        std::vector<std::string> names;
        // With the error code, a server folder that does not exist gives an empty list instead of
        // an exception.
        std::error_code error;
        for (const auto& file :
             fs::directory_iterator(folder() / ServerFolderName(server), error)) {
            names.push_back(file.path().filename().string());
        }
        // Directory iteration has no set order; once sorted, the names can be compared with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    WorkingFolder m_working;
    TestClock m_clock;
};

// Builds a reply with one player more than `players`. `poll` goes into timeleft, so replies of
// different polls differ and a lost or swapped record shows. Equal arguments must give equal
// replies, as the crash test builds its expected ones anew.
Text Reply(int players, int poll) {
    StatusReplyBuilder builder;
    builder.addPlayers(players).set("timeleft", IntToText(poll));
    // A nick with Windows-1250 letters and a byte no text would hold.
    builder.addPlayer({.nick = Text::FromBytes(std::string("\xb9\xea\0\xff", 4))});
    return builder.build();
}

TEST_F(PollJournalTest, SeveralServersOverSeveralDaysComeBackAsTheyCame) {
    std::vector<Record> first;
    std::vector<Record> second;
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        // Across two midnights, at a 10 s poll with odd milliseconds.
        for (int i = 0; i < 30; ++i) {
            // The 30 records span 87 h: i = 0 is 2027-01-04 23:59:50.007, i = 1 is already
            // 02:59:50.007 the next day, and i = 29 is 2027-01-08 14:59:50.007. That makes five
            // day files, the first with a single record per server.
            const WallTime at = kMonday + 23h + 59min + 50s + i * 3h + 7ms;
            first.push_back({.at = at, .reply = Reply(i % 5, i)});
            poll.record(kFirst, at, first.back().reply);
            second.push_back({.at = at + 1ms, .reply = Reply(24, i)});
            poll.record(kSecond, at + 1ms, second.back().reply);
            m_clock.at += 10s;
        }
    }
    EXPECT_EQ(all(kFirst), first);
    EXPECT_EQ(all(kSecond), second);
    EXPECT_EQ(dayFiles(kFirst),
              (std::vector<std::string>{"2027-01-04.zst", "2027-01-05.zst", "2027-01-06.zst",
                                        "2027-01-07.zst", "2027-01-08.zst"}));
    // Between two times: from included, until not.
    const auto some = JournalReader(folder(), kFirst).records(first[3].at, first[6].at);
    EXPECT_EQ(some, std::vector<Record>(first.begin() + 3, first.begin() + 6));
}

TEST_F(PollJournalTest, UnansweredPollsComeBackInTheirPlace) {
    // A server that stops answering across midnight and comes back: the
    // replay must see the silence where it was, not the answers joined up.
    std::vector<Record> written;
    {
        PollJournal poll(folder(), 7, m_clock.clock(), {.frameAge = 60s});
        for (int i = 0; i < 12; ++i) {
            const WallTime at = kMonday + 23h + 59min + 10s + i * 10s;
            // Polls 3 to 8 are silent, from 23:59:40 to 00:00:30. Poll 5 falls exactly on midnight
            // and belongs to the new day, so the files share the silence two and four.
            const bool silent = i >= 3 && i < 9;
            written.push_back({.at = at, .reply = silent ? Text() : Reply(2, i)});
            if (silent) {
                poll.recordUnanswered(kFirst, at);
            } else {
                poll.record(kFirst, at, written.back().reply);
            }
            m_clock.at += 10s;
        }
    }
    EXPECT_EQ(all(kFirst), written);
    EXPECT_EQ(dayFiles(kFirst), (std::vector<std::string>{"2027-01-04.zst", "2027-01-05.zst"}));
    std::vector<bool> answered;
    for (const Record& record : all(kFirst)) {
        answered.push_back(record.answered());
    }
    EXPECT_EQ(answered, (std::vector<bool>{true, true, true, false, false, false, false, false,
                                           false, true, true, true}));
}

TEST_F(PollJournalTest, AReaderReadsEveryFrameWrittenWhileTheWriterGoesOn) {
    PollJournal poll(folder(), 7, m_clock.clock(), {.frameAge = 60s});
    std::vector<Record> written;
    const auto record = [&](int i) {
        written.push_back({.at = kMonday + i * 10s, .reply = Reply(2, i)});
        poll.record(kFirst, written.back().at, written.back().reply);
    };
    // Reply 0 opens the frame at clock 0 and reply 5 comes at 50 s, under the 60 s limit. The
    // clock then reaches 60 s, but time passing writes nothing by itself: the frame waits for the
    // next call, and reply 6 still goes into it.
    for (int i = 0; i < 6; ++i) {
        record(i);
        m_clock.at += 10s;
    }
    EXPECT_TRUE(all(kFirst).empty());
    // The frame is a minute old at the next reply, which closes it.
    record(6);
    EXPECT_EQ(all(kFirst), written);
    m_clock.at += 10s;
    record(7);
    EXPECT_EQ(all(kFirst).size(), 7u) << "the open frame is the writer's alone";
    // The round's prune writes what is due, whoever answers.
    m_clock.at += 60s;
    // Reply 7 opened a new frame at 70 s and the clock now stands at 130 s, so that frame is due
    // without another reply.
    poll.prune(kMonday + 140s);
    EXPECT_EQ(all(kFirst), written);
}

TEST_F(PollJournalTest, AFrameCutByACrashIsSkippedAndTheNextRunWritesOn) {
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        poll.record(kFirst, kMonday, Reply(3, 1));
    }
    const fs::path file = folder() / ServerFolderName(kFirst) / "2027-01-04.zst";
    // The file holds the one frame written when the first journal ended, so half of its bytes make
    // a frame cut short. The reader must pass over that piece and still find the whole frame
    // appended behind it.
    const std::string whole = WorkingFolder::read(file.string());
    // The process died half-way through writing its next frame.
    WorkingFolder::write(file.string(), whole + whole.substr(0, whole.size() / 2));
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        poll.record(kFirst, kMonday + 10s, Reply(3, 2));
    }
    std::vector<Record> read;
    const ReadDamage damage =
        JournalReader(folder(), kFirst).forEach(kMonday, kMonday + 1h, [&](const Record& record) {
            read.push_back(record);
        });
    EXPECT_EQ(read, (std::vector<Record>{{.at = kMonday, .reply = Reply(3, 1)},
                                         {.at = kMonday + 10s, .reply = Reply(3, 2)}}));
    EXPECT_EQ(damage.skippedParts, 1u);
}

// The bound counts the replies before compression: 600 equal letters shrink to very little, yet
// two such replies are too much for 1000 bytes.
TEST_F(PollJournalTest, AFrameIsWrittenBeforeItPassesItsBound) {
    PollJournal poll(folder(), 7, m_clock.clock(), {.frameBytes = 1000});
    poll.record(kFirst, kMonday, Text(600, 'a'));
    EXPECT_TRUE(all(kFirst).empty());
    // 600 + 600 would pass 1000, so the first reply's frame is written and the second reply waits
    // in a new one. The reply of 1500 later forces that frame out and is written itself, which
    // makes three.
    poll.record(kFirst, kMonday + 1s, Text(600, 'b'));
    EXPECT_EQ(all(kFirst).size(), 1u);
    // A reply bigger than the bound alone is a frame of its own at once.
    poll.record(kFirst, kMonday + 2s, Text(1500, 'c'));
    EXPECT_EQ(all(kFirst).size(), 3u);
}

TEST_F(PollJournalTest, OldDaysAreRemovedAtMostOnceAnHour) {
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        for (int day = 0; day < 10; ++day) {
            poll.record(kFirst, kMonday + day * 24h, "x");
            poll.record(kSecond, kMonday + day * 24h, "x");
        }
    }
    WorkingFolder::write((folder() / ServerFolderName(kFirst) / "notes.txt").string(), "mine");
    WorkingFolder::write((folder() / "2027-01-04.zst").string(), "not a server's");
    // 2027-01-13 is today; the 7 whole days before it are kept, and
    // 2027-01-05, which ended exactly 7 days ago, goes.
    const WallTime today = kMonday + 9 * 24h + 12h;
    PollJournal poll(folder(), 7, m_clock.clock());
    poll.prune(today - 12h);
    const std::vector<std::string> kept = {"2027-01-06.zst", "2027-01-07.zst", "2027-01-08.zst",
                                           "2027-01-09.zst", "2027-01-10.zst", "2027-01-11.zst",
                                           "2027-01-12.zst", "2027-01-13.zst"};
    EXPECT_EQ(dayFiles(kSecond), kept);
    std::vector<std::string> keptWithNotes = kept;
    // Letters sort after digits, so the end is its place in the sorted list.
    keptWithNotes.push_back("notes.txt");
    EXPECT_EQ(dayFiles(kFirst), keptWithNotes) << "a file not of the journal stays";
    EXPECT_TRUE(fs::exists(folder() / "2027-01-04.zst")) << "so does one beside the servers";
    // A day later within the hour: nothing more goes.
    m_clock.at += 59min;
    // The hour runs on the steady clock. The time passed in is 36 h later than at the first prune,
    // and still nothing goes until that clock has moved 60 minutes.
    poll.prune(today + 24h);
    EXPECT_EQ(dayFiles(kSecond), kept);
    m_clock.at += 1min;
    poll.prune(today + 24h);
    EXPECT_EQ(dayFiles(kSecond), std::vector<std::string>(kept.begin() + 1, kept.end()));
    // Writing goes on after the hourly removal.
    poll.record(kSecond, today + 24h, "y");
    poll.flush();
    EXPECT_EQ(all(kSecond).back().reply, "y");
}

TEST_F(PollJournalTest, NoDaysWritesNothingAndRemovesWhatWasKept) {
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        poll.record(kFirst, kMonday, "x");
    }
    ASSERT_EQ(all(kFirst).size(), 1u);
    // With zero days nothing new is written, yet prune still clears what an earlier run left, down
    // to the journal's own folder.
    PollJournal poll(folder(), 0, m_clock.clock());
    poll.record(kSecond, kMonday, "x");
    poll.flush();
    EXPECT_FALSE(fs::exists(folder() / ServerFolderName(kSecond)));
    poll.prune(kMonday);
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(PollJournalTest, ADayStopsAtItsBoundAndSaysSoOnce) {
    // A frame bound of one byte makes each reply a frame of its own, written at once, so the file
    // can be read while the writer lives.
    const JournalLimits limits{.frameBytes = 1, .dayFileBytes = 4096};
    std::uint64_t dropped = 0;
    {
        PollJournal poll(folder(), 7, m_clock.clock(), limits);
        // Replies that do not compress: a few of them fill the day.
        std::string noise;
        std::uint32_t seed = 1;
        for (int i = 0; i < 4000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods and would compress.
            noise.push_back(static_cast<char>(seed >> 24));
        }
        for (int i = 0; i < 10; ++i) {
            // The pieces start 300 bytes apart and the last ends at 3700, inside the 4000 made. At
            // about 1000 bytes a frame, four or five fill the 4096.
            poll.record(kFirst, kMonday + i * 10s, Text::FromBytes(noise.substr(i * 300, 1000)));
        }
        const auto notice = poll.takeNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_NE(notice->bytes().find("192.0.2.10:26001"), std::string::npos) << *notice;
        EXPECT_NE(notice->bytes().find("2027-01-04"), std::string::npos) << *notice;
        EXPECT_EQ(poll.takeNotice(), std::nullopt);
        dropped = poll.droppedOverBound();
        EXPECT_EQ(dropped, 10 - all(kFirst).size());
        EXPECT_GE(dropped, 5u);
        // The other server has its own bound, and the next day starts anew.
        poll.record(kSecond, kMonday, "x");
        poll.record(kFirst, kMonday + 24h, "next day");
        EXPECT_EQ(all(kFirst).back().reply, "next day");
    }
    // The file may pass its bound by one frame: 1100 leaves room for 1000 bytes that do not shrink
    // and the frame's overhead.
    EXPECT_LE(fs::file_size(folder() / ServerFolderName(kFirst) / "2027-01-04.zst"), 4096u + 1100u);
    // A restart knows the day's file is full; an unanswered poll is held to
    // the same bound.
    PollJournal again(folder(), 7, m_clock.clock(), limits);
    again.record(kFirst, kMonday + 23h, "late");
    again.recordUnanswered(kFirst, kMonday + 23h + 10s);
    // The new journal counts from zero, so both calls were refused on account of what the file
    // already held on disk.
    EXPECT_EQ(again.droppedOverBound(), 2u);
}

TEST_F(PollJournalTest, AFailureToWriteIsToldOnceAndRetriedAfterAMinute) {
    // A file where the journal's folder should be: it cannot be made, even
    // by root.
    WorkingFolder::write(folder().string(), "in the way");
    PollJournal poll(folder(), 7, m_clock.clock(), {.frameBytes = 1});
    poll.record(kFirst, kMonday, "lost");
    const auto notice = poll.takeNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->bytes().find("register.journal"), std::string::npos) << *notice;
    // Within the minute nothing is tried, and nothing more said.
    m_clock.at += 59s;
    poll.record(kFirst, kMonday + 59s, "lost too");
    poll.record(kSecond, kMonday + 59s, "lost too");
    EXPECT_EQ(poll.takeNotice(), std::nullopt);
    // One reply was lost at the first failure and two within the minute. Replies that cannot be
    // written are counted, not kept for later, so the final read finds just the one recorded after
    // the folder could be made.
    EXPECT_EQ(poll.lostToFailures(), 3u);
    // Still in the way after the minute: still one notice.
    m_clock.at += 1s;
    poll.record(kFirst, kMonday + 60s, "lost again");
    EXPECT_EQ(poll.takeNotice(), std::nullopt);
    fs::remove(folder());
    m_clock.at += 1min;
    poll.record(kFirst, kMonday + 120s, "kept");
    EXPECT_TRUE(poll.takeNotice().has_value()) << "that it writes again";
    EXPECT_EQ(all(kFirst), (std::vector<Record>{{.at = kMonday + 120s, .reply = "kept"}}));
    EXPECT_EQ(poll.lostToFailures(), 4u);
}

TEST_F(PollJournalTest, UnsafeHostsStayInsideTheJournal) {
    // HOST and host share a port and differ in case alone, so their folders must stay apart even
    // where file names ignore case.
    const std::vector<Server> servers = {{.host = "..", .port = 1},
                                         {.host = "../../escape", .port = 2},
                                         {.host = "/etc/passwd", .port = 3},
                                         {.host = "C:\\Windows", .port = 4},
                                         {.host = Text("\0\n", 2), .port = 5},
                                         {.host = "HOST", .port = 6},
                                         {.host = "host", .port = 6}};
    {
        PollJournal poll(folder(), 7, m_clock.clock());
        for (const Server& server : servers) {
            // The reply is the server's own host, so a record filed under another server shows
            // when read back.
            poll.record(server, kMonday, server.host);
        }
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_working.path())) {
        ++entries;
        const fs::path relative = fs::relative(entry.path(), folder());
        // Relative to the journal, a path outside it begins with the component "..", while the
        // journal's own folder gives ".". Whole components are compared, so a name that merely
        // starts with two dots passes.
        EXPECT_FALSE(relative.empty() || *relative.begin() == "..") << entry.path();
    }
    EXPECT_EQ(entries, 1 + 2 * servers.size()) << "a folder and a day's file each";
    for (const Server& server : servers) {
        EXPECT_EQ(all(server), (std::vector<Record>{{.at = kMonday, .reply = server.host}}))
            << server.host;
    }
}

}  // namespace
}  // namespace journal
