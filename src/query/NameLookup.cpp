#include "query/NameLookup.h"

#include <future>
#include <thread>

#include "base/IntegerText.h"
#include "base/Strings.h"
#include "channel/Sockets.h"
#include "channel/UdpChannel.h"

namespace {

bool IsLocalhost(const Text& host) {
    return EqualsIgnoringAsciiCase(host, "localhost");
}

Text Dotted(std::uint32_t address) {
    return IntToText(address >> 24) + "." + IntToText((address >> 16) & 0xFF) + "." +
           IntToText((address >> 8) & 0xFF) + "." + IntToText(address & 0xFF);
}

}  // namespace

std::optional<Text> ResolveWithin(const Text& host, std::chrono::milliseconds bound,
                                  const LookUpName& lookUp, std::shared_ptr<const void> hold) {
    if (host.empty() || ParseDottedDecimal(host.bytes()) || IsLocalhost(host)) {
        return host;
    }
    // The look-up cannot be cancelled: it runs on a thread of its own, which
    // keeps what it needs (the task holds copies of the name and the
    // function) and may outlive this call.
    std::packaged_task<std::uint32_t()> task([lookUp, host] { return lookUp(host); });
    std::future<std::uint32_t> found = task.get_future();
    // `hold` goes with the thread's function and is let go when the thread
    // has run it, not when this call gives up waiting.
    std::thread([task = std::move(task), hold = std::move(hold)]() mutable {
        task();
        hold.reset();
    }).detach();
    if (found.wait_for(bound) != std::future_status::ready) {
        return std::nullopt;
    }
    return Dotted(found.get());
}

std::optional<Text> ResolveWithin(const Text& host, std::chrono::milliseconds bound,
                                  std::shared_ptr<const void> hold) {
    return ResolveWithin(host, bound, sockets::LookUp, std::move(hold));
}
