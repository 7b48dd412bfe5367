// Arbitrary datagrams through the status decoding: whatever a server or a
// stranger sends must never crash the poll or touch memory outside the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Failure.h"
#include "status/StatusReply.h"

namespace {

Text Join(const std::vector<Text>& elements, const Text& delimiter) {
    Text joined;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) {
            joined += delimiter;
        }
        joined += elements[i];
    }
    return joined;
}

// Joining the elements gives the text back, short of at most one final
// delimiter: the one after which no trailing empty element is made.
void CheckSplit(const Text& text, const Text& delimiter, std::vector<Text>& elements) {
    SplitText(text, delimiter, elements);
    const Text joined = Join(elements, delimiter);
    if (joined != text && joined + delimiter != text) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text input(reinterpret_cast<const char*>(data), size);

    std::vector<Text> elements{"left", "over"};
    CheckSplit(input, "\\", elements);
    // Two characters of one kind: the delimiter can overlap itself.
    CheckSplit(input, "\\\\", elements);
    CheckSplit(input, "\r\n", elements);

    PlayerTable players;
    try {
        const ServerStatus status = DecodeStatusReply(input, elements, players);
        const int listed = ListedSlots(status);
        if (listed < 0 || listed > kPlayerSlots) {
            std::abort();
        }
    } catch (const Failure&) {
        // An undecodable reply is a failed poll, nothing more.
    }
    return 0;
}
