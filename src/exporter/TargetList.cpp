#include "exporter/TargetList.h"

#include <algorithm>

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "files/InputFile.h"
#include "files/Lines.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameHost(const Text& a, const Text& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Text Trimmed(const Text& line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == Text::npos) {
        return {};
    }
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

std::vector<ServerAddress> PlainList(const std::string& path) {
    std::vector<ServerAddress> servers;
    // Read as zorbalin-query reads the lists it is given: with a bound, and
    // without waiting on a FIFO nobody writes to.
    const files::InputFileStart file = files::ReadInputFile(path, kLongestServerList);
    if (!file.whole) {
        throw Failure("it is longer than " + IntToText(kLongestServerList / (1024 * 1024)) +
                      " MiB");
    }
    const std::vector<Text> lines = files::SplitLines(file.bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Text line = Trimmed(lines[i]);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        Text problem;
        std::optional<ServerAddress> server = ParseServerArgument(line, problem);
        if (!server) {
            throw Failure("line " + IntToText(static_cast<std::int64_t>(i + 1)) + ": " + problem);
        }
        servers.push_back(std::move(*server));
    }
    return servers;
}

}  // namespace

TargetList::TargetList(std::vector<ServerAddress> allowed)
    : m_restricted(true), m_allowed(std::move(allowed)) {}

bool TargetList::allows(const ServerAddress& target) const {
    if (!m_restricted) {
        return true;
    }
    return std::any_of(m_allowed.begin(), m_allowed.end(), [&](const ServerAddress& server) {
        return server.port == target.port && SameHost(server.host, target.host);
    });
}

TargetList LoadTargetList(const std::string& path) {
    // Every failure names the file, a missing one too: the exporter's
    // journal has no other way of telling which list it was given.
    try {
        TargetList list(EndsWith(path, ".cfg") ? ServersOfList(path) : PlainList(path));
        list.m_file = path;
        return list;
    } catch (const Failure& failure) {
        throw Failure(cp1250::FromUtf8(path) + ": " + failure.message());
    }
}
