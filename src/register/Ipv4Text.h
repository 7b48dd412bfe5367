#pragma once

#include "base/Text.h"

namespace reg {

// The first IPv4 address written in a text as four decimal numbers 0..255
// joined by dots, without a port: "10.0.0.7" from " 3 10.0.0.7:26001". A run
// of digits and dots that is longer or shorter is no address, and a number
// with more than three digits or above 255 spoils it. Empty when there is
// none.
Text FirstIpv4(const Text& text);

}  // namespace reg
