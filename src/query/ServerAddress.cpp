#include "query/ServerAddress.h"

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "base/Strings.h"
#include "files/InputFile.h"
#include "files/Lines.h"
#include "serverlist/ServerListFile.h"

namespace {

constexpr std::int32_t kHighestPort = 65535;

// Whether a problem may quote the text it found: an argument the user typed,
// yes; a line of a file, no, since the file named may be any file, one of
// secrets too, and the message goes to logs more people read.
enum class Quoting { Quoted, Unquoted };

// Checks the two fields; the reason goes to `problem` when they cannot name
// a server.
std::optional<ServerAddress> Checked(const Text& host, const Text& portText, Text& problem,
                                     Quoting quoting) {
    if (host.empty()) {
        problem = "no host name or address";
        return std::nullopt;
    }
    // No host name begins so, and an option given after the servers, which
    // is taken as one of them, should not cost a look-up.
    if (host.front() == '-') {
        problem = "a host name cannot begin with '-'";
        return std::nullopt;
    }
    std::int32_t port = 0;
    if (!TryTextToInt(portText, port) || port < 1 || port > kHighestPort) {
        problem = quoting == Quoting::Quoted
                      ? "the port '" + portText + "' is not a number from 1 to 65535"
                      : Text("the port is not a number from 1 to 65535");
        return std::nullopt;
    }
    return ServerAddress{.host = host, .port = port, .name = {}};
}

std::optional<ServerAddress> ParseServer(const Text& text, Text& problem, Quoting quoting) {
    const std::size_t colon = text.rfind(':');
    if (colon == Text::npos) {
        return Checked(text, IntToText(kDefaultServerPort), problem, quoting);
    }
    return Checked(text.substr(0, colon), text.substr(colon + 1), problem, quoting);
}

// The sizes are compared first because the subtraction would wrap round for a text shorter than
// the ending. Letter case counts, so "servers.CFG" is read as a plain list.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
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
        std::optional<ServerAddress> server = ParseServer(line, problem, Quoting::Unquoted);
        if (!server) {
            throw Failure("line " + IntToText(static_cast<std::int64_t>(i + 1)) + ": " + problem);
        }
        servers.push_back(std::move(*server));
    }
    return servers;
}

}  // namespace

Text Describe(const ServerAddress& server) {
    return server.host + ":" + IntToText(server.port);
}

std::optional<ServerAddress> ParseServerArgument(const Text& argument, Text& problem) {
    return ParseServer(argument, problem, Quoting::Quoted);
}

std::vector<ServerAddress> ServersOfList(const std::string& path) {
    const files::InputFileStart file = files::ReadInputFile(path, kLongestServerList);
    if (!file.whole) {
        throw Failure("it is longer than " + IntToText(kLongestServerList / (1024 * 1024)) +
                      " MiB, more than any server list");
    }
    // Every entry, not only those the window's table has room for.
    const std::vector<ServerEntry> entries = ParseServerList(files::SplitLines(file.bytes));
    std::vector<ServerAddress> servers;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ServerEntry& entry = entries[i];
        if (entry.name.empty() && entry.address.empty() && entry.port.empty()) {
            continue;
        }
        Text problem;
        std::optional<ServerAddress> server =
            Checked(entry.address, entry.port, problem, Quoting::Unquoted);
        if (!server) {
            throw Failure("entry " + IntToText(static_cast<std::int64_t>(i + 1)) + ": " + problem);
        }
        server->name = entry.name;
        servers.push_back(std::move(*server));
    }
    return servers;
}

std::vector<ServerAddress> ServersOfFile(const std::string& path) {
    return EndsWith(path, ".cfg") ? ServersOfList(path) : PlainList(path);
}
