// Arbitrary bytes read as a day's file of the poll journal: damage of any
// kind is skipped, never a crash, and every record read is one the format
// can hold, written back the same.
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalFormat.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<journal::Record> read;
    journal::ReadJournalFile(bytes, [&](journal::Record record) {
        Check(record.reply.size() <= journal::kMostReplyBytes);
        read.push_back(std::move(record));
    });
    std::string content;
    for (const auto& record : read) {
        journal::AppendRecord(content, record.at, record.reply.bytes());
    }
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), content.data(), content.size(), 1));
    std::vector<journal::Record> again;
    const journal::ReadDamage damage =
        journal::ReadJournalFile(frame, [&](journal::Record record) { again.push_back(record); });
    Check(damage.skippedParts == 0);
    Check(again == read);
    return 0;
}
