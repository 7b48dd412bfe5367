#pragma once

// Socket error numbers as the user sees them in "Socket Error # <number>".
// They follow the Winsock numbering, which the users of this tool know from
// every other Windows network program, whatever system the tool runs on.
namespace socket_error {

inline constexpr int kInterrupted = 10004;
inline constexpr int kBadDescriptor = 10009;
inline constexpr int kPermissionDenied = 10013;
inline constexpr int kBadAddress = 10014;
inline constexpr int kInvalidArgument = 10022;
inline constexpr int kTooManyOpenFiles = 10024;
inline constexpr int kWouldBlock = 10035;
inline constexpr int kInProgress = 10036;
inline constexpr int kAlreadyInProgress = 10037;
inline constexpr int kNotSocket = 10038;
inline constexpr int kDestinationRequired = 10039;
inline constexpr int kMessageTooLong = 10040;
inline constexpr int kWrongProtocolType = 10041;
inline constexpr int kBadProtocolOption = 10042;
inline constexpr int kProtocolNotSupported = 10043;
inline constexpr int kSocketTypeNotSupported = 10044;
inline constexpr int kOperationNotSupported = 10045;
inline constexpr int kProtocolFamilyNotSupported = 10046;
inline constexpr int kAddressFamilyNotSupported = 10047;
inline constexpr int kAddressInUse = 10048;
inline constexpr int kAddressNotAvailable = 10049;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kNetworkReset = 10052;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNoBufferSpace = 10055;
inline constexpr int kAlreadyConnected = 10056;
inline constexpr int kNotConnected = 10057;
inline constexpr int kShutDown = 10058;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostDown = 10064;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kTryAgain = 11002;
inline constexpr int kNoRecovery = 11003;
inline constexpr int kNoData = 11004;

// The two sends that cannot go out whole. Their failures carry a text of
// their own instead of "Socket Error # ..."; the numbers only tell them apart.
inline constexpr int kPackageTooBig = kMessageTooLong;
inline constexpr int kNotAllBytesSent = 0;
inline constexpr const char* kPackageTooBigText = "Package Size Too Big.";
inline constexpr const char* kNotAllBytesSentText = "Not all bytes sent.";

}  // namespace socket_error
