// The last step of a rewrite on Windows, over scripted system calls: whatever
// ReplaceFileW does half-way, the list is never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "files/FileReplacement.h"

namespace {

namespace rp = files::replacement;

// What ReplaceFileW did to the files before it failed.
enum class Left {
    Both,              // both files keep their names
    OriginalInBackup,  // the original moved to the backup name, the new file stayed
    Done,              // it worked
};

// The error and the state of the files are scripted apart, because ReplaceFileW can fail after it
// has already moved the original.
struct Reply {
    int error;
    Left left;
};

// A folder of named contents, with ReplaceFileW scripted reply by reply and
// moves failing from the names listed.
class ScriptedCalls : public rp::Calls {
public:
    std::map<std::string, std::string> files;
    std::deque<Reply> replies;
    // Keyed by the name moved from, with the error to return; it holds for every move from that
    // name within the case.
    std::map<std::string, int> moveFailsFrom;
    std::vector<unsigned> pauses;

    int replace(const std::string& target, const std::string& replacement,
                const std::string& backup) override {
        // The last reply is used without being taken off, so a single sharing violation stands for
        // a file that is held for good. An empty script throws at at(0) instead of passing as
        // success.
        const Reply reply = replies.size() > 1 ? replies.front() : replies.at(0);
        if (replies.size() > 1) {
            replies.pop_front();
        }
        switch (reply.left) {
            case Left::Both:
                break;
            case Left::OriginalInBackup:
                // Leaves nothing under the target name: the state in which the list would be lost
                // if the caller simply gave up or cleaned away both files.
                files[backup] = files.at(target);
                files.erase(target);
                break;
            case Left::Done:
                // The old content is saved to the backup before the target is overwritten. The
                // backup stays, so removing it is up to the code under test.
                files[backup] = files.at(target);
                files[target] = files.at(replacement);
                files.erase(replacement);
                break;
        }
        return reply.error;
    }
    int move(const std::string& from, const std::string& to) override {
        // A scripted failure comes first and changes no file.
        if (const auto fails = moveFailsFrom.find(from); fails != moveFailsFrom.end()) {
            return fails->second;
        }
        if (!files.contains(from)) {
            return 2;
        }
        // Overwrites an existing target, which the plain move in place of a replacement relies on:
        // the old list is still there under that name.
        files[to] = files.at(from);
        files.erase(from);
        return 0;
    }
    bool exists(const std::string& path) override { return files.contains(path); }
    void remove(const std::string& path) override { files.erase(path); }
    // Only noted, not waited for, so the case with all the retries takes no time.
    void pause(unsigned milliseconds) override { pauses.push_back(milliseconds); }
};

const rp::Names kNames{
    .target = "config.cfg", .replacement = "config.cfg.1.tmp", .backup = "config.cfg.1.bak"};

constexpr int kAccessDenied = 5;
// Stands for an error that waiting does not cure: the cases with it expect no pause, but a plain
// move straight away.
constexpr int kInvalidParameter = 87;

}  // namespace

// Every case starts with "old" under the list's name and "new" under the temporary one, and
// scripts what the system does. Whatever happens, one of the two contents must remain, under the
// list's name wherever a move still works. When neither file can be moved, both stay under their
// side names, since deleting either could lose the list.
TEST(FileReplacement, EveryOutcomeKeepsTheOldOrTheNewList) {
    struct Case {
        const char* why;
        std::vector<Reply> replies;  // the last one repeats
        std::map<std::string, int> moveFailsFrom;
        int error;                                 // reported
        std::map<std::string, std::string> after;  // the folder afterwards
        std::size_t pauses;
    };
    const std::string tmp = kNames.replacement;
    const std::string bak = kNames.backup;
    const Case cases[] = {
        {"replaced at once: the backup is removed",
         {{0, Left::Done}},
         {},
         0,
         {{"config.cfg", "new"}},
         0},
        {"a scanner holds the file for a moment: tried again until it works",
         {{rp::kSharingViolation, Left::Both},
          {rp::kSharingViolation, Left::Both},
          {0, Left::Done}},
         {},
         0,
         {{"config.cfg", "new"}},
         2},
        {"an editor keeps it open without sharing its deletion: tried again",
         {{rp::kUnableToRemoveReplaced, Left::Both}, {0, Left::Done}},
         {},
         0,
         {{"config.cfg", "new"}},
         1},
        {"held for good: the old list stays and the new file goes",
         {{rp::kSharingViolation, Left::Both}},
         {},
         rp::kSharingViolation,
         {{"config.cfg", "old"}},
         rp::kRetries},
        {"a share that cannot replace: a plain move puts the new list in place",
         {{kInvalidParameter, Left::Both}},
         {},
         0,
         {{"config.cfg", "new"}},
         0},
        {"nor move: the old list stays, the move's reason is reported",
         {{kInvalidParameter, Left::Both}},
         {{tmp, kAccessDenied}},
         kAccessDenied,
         {{"config.cfg", "old"}},
         0},
        {"the original went to the backup name: the new file takes the name",
         {{rp::kUnableToMoveReplacement2, Left::OriginalInBackup}},
         {},
         0,
         {{"config.cfg", "new"}},
         0},
        {"the same, also when the other error number says so",
         {{rp::kUnableToMoveReplacement, Left::OriginalInBackup}},
         {},
         0,
         {{"config.cfg", "new"}},
         0},
        {"the new file cannot move: the original comes back, the new file goes",
         {{rp::kUnableToMoveReplacement2, Left::OriginalInBackup}},
         {{tmp, kAccessDenied}},
         rp::kUnableToMoveReplacement2,
         {{"config.cfg", "old"}},
         0},
        {"neither can move: both are kept, nothing is deleted",
         {{rp::kUnableToMoveReplacement2, Left::OriginalInBackup}},
         {{tmp, kAccessDenied}, {bak, kAccessDenied}},
         rp::kUnableToMoveReplacement2,
         {{tmp, "new"}, {bak, "old"}},
         0},
    };
    for (const Case& c : cases) {
        ScriptedCalls calls;
        calls.files = {{"config.cfg", "old"}, {tmp, "new"}};
        calls.replies.assign(c.replies.begin(), c.replies.end());
        calls.moveFailsFrom = c.moveFailsFrom;
        // The real retry and recovery logic runs here; only the calls below it are scripted.
        const rp::Outcome outcome = rp::PutInPlace(calls, kNames);
        EXPECT_EQ(outcome.error, c.error) << c.why;
        // Compares the whole folder, names and contents, so a forgotten temporary file shows up as
        // well as a lost list.
        EXPECT_EQ(calls.files, c.after) << c.why;
        EXPECT_EQ(calls.pauses.size(), c.pauses) << c.why;
        // The files named as kept are exactly the ones left beside the list.
        std::vector<std::string> left;
        // A map runs in the order of its names, so `left` comes out sorted.
        for (const auto& [name, content] : c.after) {
            if (name != "config.cfg") {
                left.push_back(name);
            }
        }
        std::vector<std::string> kept = outcome.kept;
        // Sorted too, as the order in which the kept files are reported does not matter here.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, left) << c.why;
    }
}
