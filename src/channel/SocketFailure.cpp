/*
 * Builds the message of a channel failure from its number alone. The one-argument constructor puts
 * the number into a fixed first line and asks textOf for the second, then hands the finished text
 * to Failure, which keeps it. The numbers are expected in Winsock's numbering, so Linux callers
 * convert an errno or lookup code first. The texts are fixed English literals that do not pass
 * through Tr, so the language shown does not change them.
 */
#include "channel/SocketFailure.h"
#include "channel/SocketErrors.h"

// textOf can be called while the base is still being built because it is static and needs no
// object. The code 10061 gives "Socket Error # 10061", CR LF, "Connection refused."; a number
// without a text, such as 32, still gets the CR LF and ends there.
SocketFailure::SocketFailure(int code)
    : Failure("Socket Error # " + Text::FromBytes(std::to_string(code)) + "\r\n" + textOf(code)),
      m_code(code) {}

// A number newly returned by OfErrno or OfLookup needs a case here too, or its message has an
// empty second line.
Text SocketFailure::textOf(int code) {
    using namespace socket_error;
    switch (code) {
        case kInterrupted:
            return "Interrupted system call.";
        case kBadDescriptor:
            return "Bad file descriptor.";
        case kPermissionDenied:
            return "Permission denied.";
        case kBadAddress:
            return "Bad address.";
        case kInvalidArgument:
            return "Invalid argument.";
        case kTooManyOpenFiles:
            return "Too many open files.";
        case kWouldBlock:
            return "Operation would block.";
        case kInProgress:
            return "Operation now in progress.";
        case kAlreadyInProgress:
            return "Operation already in progress.";
        case kNotSocket:
            return "Socket operation on a non-socket.";
        case kDestinationRequired:
            return "Destination address required.";
        // SendTo does not use this text for an oversized datagram: it passes kPackageTooBigText to
        // the two-argument constructor, with this same number 10040.
        case kMessageTooLong:
            return "Message too long.";
        case kWrongProtocolType:
            return "Protocol wrong type for socket.";
        case kBadProtocolOption:
            return "Bad protocol option.";
        case kProtocolNotSupported:
            return "Protocol not supported.";
        case kSocketTypeNotSupported:
            return "Socket type not supported.";
        case kOperationNotSupported:
            return "Operation not supported on socket.";
        case kProtocolFamilyNotSupported:
            return "Protocol family not supported.";
        case kAddressFamilyNotSupported:
            return "Address family not supported by protocol family.";
        case kAddressInUse:
            return "Address already in use.";
        case kAddressNotAvailable:
            return "Cannot assign requested address.";
        case kNetworkDown:
            return "Network is down.";
        case kNetworkUnreachable:
            return "Network is unreachable.";
        case kNetworkReset:
            return "Network dropped connection on reset.";
        case kConnectionAborted:
            return "Software caused connection abort.";
        case kConnectionReset:
            return "Connection reset by peer.";
        // On Linux this also stands for memory shortage, from ENOMEM or EAI_MEMORY.
        case kNoBufferSpace:
            return "No buffer space available.";
        case kAlreadyConnected:
            return "Socket is already connected.";
        case kNotConnected:
            return "Socket is not connected.";
        case kShutDown:
            return "Cannot send after socket shutdown.";
        case kTimedOut:
            return "Connection timed out.";
        case kConnectionRefused:
            return "Connection refused.";
        case kHostDown:
            return "Host is down.";
        case kHostUnreachable:
            return "No route to host.";
        // From here on the numbers belong to name lookups, not to socket calls.
        case kHostNotFound:
            return "Host not found.";
        case kTryAgain:
            return "Host not found, or the name server did not answer; try again later.";
        case kNoRecovery:
            return "Non-recoverable name server error.";
        case kNoData:
            return "The name is valid but has no address of the requested type.";
        default:
            return {};
    }
}
