#pragma once

#include <optional>
#include <string>

// The addresses zorbalin-watch sends to, and the secrets that go with them.
// A Discord webhook URL or an ntfy topic is itself a secret: whoever knows it
// can post there (or read the topic). So both are held in types that cannot
// be printed as they are; only RedactedUrl::shown() reaches a log or a
// message. Texts are UTF-8, as the configuration file is.

// Which endpoint a URL is for: each has its own form.
enum class EndpointRole { DiscordWebhook, NtfyTopic, Webhook };

// The endpoints' forms. Every URL is https://, with a host and no user or
// password in it; http:// is taken only for a host on this machine
// (127.0.0.1, ::1, localhost), where nothing leaves the machine: the local
// receivers of the tests. A Discord webhook is
// https://HOST/api/webhooks/ID/TOKEN (any host, for the same reason), an ntfy
// topic https://HOST/TOPIC, a generic webhook any https:// URL. Qt's QUrl
// reads them.

// An endpoint URL of the right form.
class RedactedUrl {
public:
    // nullopt, with the reason in `problem` (in plain words that never repeat
    // the URL), when the form is wrong.
    static std::optional<RedactedUrl> Make(const std::string& url, EndpointRole role,
                                           std::string& problem);

    // The whole URL, for the request only.
    const std::string& secret() const { return m_url; }
    // What logs and messages show: the scheme and host, and of a Discord
    // webhook its id, which names the webhook but lets nobody post:
    // "https://discord.com/api/webhooks/123/…", "https://ntfy.sh/…".
    const std::string& shown() const { return m_shown; }
    EndpointRole role() const { return m_role; }

private:
    RedactedUrl(std::string url, std::string shown, EndpointRole role)
        : m_url(std::move(url)), m_shown(std::move(shown)), m_role(role) {}
    std::string m_url;
    std::string m_shown;
    EndpointRole m_role;
};

// A token or a shared secret: it has no way to be printed.
class Secret {
public:
    explicit Secret(std::string value) : m_value(std::move(value)) {}
    const std::string& reveal() const { return m_value; }

private:
    std::string m_value;
};
