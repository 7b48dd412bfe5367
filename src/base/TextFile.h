#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Text.h"

namespace files {

// Text files as the server list uses them. Every operation checks its outcome
// and fails with a Failure whose message is one of "File not found",
// "File access denied", "Invalid filename", "Too many open files",
// "Disk full" or "I/O error <number>" with the system's error number.
//
// Reading: a line ends at CR LF or at a lone LF, the last one also at the end
// of the file; a CR not followed by LF is dropped; a Ctrl-Z byte ends the
// readable text. Writing: every line ends with CR LF.
class TextFile {
public:
    enum class Mode {
        Read,     // the file must exist
        Rewrite,  // created, or emptied when it exists
        Append,   // the file must exist; writing starts at its end
    };

    TextFile(const std::string& path, Mode mode);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // True when nothing readable is left.
    bool atEnd();
    // The next line without its line end; the empty text at the end.
    Text readLine();

    void write(const Text& text);
    void writeLine(const Text& line);

    // Flushes and closes; fails when the data could not be written.
    void close();

    // The last byte of the file, or -1 when it is empty; for appending.
    static int LastByte(const std::string& path);

private:
    bool fill();
    void flush();

    std::intptr_t m_file = -1;  // a system::Handle
    Mode m_mode;
    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_endSeen = false;
};

// A regular file of that name exists (a directory counts as no file).
bool Exists(const std::string& path);

// Deletes the file; the result tells whether it worked.
bool Remove(const std::string& path);

// Gives the file another name, replacing a file of that name; the result
// tells whether it worked.
bool Rename(const std::string& from, const std::string& to);

// The lines of a text file, as the reading rules give them.
std::vector<Text> ReadAllLines(const std::string& path);

// Every byte of the file as it is, line ends and Ctrl-Z included.
Text ReadAllBytes(const std::string& path);

// Replaces the file's content with the lines, each ending in CR LF, without
// ever leaving it half written: the new content goes to a file beside it,
// which then takes its place. A file that cannot be written fails as it would
// when written in place, and a symbolic link keeps pointing at its target,
// which receives the content.
void RewriteFile(const std::string& path, const std::vector<Text>& lines);

// The Failure for a system error number, with the messages above.
[[noreturn]] void ThrowError(int error);

// Tests make the next file operation of a kind fail with a given system error
// number, to reach failures a test cannot otherwise provoke (a full disk, a
// read-only folder when running as root).
enum class Operation { Open, Read, Write, Close };
void FailNextOperationForTesting(Operation operation, int error);

// The system's error numbers for each of the messages above, for such tests;
// `other` has no message of its own and shows as "I/O error <number>".
struct SystemErrors {
    int notFound;
    int accessDenied;
    int invalidFilename;
    int tooManyOpenFiles;
    int diskFull;
    int other;
};
const SystemErrors& SystemErrorsForTesting();

}  // namespace files
