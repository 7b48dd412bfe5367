#pragma once

#include <string>

// bcrypt, for the passwords of --web.config.file. One file per system:
// PasswordHashPosix.cpp checks with the system's libcrypt (libxcrypt, which
// knows $2a$, $2b$ and $2y$); PasswordHashWindows.cpp with libxcrypt's
// bcrypt compiled in; PasswordHashNone.cpp, a Windows build made without
// those sources, has nothing to check with, and the web configuration
// refuses users there.
bool CanCheckBcrypt();

// Whether `password` is the one `hash` (a bcrypt hash, IsBcryptHash) was made
// from. Slow by design: the hash's cost says how slow. The result of the
// hashing is compared with `hash` in constant time.
bool BcryptMatches(const std::string& password, const std::string& hash);

// Whether `a` and `b` are the same, in a time that depends on their lengths
// only.
bool SameInConstantTime(const std::string& a, const std::string& b);
