#include "cli/ServerAddress.h"

#include "base/Failure.h"
#include "base/IntegerText.h"
#include "files/InputFile.h"

namespace {

constexpr std::int32_t kHighestPort = 65535;

// Checks the two fields; the reason goes to `problem` when they cannot name
// a server.
std::optional<ServerAddress> Checked(const Text& host, const Text& portText, Text& problem) {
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
        problem = "the port '" + portText + "' is not a number from 1 to 65535";
        return std::nullopt;
    }
    return ServerAddress{.host = host, .port = port, .name = {}};
}

}  // namespace

Text Describe(const ServerAddress& server) {
    return server.host + ":" + IntToText(server.port);
}

std::optional<ServerAddress> ParseServerArgument(const Text& argument, Text& problem) {
    const std::size_t colon = argument.rfind(':');
    if (colon == Text::npos) {
        return Checked(argument, IntToText(kDefaultServerPort), problem);
    }
    return Checked(argument.substr(0, colon), argument.substr(colon + 1), problem);
}

std::vector<ServerAddress> ServersOfList(const std::string& path) {
    const InputFileStart file = ReadInputFile(path, kLongestServerList);
    if (!file.whole) {
        throw Failure("it is longer than " + IntToText(kLongestServerList / (1024 * 1024)) +
                      " MiB, more than any server list");
    }
    // Every entry, not only those the window's table has room for.
    const std::vector<Text> lines = TextLines(file.bytes);
    const auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : Text(); };
    std::vector<ServerAddress> servers;
    for (std::size_t first = 0; first < lines.size(); first += 3) {
        const Text name = line(first);
        const Text address = line(first + 1);
        const Text port = line(first + 2);
        if (name.empty() && address.empty() && port.empty()) {
            continue;
        }
        Text problem;
        std::optional<ServerAddress> server = Checked(address, port, problem);
        if (!server) {
            throw Failure("entry " + IntToText(static_cast<std::int64_t>(first / 3 + 1)) + " ('" +
                          name + "'): " + problem);
        }
        server->name = name;
        servers.push_back(std::move(*server));
    }
    return servers;
}
