#pragma once

#include <array>
#include <string>

// SHA-256 (FIPS 180-4) of some bytes: the key under which BasicAuth keeps the
// credentials it has verified, so that the cache holds no password. Written
// here because the Windows build has no crypto library to take it from.
using Sha256Digest = std::array<unsigned char, 32>;
Sha256Digest Sha256(const std::string& bytes);
