// Arbitrary bytes as config.cfg through the loading: whatever a user or an
// editor leaves in the file must never crash the start-up, store more than 31
// entries, or read the lines differently from the reading rules (a line ends
// at CR LF or LF, a lone CR is dropped, Ctrl-Z ends the readable text),
// whether the file is read through files::TextFile (the window) or whole
// (the command-line programs).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "files/Lines.h"
#include "files/TextFile.h"
#include "serverlist/ServerListFile.h"

namespace {

// The lines as the reading rules give them, written without the program's
// reader.
std::vector<Text> ReferenceLines(const Text& bytes) {
    std::vector<Text> lines;
    const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
    Text line;
    bool open = false;  // a line has begun
    for (std::size_t i = 0; i < end; ++i) {
        const char c = bytes[i];
        open = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else if (c == '\r') {
            if (i + 1 < end && bytes[i + 1] == '\n') {
                lines.push_back(line);
                line.clear();
                open = false;
                ++i;
            }
        } else {
            line += c;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// One file for every input, in a folder of its own that goes at exit; in
// memory where the system offers it, since the disk makes every run wait.
const std::string& Folder() {
    static const std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(base) + "/zb-fuzz-serverlist-XXXXXX";
            if (::mkdtemp(name.data()) != nullptr) {
                return name;
            }
        }
        std::abort();
    }();
    return folder;
}

const std::string& ListPath() {
    static const std::string path = [] {
        const std::string listPath = Folder() + "/config.cfg";
        std::atexit([] {
            ::unlink((Folder() + "/config.cfg").c_str());
            ::rmdir(Folder().c_str());
        });
        return listPath;
    }();
    return path;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text bytes(reinterpret_cast<const char*>(data), size);
    {
        std::FILE* file = std::fopen(ListPath().c_str(), "wb");
        Check(file != nullptr);
        Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        Check(std::fclose(file) == 0);
    }

    const std::vector<Text> lines = ReferenceLines(bytes);
    try {
        Check(files::ReadAllLines(ListPath()) == lines);
        Check(files::SplitLines(bytes.bytes()) == lines);
        Check(ParseServerList(lines).size() == (lines.size() + 2) / 3);

        ServerTable table;
        const int count = LoadServerList(ListPath(), table);
        const std::size_t entries = std::min<std::size_t>((lines.size() + 2) / 3, kServerSlots);
        Check(count >= 0 && count <= kServerSlots);
        Check(static_cast<std::size_t>(count) == entries);
        // Every place holds its own line (or stays empty), so no entry spilled
        // into the next list of the table.
        for (std::size_t i = 0; i < static_cast<std::size_t>(kServerSlots); ++i) {
            const Text* fields[] = {&table.serverNames[i], &table.serverAddresses[i],
                                    &table.serverPorts[i]};
            for (std::size_t f = 0; f < 3; ++f) {
                const std::size_t line = 3 * i + f;
                Check(*fields[f] == (i < entries && line < lines.size() ? lines[line] : Text()));
            }
        }
    } catch (const Failure&) {
        std::abort();  // a readable file never fails to load
    }
    return 0;
}
