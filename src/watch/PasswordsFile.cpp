#include "watch/PasswordsFile.h"

#include <algorithm>
#include <optional>

#include "base/Strings.h"
#include "files/Lines.h"
#include "files/TextFile.h"
#include "watch/WatchConfig.h"

namespace {

// Only the digits of a port, as the list writes it: "+26001" or "0x6599"
// is a mistake here, not a way to write one.
std::optional<int> PortOf(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::optional<std::size_t> ListedServer(const std::vector<ServerAddress>& servers,
                                        const std::string& host, int port) {
    for (std::size_t i = 0; i < servers.size(); ++i) {
        // A host name's case means nothing to a look-up.
        if (servers[i].port == port && EqualsIgnoringAsciiCase(servers[i].host.bytes(), host)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

PasswordsReading ParsePasswords(const std::string& content, const std::string& path,
                                const std::vector<ServerAddress>& servers) {
    PasswordsReading reading;
    std::vector<ServerPassword> passwords;
    std::vector<int> lineOf;  // of each server's password, by the list's index
    lineOf.resize(servers.size(), 0);
    const std::vector<Text> lines = files::SplitLines(files::WithoutUtf8Mark(content));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i].bytes();
        const int number = static_cast<int>(i + 1);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        // Nothing of the line is quoted until its host and port are known
        // to be there: a line without its host may be a password alone.
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) {
            reading.problems.push_back(where + "not a HOST:PORT:PASSWORD line");
            continue;
        }
        const std::string host = Trimmed(line.substr(0, first));
        const std::string portText = Trimmed(line.substr(first + 1, second - first - 1));
        if (host.empty()) {
            reading.problems.push_back(where + "no host before the first colon");
            continue;
        }
        const std::optional<int> port = PortOf(portText);
        if (!port) {
            // The port's place may hold a piece of a password put there by
            // mistake: it is not quoted.
            reading.problems.push_back(where +
                                       "the port between the first two colons is not a number "
                                       "from 1 to 65535");
            continue;
        }
        const std::string server = host + ":" + std::to_string(*port);
        const std::optional<std::size_t> listed = ListedServer(servers, host, *port);
        if (!listed) {
            reading.problems.push_back(where + server + " is not a server of the list");
            continue;
        }
        const std::string password = line.substr(second + 1);
        if (password.empty()) {
            reading.problems.push_back(where + "the password of " + server + " is empty");
            continue;
        }
        if (const int earlier = lineOf[*listed]; earlier != 0) {
            reading.problems.push_back(where + server + " has a password on line " +
                                       std::to_string(earlier) + " already");
            continue;
        }
        lineOf[*listed] = number;
        passwords.push_back({.server = *listed, .password = Password(cp1250::FromUtf8(password))});
    }
    if (reading.problems.empty()) {
        reading.passwords = std::move(passwords);
    }
    return reading;
}

PasswordsReading ReadPasswordsFile(const std::string& path, bool mustExist,
                                   const std::vector<ServerAddress>& servers) {
    if (!mustExist && !files::Exists(path)) {
        return {};
    }
    std::string bytes;
    if (const std::optional<std::string> problem = ReadSecretsFile(
            path, kLongestPasswordsFile,
            {.name = "passwords file", .holds = "the servers' administration passwords"}, bytes)) {
        PasswordsReading reading;
        reading.problems.push_back(*problem);
        return reading;
    }
    return ParsePasswords(bytes, path, servers);
}
