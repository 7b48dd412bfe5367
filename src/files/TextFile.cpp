#include "files/TextFile.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/Failure.h"
#include "base/Sleep.h"
#include "files/FileSystem.h"
#include "files/Lines.h"

namespace files {

namespace {

constexpr std::size_t kChunk = 4096;

// One slot for each Operation. The size comes from Owner, the last enumerator: one added after it
// would index past the end.
std::array<std::optional<int>, static_cast<std::size_t>(Operation::Owner) + 1> g_injected;

}  // namespace

// Empties the slot as it reads it, so an injected error strikes once; 0 means that none is set.
int TakeInjectedFailure(Operation operation) {
    auto& slot = g_injected[static_cast<std::size_t>(operation)];
    if (!slot) {
        return 0;
    }
    const int error = *slot;
    slot.reset();
    return error;
}

void FailNextOperationForTesting(Operation operation, int error) {
    g_injected[static_cast<std::size_t>(operation)] = error;
}

void ThrowError(int error) {
    throw Failure(ErrorMessage(error));
}

TextFile::TextFile(const std::string& path, Mode mode) : m_mode(mode) {
    if (const int error = TakeInjectedFailure(Operation::Open)) {
        ThrowError(error);
    }
    if (path.empty()) {
        ThrowError(system::NotFoundError());
    }
    if (const int error = system::Open(path, mode, m_file)) {
        ThrowError(error);
    }
}

TextFile::TextFile(std::intptr_t openFile)
    : m_file(openFile), m_mode(Mode::Rewrite), m_owned(false) {}

TextFile::~TextFile() {
    if (m_file != system::kNoFile && m_owned) {
        system::Close(m_file);
    }
}

bool TextFile::fill() {
    // After a Ctrl-Z the file can still hold bytes, so this flag, and not an empty read, has to
    // stop the reading.
    if (m_endSeen) {
        return false;
    }
    if (const int error = TakeInjectedFailure(Operation::Read)) {
        ThrowError(error);
    }
    // Drops the lines already handed out. m_pos is an index into the buffer and must go back to 0
    // with them.
    m_buffer.erase(0, m_pos);
    m_pos = 0;
    // What is left is a line not yet ended: a long one is read in ever larger
    // pieces, so that looking for its end again after each costs no more than
    // reading it.
    const std::size_t old = m_buffer.size();
    // With 4096 bytes left over this asks for 4096 more, with 8192 left over for 8192: the buffer
    // doubles.
    const std::size_t wanted = std::max(kChunk, old);
    m_buffer.resize(old + wanted);
    std::size_t got = 0;
    if (const int error = system::Read(m_file, m_buffer.data() + old, wanted, got)) {
        // Takes back the room made for the read, so that the buffer holds nothing but bytes of the
        // file when the error is thrown.
        m_buffer.resize(old);
        ThrowError(error);
    }
    m_buffer.resize(old + got);
    if (got == 0) {
        m_endSeen = true;
        return false;
    }
    // Ctrl-Z ends the readable text: nothing after it is ever read.
    if (const std::size_t stop = old + ReadableEnd(std::string_view(m_buffer).substr(old));
        stop < m_buffer.size()) {
        // Copied before the resize below cuts these bytes off. `stop` is the index of the Ctrl-Z
        // itself, so it goes along.
        if (m_keepBytes) {
            m_unread.assign(m_buffer, stop);
        }
        m_buffer.resize(stop);
        m_endSeen = true;
    }
    // From `old` on only: the bytes before it were added by an earlier call.
    if (m_keepBytes) {
        m_readable.append(m_buffer, old);
    }
    return true;
}

bool TextFile::atEnd() {
    // A loop, because fill() also returns true when a Ctrl-Z came first and nothing readable was
    // added; the call after that returns false.
    while (m_pos >= m_buffer.size()) {
        if (!fill()) {
            return true;
        }
    }
    return false;
}

Text TextFile::readLine() {
    for (;;) {
        if (std::optional<Text> line = NextLine(m_buffer, m_pos, m_endSeen)) {
            return std::move(*line);
        }
        // The line goes on in bytes not read yet (a CR at the end of what was
        // read may yet be followed by its LF), or the text ended.
        if (!fill()) {
            // Nothing more will come, so a last line without an LF is taken as it stands. At the
            // end of the text the result is empty, just as for an empty line; callers tell the two
            // apart with atEnd().
            return NextLine(m_buffer, m_pos, true).value_or(Text());
        }
    }
}

// Output waits here until kChunk bytes have gathered, so a failure to write may show only in a
// later write() or in close().
void TextFile::write(const Text& text) {
    m_buffer += text.bytes();
    if (m_buffer.size() >= kChunk) {
        flush();
    }
}

void TextFile::writeLine(const Text& line) {
    write(line);
    write("\r\n");
}

// A write may take only a part: of 5000 bytes with 3000 taken, the next round offers the 2000 from
// `done` on. On failure the part already written is erased, so that another flush would not write
// it twice.
void TextFile::flush() {
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        if (const int error = TakeInjectedFailure(Operation::Write)) {
            m_buffer.erase(0, done);
            ThrowError(error);
        }
        std::size_t wrote = 0;
        const int error =
            system::Write(m_file, m_buffer.data() + done, m_buffer.size() - done, wrote);
        if (error != 0) {
            m_buffer.erase(0, done);
            ThrowError(error);
        }
        done += wrote;
    }
    m_buffer.clear();
}

