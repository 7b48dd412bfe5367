// Arbitrary bytes as zorbalin-watch's configuration, and its first line as an
// endpoint URL of each role: the reader never crashes, takes a configuration
// only without a problem and refuses one always with one, and what it takes
// can be used: a URL that is https://, or http:// for this machine, whose
// shown form holds no Discord token.
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "watch/WatchConfig.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void CheckUrl(const RedactedUrl& url) {
    const std::string& whole = url.secret();
    // The host as the connection will read it, as QUrl does: "127.000.1" and
    // "LOCALHOST" are this machine too.
    const QUrl parsed(QString::fromStdString(whole));
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host();
    Check(scheme == QLatin1String("https") ||
          (scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
            host == QLatin1String("localhost"))));
    if (url.role() == EndpointRole::DiscordWebhook) {
        const std::size_t token = whole.rfind('/');
        Check(token != std::string::npos);
        const std::string secret = whole.substr(token + 1);
        // The token is the last part of the path; the shown form puts "…"
        // in its place. (Its letters may stand elsewhere: "a" is in "api".)
        const std::string shown = url.shown();
        Check(secret.empty() || shown.substr(shown.rfind('/') + 1) != secret);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ConfigReading reading = ParseWatchConfig(text, "/etc/zorbalin/watch.conf");
    Check(reading.config.has_value() == reading.problems.empty());
    if (reading.config) {
        for (const DestinationConfig& destination : reading.config->destinations) {
            CheckUrl(destination.url);
        }
    }
    const std::string firstLine = text.substr(0, text.find('\n'));
    for (const EndpointRole role :
         {EndpointRole::DiscordWebhook, EndpointRole::NtfyTopic, EndpointRole::Webhook}) {
        std::string problem;
        const std::optional<RedactedUrl> url = RedactedUrl::Make(firstLine, role, problem);
        if (url) {
            CheckUrl(*url);
        } else {
            Check(!problem.empty());
        }
    }
    return 0;
}
