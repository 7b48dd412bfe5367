#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Text.h"

// The system's look-up of a host name: the first IPv4 address, host byte
// order; fails with a SocketFailure.
using LookUpName = std::function<std::uint32_t(const Text& host)>;

// What a command-line program hands its channel for `host`, looked up once
// for the whole query or run and within `bound`, so that --timeout bounds the
// look-up too (the system's own look-up may take many seconds to give up).
// A dotted address, "localhost" and the empty text come back as they are:
// the channel reads them itself, with its own rules. A name becomes the dotted
// text of its address, which the channel then takes without a look-up of its
// own. Nothing when the look-up has not ended within `bound`; it is then left
// to finish on its own thread, unheeded. A failed look-up throws its
// SocketFailure. The look-up's thread keeps `hold` until it has ended, so
// that whoever counts such threads (the exporter's probe places) counts it
// for as long as it runs.
std::optional<Text> ResolveWithin(const Text& host, std::chrono::milliseconds bound,
                                  const LookUpName& lookUp,
                                  std::shared_ptr<const void> hold = nullptr);
std::optional<Text> ResolveWithin(const Text& host, std::chrono::milliseconds bound,
                                  std::shared_ptr<const void> hold = nullptr);
