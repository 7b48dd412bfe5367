/*
 * Exercises reading, writing, rewriting and locking of text files with real files, on expectations
 * that hold on both systems. Tests start with a WorkingFolder, and the relative names they use lie
 * in it. Failures come as exceptions whose message FailureOf returns, "(no failure)" standing for
 * none. System errors are provoked by arming a failure for the next operation of a kind, and waits
 * by replacing the sleeper, which is shared by the whole program and has to be put back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Sleep.h"
#include "files/Lines.h"
#include "files/TextFile.h"
#include "support/FailureOf.h"
#include "support/WorkingFolder.h"

namespace {

// Overwrites f.txt in the current folder, so the caller must have a WorkingFolder alive.
std::vector<Text> ReadLines(const std::string& bytes) {
    WorkingFolder::write("f.txt", bytes);
    files::TextFile file("f.txt", files::TextFile::Mode::Read);
    std::vector<Text> lines;
    // atEnd has to be asked before each line: past the end readLine returns an empty line instead
    // of failing, so its result cannot end the loop.
    while (!file.atEnd()) {
        lines.push_back(file.readLine());
    }
    // Closed by hand so that a failing close shows as a failure of the test.
    file.close();
    return lines;
}

}  // namespace

// A file read through TextFile and bytes read whole (the command-line
// programs' files) split into the same lines.
TEST(TextFileReading, LineEndsCarriageReturnsAndCtrlZ) {
    WorkingFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Text> lines;
    };
    // Literals are broken after \x1a because the escape would swallow hex digits: "\x1aef" is not
    // Ctrl-Z followed by "ef". The case with a NUL gives its length, 5, as the string would
    // otherwise stop after "a".
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"no final break", "a\r\nb", {"a", "b"}},
        {"lone cr dropped", "a\rb\r\nc\r", {"ab", "c"}},
        {"a cr before cr lf dropped", "a\r\r\nb", {"a", "b"}},
        {"a lone cr alone is an empty line", "\r", {""}},
        {"empty lines", "\r\n\r\nx\n", {"", "", "x"}},
        {"one empty line", "\n", {""}},
        {"ctrl-z ends the text",
         std::string("ab\r\ncd\x1a"
                     "ef\r\ngh\r\n"),
         {"ab", "cd"}},
        {"ctrl-z first",
         std::string("\x1a"
                     "abc"),
         {}},
        {"empty file", "", {}},
        {"blanks kept", "  a  \t\r\n", {"  a  \t"}},
        {"high bytes", "\xb9\x81\xff\n", {"\xb9\x81\xff"}},
        {"a nul is a byte like any other", std::string("a\0b\r\n", 5), {Text("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.name;
        // SplitLines gets the same bytes from memory, so a change to the line rules has to be made
        // for both ways of reading.
        EXPECT_EQ(files::SplitLines(c.bytes), c.lines) << c.name << ", read whole";
    }
}

TEST(TextFileReading, ReadingPastTheEndGivesEmptyLines) {
    WorkingFolder folder;
    WorkingFolder::write("f.txt", "only\n");
    files::TextFile file("f.txt", files::TextFile::Mode::Read);
    EXPECT_EQ(file.readLine(), "only");
    // The end is known as soon as the last line is read: the final line break does not open
    // another, empty line.
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.readLine(), "");
    EXPECT_EQ(file.readLine(), "");
}

TEST(TextFileReading, LongLinesAcrossBufferBoundaries) {
    WorkingFolder folder;
    const std::string longLine(10000, 'x');
    // The second line ends in a lone CR at the very end of the file, which is dropped, so both
    // lines come back as the same 10000 bytes.
    EXPECT_EQ(ReadLines(longLine + "\r\n" + longLine + "\r"),
              (std::vector<Text>{Text::FromBytes(longLine), Text::FromBytes(longLine)}));
    // A CR LF split over two reads still ends the line.
    const std::string head(4095, 'y');
    // The CR is byte 4096 and the LF byte 4097, so a reader taking 4096 bytes at a time sees them
    // in different reads.
    EXPECT_EQ(ReadLines(head + "\r\nz"), (std::vector<Text>{Text::FromBytes(head), "z"}));
}

// The whole file as it is, across the reading chunks: nothing the line rules
// drop or stop at is lost, and a file that cannot be read fails as any other.
TEST(TextFileReading, AllBytesKeepWhatTheLineRulesDrop) {
    WorkingFolder folder;
    // Holds a lone CR, a Ctrl-Z with text after it and a final CR, all of which reading by lines
    // would lose.
    const std::string bytes = "a\rb\r\n\x1a after Ctrl-Z\n" + std::string(9000, 'x') + "\r";
    WorkingFolder::write("f.txt", bytes);
    EXPECT_EQ(files::ReadAllBytes("f.txt").bytes(), bytes);
    WorkingFolder::write("empty.txt", "");
    EXPECT_EQ(files::ReadAllBytes("empty.txt"), "");
    EXPECT_EQ(FailureOf([] { files::ReadAllBytes("missing"); }), "File not found");
    std::filesystem::create_directory("dir");
    // A folder in the file's place is told apart from a missing file by its message.
    EXPECT_EQ(FailureOf([] { files::ReadAllBytes("dir"); }), "File access denied");
}

TEST(TextFileWriting, LinesEndInCrLfAndAppendGoesToTheEnd) {
    WorkingFolder folder;
    {
        files::TextFile file("w.txt", files::TextFile::Mode::Rewrite);
        file.writeLine("a");
        file.writeLine(PL("ż"));
        file.close();
    }
    {
        files::TextFile file("w.txt", files::TextFile::Mode::Append);
        file.writeLine("b");
        file.close();
    }
    // The Polish letter is a single byte, BF, in the file: text is stored in Windows-1250, not in
    // UTF-8. The appended line follows the CR LF of the one before.
    EXPECT_EQ(WorkingFolder::read("w.txt"), "a\r\n\xbf\r\nb\r\n");
    EXPECT_EQ(files::TextFile::lastByte("w.txt"), '\n');
    // A missing file gives -1, which no byte value can be, instead of a failure.
    EXPECT_EQ(files::TextFile::lastByte("missing"), -1);
}

TEST(TextFileFailures, EveryOutcomeHasItsMessage) {
    WorkingFolder folder;
    // The numbers come from the system the test runs on, so one table serves both Linux and
    // Windows.
    const files::SystemErrors& errors = files::SystemErrorsForTesting();
    const std::pair<int, Text> cases[] = {
        {errors.notFound, "File not found"},
        {errors.accessDenied, "File access denied"},
        {errors.invalidFilename, "Invalid filename"},
        {errors.tooManyOpenFiles, "Too many open files"},
        {errors.diskFull, "Disk full"},
        {errors.other, "I/O error " + IntToText(errors.other)},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(FailureOf([e = error] { files::ThrowError(e); }), message);
    }
    EXPECT_EQ(FailureOf([] { files::TextFile("missing", files::TextFile::Mode::Read); }),
              "File not found");
    // Appending does not create a missing file, whereas rewriting does.
    EXPECT_EQ(FailureOf([] { files::TextFile("missing", files::TextFile::Mode::Append); }),
              "File not found");
    EXPECT_EQ(FailureOf([] { files::TextFile("", files::TextFile::Mode::Rewrite); }),
              "File not found");
    std::filesystem::create_directory("dir");
    EXPECT_EQ(FailureOf([] { files::TextFile("dir", files::TextFile::Mode::Read); }),
              "File access denied");
    EXPECT_EQ(FailureOf([] { files::TextFile("dir", files::TextFile::Mode::Rewrite); }),
              "File access denied");
    // Exists answers for files: a folder of that name does not count.
    EXPECT_FALSE(files::Exists("dir"));
}

TEST(TextFileFailures, InjectedFailuresOfEachOperation) {
    WorkingFolder folder;
    const files::SystemErrors& errors = files::SystemErrorsForTesting();
    const Text other = "I/O error " + IntToText(errors.other);
    WorkingFolder::write("f.txt", "x\n");
    // An armed failure hits the next operation of its kind, so it is set right before the call
    // meant to meet it, with f.txt already written.
    files::FailNextOperationForTesting(files::Operation::Open, errors.accessDenied);
    EXPECT_EQ(FailureOf([] { files::TextFile("f.txt", files::TextFile::Mode::Read); }),
              "File access denied");

    files::FailNextOperationForTesting(files::Operation::Read, errors.other);
    // Asking for the end is enough to meet the failing read; no line has to be taken.
    EXPECT_EQ(FailureOf([] { files::TextFile("f.txt", files::TextFile::Mode::Read).atEnd(); }),
              other);

    files::FailNextOperationForTesting(files::Operation::Write, errors.diskFull);
    // Writing and closing stand in one lambda because the failure may show at either: a line can
    // wait in a buffer until the file is closed.
    EXPECT_EQ(FailureOf([] {
                  files::TextFile file("g.txt", files::TextFile::Mode::Rewrite);
                  file.writeLine("y");
                  file.close();
              }),
              "Disk full");

    files::FailNextOperationForTesting(files::Operation::Close, errors.other);
    // Closing reports its failure even for a file that was only read.
    EXPECT_EQ(FailureOf([] {
                  files::TextFile file("f.txt", files::TextFile::Mode::Read);
                  file.close();
              }),
              other);
}

// Paths are UTF-8: a folder named with Polish letters (the program's
// working folder, or one named in a path) works for every operation.
TEST(TextFileNames, FolderWithPolishLetters) {
    WorkingFolder folder;
    const std::filesystem::path polish(u8"Zażółć gęślą jaźń");
    std::filesystem::create_directory(polish);
    const std::u8string named = (polish / u8"lista.cfg").u8string();
    // u8string holds char8_t, while the file functions take std::string; copying byte by byte
    // keeps the UTF-8 as it is.
    const std::string path(named.begin(), named.end());

    {
        files::TextFile file(path, files::TextFile::Mode::Rewrite);
        file.writeLine("Alfa");
        file.close();
    }
    {
        files::TextFile file(path, files::TextFile::Mode::Append);
        file.writeLine("Beta");
        file.close();
    }
    EXPECT_TRUE(files::Exists(path));
    EXPECT_EQ(files::TextFile::lastByte(path), '\n');
    EXPECT_EQ(files::ReadAllLines(path), (std::vector<Text>{"Alfa", "Beta"}));

    // From here on the names are relative, so the Polish letters are only in the current folder's
    // own path and no longer in the argument.
    std::filesystem::current_path(polish);
    files::RewriteFile("lista.cfg", {"Gamma"});
    EXPECT_EQ(WorkingFolder::read("lista.cfg"), "Gamma\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1)
        << "the rewrite leaves nothing beside the list";
    EXPECT_TRUE(files::Remove("lista.cfg"));
    EXPECT_FALSE(files::Exists("lista.cfg"));
}

// A change keeps what reading never reaches: the Ctrl-Z that ends the text
// (a list made with "copy con") and every byte after it.
TEST(TextFileChanging, ReadForChangeSplitsAtTheCtrlZ) {
    WorkingFolder folder;
    struct Case {
        const char* why;
        std::string bytes;
        std::vector<Text> lines;
        std::string readable;
        std::string unread;
    };
    const std::string longTail(10000, 't');
    // In each case readable followed by unread gives the file's bytes back, and a Ctrl-Z, if there
    // is one, is the first unread byte. The readable part keeps its original line ends: "a\r\nb\n"
    // stays mixed, although the lines are "a" and "b".
    const Case cases[] = {
        {"no ctrl-z: everything is readable", "a\r\nb\n", {"a", "b"}, "a\r\nb\n", ""},
        {"ctrl-z after the last line", "a\r\n\x1a", {"a"}, "a\r\n", "\x1a"},
        {"ctrl-z inside a line",
         "a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"},
         "a\r\nb",
         "\x1a"
         "c\r\nd\r\n"},
        {"ctrl-z first",
         "\x1a"
         "a",
         {},
         "",
         "\x1a"
         "a"},
        {"a second ctrl-z is part of the unread bytes",
         "a\x1a"
         "b\x1a"
         "c",
         {"a"},
         "a",
         "\x1a"
         "b\x1a"
         "c"},
        {"a tail longer than one read", "a\r\n\x1a" + longTail, {"a"}, "a\r\n", "\x1a" + longTail},
        {"empty file", "", {}, "", ""},
    };
    for (const Case& c : cases) {
        WorkingFolder::write("f.txt", c.bytes);
        const files::TextFileContent content = files::ReadForChange("f.txt");
        EXPECT_EQ(content.lines, c.lines) << c.why;
        EXPECT_EQ(content.readable, c.readable) << c.why;
        EXPECT_EQ(content.unread, c.unread) << c.why;
    }
}

TEST(TextFileChanging, RewritingKeepsTheUnreadBytesAsTheyAre) {
    WorkingFolder folder;
    // Picked to be spoilt by any treatment as text: an LF before a CR, a second Ctrl-Z and a high
    // byte.
    const std::string tail =
        "\x1a"
        "anything\n\r\x1a\xff";
    WorkingFolder::write("f.txt", "a\nb\n" + tail);
    const files::TextFileContent content = files::ReadForChange("f.txt");
    // Lines are written with CR LF whatever the file had before; the unread bytes follow with
    // nothing added. Leaving them out would cut the file at the Ctrl-Z.
    files::RewriteFile("f.txt", {"b"}, content.unread);
    EXPECT_EQ(WorkingFolder::read("f.txt"), "b\r\n" + tail);
    EXPECT_EQ(files::ReadAllLines("f.txt"), std::vector<Text>{"b"});

    // The byte version adds no line ends: the lone LF after "x" stays.
    files::RewriteFileBytes("f.txt", "x\n" + tail);
    EXPECT_EQ(WorkingFolder::read("f.txt"), "x\n" + tail);
}

// Two writers of one list: the second waits a little for the first, then
// gives up with the usual failure. The waits are recorded, not slept.
TEST(TextFileChanging, ASecondWriterWaitsForTheLockThenFails) {
    WorkingFolder folder;
    WorkingFolder::write("config.cfg", "a\r\n");
    std::vector<unsigned> waits;
    SetSleeperForTesting([&waits](unsigned ms) { waits.push_back(ms); });
    {
        // Kept in an optional so that the sleeper below can release the lock by reset() while the
        // second writer is still inside its constructor.
        std::optional<files::WriteLock> first(std::in_place, "config.cfg");
        EXPECT_EQ(FailureOf([] { files::WriteLock second("config.cfg"); }), "File access denied");
        // There is a wait between two attempts but none after the last, hence one fewer than the
        // attempts.
        EXPECT_EQ(waits.size(), static_cast<std::size_t>(files::WriteLock::kAttempts - 1));
        unsigned total = 0;
        for (unsigned ms : waits) {
            total += ms;
        }
        EXPECT_GE(total, 1000u) << "long enough for the other writer to finish";
        EXPECT_LE(total, 3000u) << "short enough for the user waiting";

        // The first writer finishes while the second waits.
        waits.clear();
        SetSleeperForTesting([&](unsigned ms) {
            waits.push_back(ms);
            // The lock goes during the third wait, so the fourth attempt gets it and no further
            // wait is recorded.
            if (waits.size() == 3) {
                first.reset();
            }
        });
        EXPECT_EQ(FailureOf([] { files::WriteLock second("config.cfg"); }), "(no failure)");
        EXPECT_EQ(waits.size(), 3u);
    }
    // The recording sleeper refers to first, which ended with the block, so it must be gone before
    // another lock could wait.
    SetSleeperForTesting({});
    // A lock of a list that does not exist yet works too.
    EXPECT_EQ(FailureOf([] { files::WriteLock lock("missing.cfg"); }), "(no failure)");
}
