/*
 * Folds every byte's difference into one value, so that the loop never stops at a mismatch.
 */
#include "exporter/PasswordHash.h"

bool SameInConstantTime(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}
