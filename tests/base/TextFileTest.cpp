/*
 * Checks reading, writing and failure messages of files::TextFile on real files. The reading
 * tables feed raw bytes through ReadLines and compare the lines that come back. Failures are
 * provoked by real conditions or armed with FailNextOperationForTesting, then turned into text by
 * FailureOf for comparison. Each test holds a WorkingFolder while it uses its files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>

#include "Failure.h"
#include "TextFile.h"
#include "WorkingFolder.h"

namespace {

// Reads the bytes back by asking atEnd() before each readLine(), since readLine() past the end
// gives an empty line that could not be told from a real one.
std::vector<Text> ReadLines(const std::string& bytes) {
    WorkingFolder::Write("f.txt", bytes);
    files::TextFile file("f.txt", files::TextFile::Mode::Read);
    std::vector<Text> lines;
    while (!file.atEnd())
        lines.push_back(file.readLine());
    file.close();
    return lines;
}

// Another kind of exception passes through and fails the test. The text for no failure matches
// none of the expected messages, so a missing exception shows up in the comparison.
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return "(no failure)";
}

}  // namespace

TEST(TextFileReading, LineEndsCarriageReturnsAndCtrlZ) {
    WorkingFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Text> lines;
    };
    // In "a\rb\r\nc\r" the first CR vanishes and joins a to b, the CR LF ends the line, and the
    // last CR vanishes without starting another line. Text before Ctrl-Z still counts as a line,
    // as "cd" shows. The literals are split after \x1a because a hex escape would otherwise take
    // in the letters that follow.
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"no final break", "a\r\nb", {"a", "b"}},
        {"lone cr dropped", "a\rb\r\nc\r", {"ab", "c"}},
        {"empty lines", "\r\n\r\nx\n", {"", "", "x"}},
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLines(c.bytes), c.lines) << c.name;
    }
}

TEST(TextFileReading, ReadingPastTheEndGivesEmptyLines) {
    WorkingFolder folder;
    WorkingFolder::Write("f.txt", "only\n");
    files::TextFile file("f.txt", files::TextFile::Mode::Read);
    EXPECT_EQ(file.readLine(), "only");
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(file.readLine(), "");
    EXPECT_EQ(file.readLine(), "");
}

TEST(TextFileReading, LongLinesAcrossBufferBoundaries) {
    WorkingFolder folder;
    const std::string longLine(10000, 'x');
    // The second line ends in a lone CR at the end of the file, which must not be counted among
    // its 10000 characters.
    EXPECT_EQ(ReadLines(longLine + "\r\n" + longLine + "\r"),
              (std::vector<Text>{longLine, longLine}));
    // A CR LF split over two reads still ends the line.
    const std::string head(4095, 'y');
    // The CR is at offset 4095 and the LF at 4096, so a read of 4096 bytes ends between them.
    EXPECT_EQ(ReadLines(head + "\r\nz"), (std::vector<Text>{head, "z"}));
}

TEST(TextFileWriting, LinesEndInCrLfAndAppendGoesToTheEnd) {
    WorkingFolder folder;
    {
        // Closed before the append below opens the same file, so the first two lines are already
        // in it.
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
    // The letter is stored as the single byte 0xBF, not as UTF-8.
    EXPECT_EQ(WorkingFolder::Read("w.txt"), "a\r\n\xbf\r\nb\r\n");
    EXPECT_EQ(files::TextFile::LastByte("w.txt"), '\n');
    EXPECT_EQ(files::TextFile::LastByte("missing"), -1);
}

TEST(TextFileFailures, EveryOutcomeHasItsMessage) {
    WorkingFolder folder;
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "File not found"},
        {EACCES, "File access denied"},
        {EROFS, "File access denied"},
        {EISDIR, "File access denied"},
        {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENOSPC, "Disk full"},
        {EIO, "I/O error 5"},
    };
    for (const auto& [error, message] : cases) {
        // The init-capture copies the number, because a structured binding cannot be captured by
        // name before C++20.
        EXPECT_EQ(FailureOf([e = error] { files::ThrowError(e); }), message);
    }
    EXPECT_EQ(FailureOf([] { files::TextFile("missing", files::TextFile::Mode::Read); }),
              "File not found");
    // Append does not create a missing file.
    EXPECT_EQ(FailureOf([] { files::TextFile("missing", files::TextFile::Mode::Append); }),
              "File not found");
    ::mkdir("dir", 0755);
    EXPECT_EQ(FailureOf([] { files::TextFile("dir", files::TextFile::Mode::Read); }),
              "File access denied");
    EXPECT_EQ(FailureOf([] { files::TextFile("dir", files::TextFile::Mode::Rewrite); }),
              "File access denied");
    // A folder of that name does not count as an existing file.
    EXPECT_FALSE(files::Exists("dir"));
}

TEST(TextFileFailures, InjectedFailuresOfEachOperation) {
    WorkingFolder folder;
    WorkingFolder::Write("f.txt", "x\n");
    // The armed failure hits the next open, although f.txt exists and could be read.
    files::FailNextOperationForTesting(files::Operation::Open, EACCES);
    EXPECT_EQ(FailureOf([] { files::TextFile("f.txt", files::TextFile::Mode::Read); }),
              "File access denied");

    files::FailNextOperationForTesting(files::Operation::Read, EIO);
    // Opening and the first look for the end both lie inside the action, so the read failure is
    // caught from either.
    EXPECT_EQ(FailureOf([] { files::TextFile("f.txt", files::TextFile::Mode::Read).atEnd(); }),
              "I/O error 5");

    files::FailNextOperationForTesting(files::Operation::Write, ENOSPC);
    // The failure may surface in writeLine() or only in close(), when buffered text is written;
    // the action covers both.
    EXPECT_EQ(FailureOf([] {
                  files::TextFile file("g.txt", files::TextFile::Mode::Rewrite);
                  file.writeLine("y");
                  file.close();
              }),
              "Disk full");

    files::FailNextOperationForTesting(files::Operation::Close, EIO);
    EXPECT_EQ(FailureOf([] {
                  // Nothing is read here, so the failure must come out of the explicit close().
                  files::TextFile file("f.txt", files::TextFile::Mode::Read);
                  file.close();
              }),
              "I/O error 5");
}
