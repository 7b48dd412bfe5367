// Linux's error numbers as the Winsock numbers users know.
#include <netdb.h>

#include <cerrno>

#include "channel/PosixSocketErrors.h"
#include "channel/SocketErrors.h"

namespace socket_error {

// A plain switch with no state. Several Linux errors may share one Winsock number, so the result
// cannot be turned back into an errno. For example ECONNREFUSED gives 10061, while EPIPE (32 on
// Linux) has no case and comes back as 32.
int OfErrno(int systemError) {
    switch (systemError) {
        case EINTR:
            return kInterrupted;
        case EBADF:
            return kBadDescriptor;
        // Linux tells these two refusals apart; here both become 10013.
        case EACCES:
        case EPERM:
            return kPermissionDenied;
        case EFAULT:
            return kBadAddress;
        case EINVAL:
            return kInvalidArgument;
        // The limit per process and the limit for the whole system end in the same number.
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
#if EWOULDBLOCK != EAGAIN
        // On Linux both names usually have one value, and a second case label with that value
        // would not compile, hence the condition.
        case EWOULDBLOCK:
#endif
        case EAGAIN:
            return kWouldBlock;
        case EINPROGRESS:
            return kInProgress;
        case EALREADY:
            return kAlreadyInProgress;
        case ENOTSOCK:
            return kNotSocket;
        case EDESTADDRREQ:
            return kDestinationRequired;
        case EMSGSIZE:
            return kMessageTooLong;
        case EPROTOTYPE:
            return kWrongProtocolType;
        case ENOPROTOOPT:
            return kBadProtocolOption;
        case EPROTONOSUPPORT:
            return kProtocolNotSupported;
        case ESOCKTNOSUPPORT:
            return kSocketTypeNotSupported;
        case EOPNOTSUPP:
            return kOperationNotSupported;
        case EPFNOSUPPORT:
            return kProtocolFamilyNotSupported;
        case EAFNOSUPPORT:
            return kAddressFamilyNotSupported;
        case EADDRINUSE:
            return kAddressInUse;
        case EADDRNOTAVAIL:
            return kAddressNotAvailable;
        case ENETDOWN:
            return kNetworkDown;
        case ENETUNREACH:
            return kNetworkUnreachable;
        case ENETRESET:
            return kNetworkReset;
        case ECONNABORTED:
            return kConnectionAborted;
        case ECONNRESET:
            return kConnectionReset;
        case ENOBUFS:
        case ENOMEM:
            return kNoBufferSpace;
        case EISCONN:
            return kAlreadyConnected;
        case ENOTCONN:
            return kNotConnected;
        case ESHUTDOWN:
            return kShutDown;
        case ETIMEDOUT:
            return kTimedOut;
        case ECONNREFUSED:
            return kConnectionRefused;
        case EHOSTDOWN:
            return kHostDown;
        case EHOSTUNREACH:
            return kHostUnreachable;
        // Linux errno values stay far below 10000, so a number passed through cannot be mistaken
        // for a Winsock one.
        default:
            return systemError;
    }
}

// Lookup codes are a numbering of their own, apart from errno, so they must not be given to
// OfErrno. Call this only after a failed lookup: a result of 0 would also reach the default and
// give 11003.
int OfLookup(int lookupError, int systemError) {
    switch (lookupError) {
        case EAI_NONAME:
            return kHostNotFound;
        case EAI_AGAIN:
            return kTryAgain;
        case EAI_FAIL:
            return kNoRecovery;
#ifdef EAI_NODATA
        // Not every netdb.h defines these two codes, so each label is compiled only where its
        // macro exists.
        case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
#endif
            return kNoData;
        case EAI_MEMORY:
            return kNoBufferSpace;
        case EAI_FAMILY:
            return kAddressFamilyNotSupported;
        // Here the real cause is in errno, so it takes the same path as a failed socket call:
        // EMFILE, for instance, gives 10024.
        case EAI_SYSTEM:
            return OfErrno(systemError);
        default:
            // EAI_SERVICE, EAI_SOCKTYPE, EAI_BADFLAGS and the like mean our own
            // request was malformed; for the user the name still did not resolve.
            return kNoRecovery;
    }
}

}  // namespace socket_error
