// Arbitrary bytes as a --web.config.file, and as an Authorization header:
// the reader never crashes, and what it takes is what the exporter can use
// (a certificate with its key or neither, only bcrypt hashes, user names
// without ':'); and a text it takes is taken the same with CR LF line ends,
// as an editor on Windows leaves them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "exporter/BasicAuth.h"
#include "exporter/WebConfig.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool Same(const WebConfig& a, const WebConfig& b) {
    if (a.certFile != b.certFile || a.keyFile != b.keyFile || a.users.size() != b.users.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.users.size(); ++i) {
        if (a.users[i].name != b.users[i].name || a.users[i].hash != b.users[i].hash) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const WebAbilities everything{.tls = true, .bcrypt = true};
    const std::optional<WebConfig> config = ParseWebConfig(text, "", everything, problem);
    if (!config) {
        Check(!problem.empty());
    } else {
        Check(config->certFile.empty() == config->keyFile.empty());
        for (const WebUser& user : config->users) {
            Check(IsBcryptHash(user.hash));
            Check(!user.name.empty() && user.name.find(':') == std::string::npos);
        }
        std::string crlf;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
                crlf += '\r';
            }
            crlf += text[i];
        }
        const std::optional<WebConfig> again = ParseWebConfig(crlf, "", everything, problem);
        Check(again && Same(*config, *again));
    }
    std::string user;
    std::string password;
    if (DecodeBasicCredentials(text, user, password)) {
        Check(user.find(':') == std::string::npos);
    }
    return 0;
}
