#include "watch/Endpoint.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include "base/Strings.h"

namespace {

struct UrlParts {
    std::string scheme;     // lower case
    std::string authority;  // host[:port], as written
    std::string host;       // lower case, IPv6 without its brackets
    std::string path;       // from the first "/" after the authority, query included
};

bool IsLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// Splits an absolute URL, or says why it is none.
std::optional<UrlParts> Split(const std::string& url, std::string& problem) {
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        })) {
        problem = "a URL holds no spaces or control characters";
        return std::nullopt;
    }
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos) {
        problem = "not a URL (it must start with https://)";
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = AsciiLower(url.substr(0, colon));
    const std::size_t start = colon + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    parts.authority = url.substr(start, end - start);
    parts.path = url.substr(end);
    if (parts.path.empty() || parts.path[0] != '/') {
        parts.path = "/" + parts.path;
    }
    if (parts.authority.find('@') != std::string::npos) {
        problem = "a user or password in the URL is not taken";
        return std::nullopt;
    }
    std::string port;
    if (!parts.authority.empty() && parts.authority[0] == '[') {
        const std::size_t close = parts.authority.find(']');
        if (close == std::string::npos) {
            problem = "the host's IPv6 address has no closing ']'";
            return std::nullopt;
        }
        parts.host = parts.authority.substr(1, close - 1);
        const std::string rest = parts.authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            problem = "the host is not followed by :PORT";
            return std::nullopt;
        }
        port = rest.empty() ? "" : rest.substr(1);
    } else {
        const std::size_t portColon = parts.authority.rfind(':');
        parts.host = parts.authority.substr(0, portColon);
        port = portColon == std::string::npos ? "" : parts.authority.substr(portColon + 1);
    }
    parts.host = AsciiLower(parts.host);
    if (parts.host.empty()) {
        problem = "the URL names no host";
        return std::nullopt;
    }
    if (parts.authority.back() == ':' ||
        (!port.empty() &&
         (port.size() > 5 ||
          !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(port) < 1 || std::stoi(port) > 65535))) {
        problem = "the port is not a number from 1 to 65535";
        return std::nullopt;
    }
    if (parts.scheme == "https") {
        return parts;
    }
    if (parts.scheme == "http") {
        if (IsLoopbackHost(parts.host)) {
            return parts;
        }
        problem =
            "http:// is taken only for this machine (127.0.0.1, ::1, localhost); "
            "use https://";
        return std::nullopt;
    }
    problem = "the URL must start with https://";
    return std::nullopt;
}

// ID and TOKEN of Discord's webhook paths, with or without an API version.
const std::regex& DiscordPath() {
    static const std::regex path(R"(/api(/v[0-9]+)?/webhooks/([0-9]{1,25})/[A-Za-z0-9_-]{1,100})");
    return path;
}

std::optional<std::string> ProblemOfForm(const UrlParts& parts, EndpointRole role) {
    switch (role) {
        case EndpointRole::DiscordWebhook:
            if (!std::regex_match(parts.path, DiscordPath())) {
                return "a Discord webhook URL is https://discord.com/api/webhooks/ID/TOKEN "
                       "(copied from the channel's Integrations, without ?wait or a thread)";
            }
            return std::nullopt;
        case EndpointRole::NtfyTopic: {
            static const std::regex topic(R"(/[A-Za-z0-9_-]{1,64})");
            if (!std::regex_match(parts.path, topic)) {
                return "an ntfy topic URL is https://HOST/TOPIC, the topic of letters, digits, "
                       "'_' and '-' (at most 64)";
            }
            return std::nullopt;
        }
        case EndpointRole::Webhook:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string Shown(const UrlParts& parts, EndpointRole role) {
    std::string shown = parts.scheme + "://" + AsciiLower(parts.authority);
    std::smatch match;
    if (role == EndpointRole::DiscordWebhook &&
        std::regex_match(parts.path, match, DiscordPath())) {
        return shown + "/api" + match[1].str() + "/webhooks/" + match[2].str() + "/…";
    }
    return parts.path == "/" ? shown + "/" : shown + "/…";
}

}  // namespace

std::optional<RedactedUrl> RedactedUrl::Make(const std::string& url, EndpointRole role,
                                             std::string& problem) {
    const std::optional<UrlParts> parts = Split(url, problem);
    if (!parts) {
        return std::nullopt;
    }
    if (std::optional<std::string> wrong = ProblemOfForm(*parts, role)) {
        problem = *wrong;
        return std::nullopt;
    }
    return RedactedUrl(url, Shown(*parts, role), role);
}