void TextFile::close() {
    if (m_file == system::kNoFile) {
        return;
    }
    // In Read mode the buffer holds input, which must not be written back.
    if (m_mode != Mode::Read) {
        flush();
    }
    // Marked as closed before the throw below, or the destructor would close the handle a second
    // time. When flush() throws, m_file is still set and the destructor closes it.
    const system::Handle file = m_file;
    m_file = system::kNoFile;
    int error = TakeInjectedFailure(Operation::Close);
    if (m_owned) {
        // The file is closed even when an error was injected, and that earlier error is the one
        // reported.
        if (const int closing = system::Close(file); error == 0) {
            error = closing;
        }
    }
    if (error != 0) {
        ThrowError(error);
    }
}

int TextFile::lastByte(const std::string& path) {
    return system::LastByte(path);
}

Text ReadAllBytes(const std::string& path) {
    if (path.empty()) {
        ThrowError(system::NotFoundError());
    }
    system::Handle file = system::kNoFile;
    if (const int error = system::Open(path, TextFile::Mode::Read, file)) {
        ThrowError(error);
    }
    Text bytes;
    std::array<char, kChunk> chunk;
    std::size_t got = 0;
    int error = 0;
    while ((error = system::Read(file, chunk.data(), chunk.size(), got)) == 0 && got > 0) {
        bytes.append(chunk.data(), got);
    }
    // No TextFile owns this handle, so it is closed here, before a read error is thrown.
    system::Close(file);
    if (error) {
        ThrowError(error);
    }
    return bytes;
}

bool Exists(const std::string& path) {
    return system::IsFile(path);
}

bool Remove(const std::string& path) {
    return system::Remove(path) == 0;
}

void RemoveOrFail(const std::string& path) {
    // An injected error takes the place of the call: the file stays where it is.
    int error = TakeInjectedFailure(Operation::Remove);
    if (error == 0) {
        error = system::Remove(path);
    }
    if (error != 0) {
        ThrowError(error);
    }
}

bool Rename(const std::string& from, const std::string& to) {
    return system::Rename(from, to) == 0;
}

void RenameOrFail(const std::string& from, const std::string& to) {
    int error = TakeInjectedFailure(Operation::Rename);
    if (error == 0) {
        error = system::Rename(from, to);
    }
    if (error != 0) {
        ThrowError(error);
    }
}

WriteLock::WriteLock(const std::string& path) {
    for (int attempt = 1;; ++attempt) {
        switch (system::Lock(path, m_lock)) {
            case system::LockResult::Held:
                return;
            case system::LockResult::Unavailable:
                // A list in such a folder must stay changeable; it is changed
                // unguarded, as before there were locks.
                m_lock = system::kNoFile;
                return;
            case system::LockResult::Busy:
                break;
        }
        // The other writer holds the lock for one read and one write of a
        // small file; a lock held longer belongs to something that is stuck.
        if (attempt == kAttempts) {
            ThrowError(system::BusyError());
        }
        BlockingSleep(kPauseMs);
    }
}

WriteLock::~WriteLock() {
    if (m_lock != system::kNoFile) {
        system::Unlock(m_lock);
    }
}

TextFileContent ReadForChange(const std::string& path) {
    TextFileContent content;
    TextFile file(path, TextFile::Mode::Read);
    // Set before the first read, or the bytes of the first chunk would be missing from `readable`
    // and `unread`.
    file.m_keepBytes = true;
    while (!file.atEnd()) {
        content.lines.push_back(file.readLine());
    }
    // What follows the Ctrl-Z is read as it stands, to be written back.
    if (!file.m_unread.empty()) {
        // Read directly, as fill() returns false once the Ctrl-Z is seen. The file stands just
        // behind the last chunk, so these bytes join on to those fill() put aside.
        std::array<char, kChunk> chunk;
        for (;;) {
            std::size_t got = 0;
            if (const int error = system::Read(file.m_file, chunk.data(), chunk.size(), got)) {
                ThrowError(error);
            }
            if (got == 0) {
                break;
            }
            file.m_unread.append(chunk.data(), got);
        }
    }
    file.close();
    content.readable = std::move(file.m_readable);
    content.unread = std::move(file.m_unread);
    return content;
}

std::vector<Text> ReadAllLines(const std::string& path) {
    std::vector<Text> lines;
    TextFile file(path, TextFile::Mode::Read);
    while (!file.atEnd()) {
        lines.push_back(file.readLine());
    }
    file.close();
    return lines;
}

void RewriteFile(const std::string& path, const std::vector<Text>& lines,
                 const std::string& unread) {
    system::ReplaceContent(path, [&](system::Handle temporary) {
        TextFile file(temporary);
        for (const Text& line : lines) {
            file.writeLine(line);
        }
        // Not writeLine(): a CR LF after these bytes would change them.
        file.write(Text::FromBytes(unread));
        // Up to kChunk - 1 bytes are still buffered here, and only close() writes them and reports
        // a failure.
        file.close();
    });
}

void ReplaceOwnFile(const std::string& path, const std::string& bytes) {
    const std::string fresh = path + ".new";
    system::Remove(fresh);
    system::Handle handle = system::kNoFile;
    if (const int error = system::CreateNew(fresh, handle)) {
        ThrowError(error);
    }
    try {
        TextFile file(handle);
        file.write(Text::FromBytes(bytes));
        file.close();
    } catch (const Failure&) {
        system::Close(handle);
        system::Remove(fresh);
        throw;
    }
    if (const int error = system::Close(handle)) {
        system::Remove(fresh);
        ThrowError(error);
    }
    if (const int error = system::Rename(fresh, path)) {
        system::Remove(fresh);
        ThrowError(error);
    }
}

void RewriteFileBytes(const std::string& path, const std::string& bytes) {
    system::ReplaceContent(path, [&](system::Handle temporary) {
        TextFile file(temporary);
        file.write(Text::FromBytes(bytes));
        file.close();
    });
}

}  // namespace files
