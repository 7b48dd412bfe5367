#include "journal/JournalFormat.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

namespace journal {

namespace {

// Every zstd frame starts with these four bytes (little-endian 0xFD2FB528).
constexpr std::string_view kFrameMagic("\x28\xb5\x2f\xfd", 4);

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::uint64_t GetLittleEndian(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
    }
    return value;
}

constexpr std::int64_t kMostRecordMillis =
    std::chrono::duration_cast<std::chrono::milliseconds>(WallTime::duration::max()).count() - 1;

// Reads a frame's records; false when it holds something that is no record
// of ours (those before it are given).
bool ReadRecords(std::string_view content, const std::function<void(Record)>& each) {
    std::size_t at = 0;
    while (at < content.size()) {
        if (content.size() - at < kRecordHeaderBytes ||
            static_cast<unsigned char>(content[at]) != kRecordVersion) {
            return false;
        }
        const auto millis = static_cast<std::int64_t>(GetLittleEndian(content, at + 1, 8));
        const std::uint64_t length = GetLittleEndian(content, at + 9, 4);
        at += kRecordHeaderBytes;
        // A time the wall clock's nanoseconds cannot hold (some 292 years
        // either side of 1970) is no time this program wrote.
        if (length > kMostReplyBytes || length > content.size() - at ||
            millis > kMostRecordMillis || millis < -kMostRecordMillis) {
            return false;
        }
        each({.at = WallTime(std::chrono::milliseconds(millis)),
              .reply = Text::FromBytes(content.substr(at, length))});
        at += length;
    }
    return true;
}

struct FreeDecompression {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

}  // namespace

WallTime RecordedTime(WallTime at) {
    return std::chrono::floor<std::chrono::milliseconds>(at);
}

void AppendRecord(std::string& content, WallTime at, std::string_view reply) {
    const auto millis =
        std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch()).count();
    content.push_back(static_cast<char>(kRecordVersion));
    PutLittleEndian(content, static_cast<std::uint64_t>(millis), 8);
    PutLittleEndian(content, reply.size(), 4);
    content.append(reply);
}

ReadDamage ReadJournalFile(std::string_view bytes, const std::function<void(Record)>& each) {
    ReadDamage damage;
    const std::unique_ptr<ZSTD_DCtx, FreeDecompression> context(ZSTD_createDCtx());
    std::string content;
    std::size_t at = 0;
    // After damage, reading goes on at the next frame's start: a frame cut
    // by a failed write is followed by the whole frames written after it.
    const auto skipToNextFrame = [&](std::size_t from) {
        ++damage.skippedParts;
        const auto next = bytes.find(kFrameMagic, from);
        at = next == std::string_view::npos ? bytes.size() : next;
    };
    while (at < bytes.size()) {
        if (bytes.substr(at, kFrameMagic.size()) != kFrameMagic) {
            skipToNextFrame(at);
            continue;
        }
        const char* frame = bytes.data() + at;
        const std::size_t frameSize = ZSTD_findFrameCompressedSize(frame, bytes.size() - at);
        if (ZSTD_isError(frameSize) != 0) {
            skipToNextFrame(at + 1);
            continue;
        }
        const unsigned long long contentSize = ZSTD_getFrameContentSize(frame, frameSize);
        if (contentSize == ZSTD_CONTENTSIZE_UNKNOWN || contentSize == ZSTD_CONTENTSIZE_ERROR ||
            contentSize > kMostFrameBytes) {
            skipToNextFrame(at + 1);
            continue;
        }
        content.resize(static_cast<std::size_t>(contentSize));
        const std::size_t made =
            ZSTD_decompressDCtx(context.get(), content.data(), content.size(), frame, frameSize);
        if (ZSTD_isError(made) != 0 || made != content.size()) {
            skipToNextFrame(at + 1);
            continue;
        }
        if (!ReadRecords(content, each)) {
            ++damage.skippedParts;
        }
        at += frameSize;
    }
    return damage;
}

}  // namespace journal
