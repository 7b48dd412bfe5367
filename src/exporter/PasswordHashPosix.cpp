#include <crypt.h>

#include <memory>

#include "exporter/PasswordHash.h"

bool CanCheckBcrypt() {
    return true;
}

bool BcryptMatches(const std::string& password, const std::string& hash) {
    // crypt_rn's state is some 32 KiB: on the heap, one per check, so that
    // checks on several threads share nothing.
    const auto data = std::make_unique<crypt_data>();
    const char* const result = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof *data);
    // A failure gives nothing or a text starting with '*', never the hash.
    return result != nullptr && result[0] != '*' && SameInConstantTime(result, hash);
}
