#pragma once

#include <optional>
#include <string>
#include <vector>

// --web.config.file: the part of the Prometheus exporter-toolkit's web
// configuration that zorbalin-exporter serves, so that one file works for it
// and for the other exporters on a machine:
//
//   tls_server_config:
//     cert_file: server.crt     # relative names are the file's folder's
//     key_file: server.key
//   basic_auth_users:
//     prometheus: $2y$10$...    # bcrypt hashes
//
// Every other key of the toolkit is refused by name as one this build does
// not support, and a key the toolkit does not know either is an error: a
// setting that would be left out silently might be the one that guards the
// exporter.
struct WebUser {
    std::string name;
    std::string hash;  // "$2a$", "$2b$" or "$2y$", cost, salt and digest
};

struct WebConfig {
    // Both empty: plain HTTP.
    std::string certFile;
    std::string keyFile;
    // Empty: no password asked.
    std::vector<WebUser> users;

    bool tls() const { return !certFile.empty(); }
};

// What this build can serve; the per-build files say (WebConfig.h has the
// rest of the reasons a file is refused).
struct WebAbilities {
    bool tls = false;
    bool bcrypt = false;
};
WebAbilities ThisBuildsWebAbilities();

// The configuration in `text`, the file's contents (UTF-8), with relative
// file names taken from `folder` (empty: as they are). Nothing, with the
// reason in `problem` (one line, naming the line of the text where it can),
// for a text outside the subset of YAML read here (block mappings of plain or
// quoted scalars, comments), an unknown or unsupported key, a missing half of
// the certificate pair, a password hash that is not bcrypt's, or something
// `abilities` lacks. The certificate's files are not opened here.
std::optional<WebConfig> ParseWebConfig(const std::string& text, const std::string& folder,
                                        const WebAbilities& abilities, std::string& problem);

// The file at `path`, parsed with this build's abilities, its certificate and
// key checked to be readable. Fails with a Failure naming the file.
WebConfig LoadWebConfig(const std::string& path);

// Whether `hash` has the form of a bcrypt hash: $2a$, $2b$ or $2y$, a cost of
// 04 to 31, and 53 characters of bcrypt's base-64 alphabet.
bool IsBcryptHash(const std::string& hash);

// The highest bcrypt cost a user's hash may have.
inline constexpr int kHighestBcryptCost = 14;
