#include "exporter/PasswordHash.h"

// A Windows build made without libxcrypt's bcrypt sources
// (ZB_LIBXCRYPT_SOURCE_DIR): nothing to check with, and the web
// configuration refuses users at start-up.
bool CanCheckBcrypt() {
    return false;
}

bool BcryptMatches(const std::string&, const std::string&) {
    return false;
}
