#include "watch/CardIds.h"

#include <algorithm>

#include "base/Failure.h"
#include "files/InputFile.h"
#include "files/Lines.h"
#include "files/TextFile.h"

std::string CardKey(const ServerAddress& server) {
    return cp1250::ToUtf8(Describe(server));
}

CardIds ParseCardIds(const std::string& bytes) {
    CardIds ids;
    for (const Text& line : files::SplitLines(bytes)) {
        const std::string& text = line.bytes();
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == text.size()) {
            continue;
        }
        const std::string id = text.substr(tab + 1);
        if (id.size() > 25 ||
            !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        ids[text.substr(0, tab)] = id;
    }
    return ids;
}

std::string CardIdsText(const CardIds& ids, const std::vector<ServerAddress>& servers) {
    std::string text;
    for (const auto& entry : ids) {
        const std::string& key = entry.first;
        if (std::any_of(servers.begin(), servers.end(),
                        [&](const ServerAddress& server) { return CardKey(server) == key; })) {
            text += key + "\t" + entry.second + "\n";
        }
    }
    return text;
}

CardIds LoadCardIds(const std::string& path) {
    files::InputFileStart file;
    try {
        file = files::ReadInputFile(path, kLongestCardIdsFile);
    } catch (const Failure&) {
        // A state file not made yet is the usual first start; any other
        // failure shows at the first save.
        return {};
    }
    return ParseCardIds(file.bytes);
}

void SaveCardIds(const std::string& path, const CardIds& ids,
                 const std::vector<ServerAddress>& servers) {
    // A new file takes the name, so a crash leaves the old ids or the new,
    // and a link someone put at the name (--state in a folder others may
    // write) is replaced rather than followed to a file of their choosing.
    files::ReplaceOwnFile(path, CardIdsText(ids, servers));
}
