// igi2-standin-control: sends one console line to a stand-in's control port
// (igi2-standin --control-port) and prints what the console answered. A
// restart hook in a test is this program ("igi2-standin-control PORT
// restart 30"), on Linux and as a Windows program under Wine alike, since
// such a hook reaches the stand-in neither through its standard input nor
// through its signals.
//
//     igi2-standin-control PORT WORD...
//
// Exit status: 0 the line ran; 1 no answer (nothing listens, or not in
// time); 2 the stand-in refused the line or did not know it; 64 bad usage.

#include <chrono>
#include <cstdio>
#include <string>

#include "base/IntegerText.h"
#include "base/Text.h"
#include "channel/SocketFailure.h"
#include "channel/UdpChannel.h"

namespace {

constexpr int kRan = 0;
constexpr int kNoAnswer = 1;
constexpr int kRefused = 2;
constexpr int kUsage = 64;

// Long enough for a loaded machine; the console answers at once.
constexpr std::chrono::milliseconds kAnswerWithin{5000};

// What the stand-in's console starts a line with when it did not run one.
bool Refused(const std::string& answer) {
    return answer.starts_with("* refused") || answer.starts_with("* unknown command");
}

}  // namespace

int main(int argc, char** argv) {
    std::int32_t port = 0;
    if (argc < 3 || !TryTextToInt(Text(argv[1]), port) || port < 1 || port > 65535) {
        std::fputs("usage: igi2-standin-control PORT WORD...\n", stderr);
        return kUsage;
    }
    std::string line = argv[2];
    for (int k = 3; k < argc; ++k) {
        line += std::string(" ") + argv[k];
    }
    try {
        UdpChannel channel(kAnswerWithin);
        channel.setHost("127.0.0.1");
        channel.setPort(port);
        channel.send(Text::FromBytes(line));
        const Text answer = channel.receive();
        if (answer.empty()) {
            std::fprintf(stderr, "igi2-standin-control: no answer from 127.0.0.1:%d\n",
                         static_cast<int>(port));
            return kNoAnswer;
        }
        std::printf("%s\n", answer.c_str());
        return Refused(answer.bytes()) ? kRefused : kRan;
    } catch (const SocketFailure& failure) {
        std::fprintf(stderr, "igi2-standin-control: 127.0.0.1:%d: %s\n", static_cast<int>(port),
                     failure.what());
        return kNoAnswer;
    }
}
