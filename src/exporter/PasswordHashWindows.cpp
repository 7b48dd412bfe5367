#include "exporter/PasswordHash.h"

// Windows has no libcrypt, and the Windows build brings no bcrypt of its own
// yet: a web configuration with users is refused at start-up there.
bool CanCheckBcrypt() {
    return false;
}

bool BcryptMatches(const std::string&, const std::string&) {
    return false;
}
