#include "watch/Endpoint.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <regex>

namespace {

bool IsLoopbackHost(const QString& host) {
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           host == QLatin1String("localhost");
}

// Reads an absolute URL with Qt's reader, or says why it is none. The
// problems are in plain words that never repeat the URL: Qt's own error
// text may quote it.
std::optional<QUrl> Read(const std::string& url, std::string& problem) {
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        })) {
        problem = "a URL holds no spaces or control characters";
        return std::nullopt;
    }
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (url.find("://") == std::string::npos || !parsed.isValid()) {
        problem = "not a URL (it must start with https://, then the host)";
        return std::nullopt;
    }
    if (!parsed.userInfo().isEmpty() || parsed.authority().contains(QLatin1Char('@'))) {
        problem = "a user or password in the URL is not taken";
        return std::nullopt;
    }
    if (parsed.host().isEmpty()) {
        problem = "the URL names no host";
        return std::nullopt;
    }
    if (parsed.port() == 0) {
        problem = "the port is not a number from 1 to 65535";
        return std::nullopt;
    }
    if (parsed.scheme() == QLatin1String("https")) {
        return parsed;
    }
    if (parsed.scheme() == QLatin1String("http")) {
        if (IsLoopbackHost(parsed.host())) {
            return parsed;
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

std::string PathOf(const QUrl& url) {
    return url.path(QUrl::FullyEncoded).toStdString();
}

// A query or a fragment is part of no Discord webhook's or ntfy topic's form.
bool PathOnly(const QUrl& url) {
    return !url.hasQuery() && !url.hasFragment();
}

std::optional<std::string> ProblemOfForm(const QUrl& url, EndpointRole role) {
    switch (role) {
        case EndpointRole::DiscordWebhook:
            if (!PathOnly(url) || !std::regex_match(PathOf(url), DiscordPath())) {
                return "a Discord webhook URL is https://discord.com/api/webhooks/ID/TOKEN "
                       "(copied from the channel's Integrations, without ?wait or a thread)";
            }
            return std::nullopt;
        case EndpointRole::NtfyTopic: {
            static const std::regex topic(R"(/[A-Za-z0-9_-]{1,64})");
            if (!PathOnly(url) || !std::regex_match(PathOf(url), topic)) {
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

// The scheme and host[:port] (Qt has both in lower case, an IPv6 address in
// its brackets), and what follows only as "…".
std::string Shown(const QUrl& url, EndpointRole role) {
    const std::string shown =
        url.scheme().toStdString() + "://" + url.authority(QUrl::FullyEncoded).toStdString();
    std::smatch match;
    const std::string path = PathOf(url);
    if (role == EndpointRole::DiscordWebhook && std::regex_match(path, match, DiscordPath())) {
        return shown + "/api" + match[1].str() + "/webhooks/" + match[2].str() + "/…";
    }
    const bool nothingBehind = (path.empty() || path == "/") && PathOnly(url);
    return shown + (nothingBehind ? "/" : "/…");
}

}  // namespace

std::optional<RedactedUrl> RedactedUrl::Make(const std::string& url, EndpointRole role,
                                             std::string& problem) {
    const std::optional<QUrl> parsed = Read(url, problem);
    if (!parsed) {
        return std::nullopt;
    }
    if (std::optional<std::string> wrong = ProblemOfForm(*parsed, role)) {
        problem = *wrong;
        return std::nullopt;
    }
    return RedactedUrl(url, Shown(*parsed, role), role);
}
