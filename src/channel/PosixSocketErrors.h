#pragma once

// Linux's socket and name look-up errors as Winsock numbers.
namespace socket_error {

// The number for a system error (errno). A system error without a Winsock
// counterpart keeps its own value, so the message still tells what happened
// (with an empty text part).
int OfErrno(int systemError);

// The number for a failed name look-up: `lookupError` is what getaddrinfo
// returned, `systemError` the errno at that moment (used for EAI_SYSTEM).
int OfLookup(int lookupError, int systemError);

}  // namespace socket_error
