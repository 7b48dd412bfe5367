#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"

namespace files {

struct TextFileContent;

// Text files as the server list uses them. Every operation checks its outcome
// and fails with a Failure whose message is one of "File not found",
// "File access denied", "Invalid filename", "Too many open files",
// "Disk full", "Not a regular file" or "I/O error <number>" with the
// system's error number.
//
// Only a regular file is opened, at once: a FIFO or a device named like the
// list fails with "Not a regular file" instead of waiting or acting.
//
// Reading splits the lines as files/Lines.h says (CR LF or LF, a lone CR
// dropped, Ctrl-Z ends the readable text).
// Writing: every line ends with CR LF.
class TextFile {
public:
    enum class Mode {
        Read,     // the file must exist
        Rewrite,  // created, or emptied when it exists
        Append,   // the file must exist; writing starts at its end
    };

    TextFile(const std::string& path, Mode mode);
    // Writes into a file the caller opened and closes: close() writes out and
    // checks what is buffered but leaves the file open.
    explicit TextFile(std::intptr_t openFile);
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
    static int lastByte(const std::string& path);

private:
    friend TextFileContent ReadForChange(const std::string& path);

    bool fill();
    void flush();

    std::intptr_t m_file = -1;  // a system::Handle
    Mode m_mode;
    bool m_owned = true;
    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_endSeen = false;
    // While set, the readable bytes as they stand, and the bytes from the
    // Ctrl-Z that ended them on.
    bool m_keepBytes = false;
    std::string m_readable;
    std::string m_unread;
};

// A file read whole before it is changed: the lines as the reading rules give
// them, the readable bytes as they stand, and the bytes reading never reaches
// (the Ctrl-Z that ends the text and all that follows it; empty without one),
// which a change must keep as they are.
struct TextFileContent {
    std::vector<Text> lines;
    std::string readable;
    std::string unread;
};
TextFileContent ReadForChange(const std::string& path);

// Held by whoever changes the list file, from reading it to writing it back,
// so that two running programs cannot interleave their changes and lose one.
// A writer that finds the lock held waits a little (about two seconds) and
// then fails with "File access denied". Where the system offers no lock the
// change goes on unguarded. On Linux the lock is on the file's folder and
// leaves no trace; on Windows it is a file beside the list, removed when the
// lock is released.
class WriteLock {
public:
    explicit WriteLock(const std::string& path);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    static constexpr int kAttempts = 40;
    static constexpr unsigned kPauseMs = 50;

private:
    std::intptr_t m_lock = -1;  // a system::Handle
};

// A regular file of that name exists (a directory counts as no file).
bool Exists(const std::string& path);

// Deletes the file; the result tells whether it worked.
bool Remove(const std::string& path);
// Deletes the file or fails with the file error.
void RemoveOrFail(const std::string& path);

// Gives the file another name, replacing a file of that name; the result
// tells whether it worked.
bool Rename(const std::string& from, const std::string& to);
// The same, failing with the file error.
void RenameOrFail(const std::string& from, const std::string& to);

// The lines of a text file, as the reading rules give them.
std::vector<Text> ReadAllLines(const std::string& path);

// Every byte of the file as it is, line ends and Ctrl-Z included.
Text ReadAllBytes(const std::string& path);

// Replaces the file's content with the lines, each ending in CR LF, without
// ever leaving it half written: the new content goes to a file beside it,
// which then takes its place. A file that cannot be written fails as it would
// when written in place, and a symbolic link keeps pointing at its target,
// which receives the content. `unread` (see ReadForChange) follows the lines
// unchanged.
void RewriteFile(const std::string& path, const std::vector<Text>& lines,
                 const std::string& unread = {});

// The same for content given as bytes, written as they are.
void RewriteFileBytes(const std::string& path, const std::string& bytes);

// Writes a file of the program's own (a state file) as `bytes`: a new file,
// its owner's only, made beside it under the name plus ".new", takes its
// name. Whatever the name held is replaced, a symbolic link too, never
// followed: a link put in its place by someone who may write the folder does
// not choose which file is written. A leftover ".new" file of an earlier
// attempt is removed first (a link of that name as a link).
void ReplaceOwnFile(const std::string& path, const std::string& bytes);

// The Failure for a system error number, with the messages above.
[[noreturn]] void ThrowError(int error);

// Tests make the next file operation of a kind fail with a given system error
// number, to reach failures a test cannot otherwise provoke (a full disk, a
// read-only folder when running as root).
// Sync is writing a rewritten file out to the disk, SyncFolder the same for
// its new name in the folder; Owner is giving a rewritten file the original's
// owner and group (Linux).
enum class Operation { Open, Read, Write, Close, Sync, SyncFolder, Remove, Rename, Owner };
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
