/*
 * Turns a span of time into the day files that can hold it and streams their records to a
 * callback. The folder is listed once, the matching days are sorted, and each file is loaded whole
 * and decoded by ReadJournalFile, whose damage counts are summed. Nothing is kept between calls
 * except the server's folder path.
 */
#include "journal/JournalReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace journal {

namespace {

// A day's file is bounded by its writer (JournalLimits::dayFileBytes); one
// far beyond is read only this far.
constexpr std::streamsize kMostFileBytes = std::streamsize{1} << 30;

// The last read usually comes up short and fails the stream, so gcount tells how much to keep. A
// file that cannot be opened gives an empty string, which reads as no records.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char buffer[1 << 16];
    while (in && static_cast<std::streamsize>(bytes.size()) < kMostFileBytes) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

}  // namespace

JournalReader::JournalReader(std::filesystem::path folder, Server server)
    : m_serverFolder(std::move(folder) / ServerFolderName(server)) {}

ReadDamage JournalReader::forEach(WallTime from, WallTime until,
                                  const std::function<void(const Record&)>& each) const {
    ReadDamage damage;
    if (until <= from) {
        return damage;
    }
    const std::chrono::sys_days first = DayOf(from);
    // `until` is exclusive: with 2027-01-05 00:00 the last day is 2027-01-04, and the file of the
    // 5th is not opened.
    const std::chrono::sys_days last = DayOf(until - std::chrono::milliseconds(1));
    std::vector<std::chrono::sys_days> days;
    std::error_code error;
    for (std::filesystem::directory_iterator file(m_serverFolder, error), end;
         !error && file != end; file.increment(error)) {
        const auto day = DayOfFile(file->path());
        if (day && *day >= first && *day <= last) {
            days.push_back(*day);
        }
    }
    // A directory is listed in no particular order.
    std::sort(days.begin(), days.end());
    for (const auto day : days) {
        const ReadDamage inFile =
            ReadJournalFile(FileBytes(m_serverFolder / DayFileName(day)), [&](Record record) {
                if (record.at >= from && record.at < until) {
                    each(record);
                }
            });
        damage.skippedParts += inFile.skippedParts;
    }
    return damage;
}

std::vector<Record> JournalReader::records(WallTime from, WallTime until) const {
    std::vector<Record> out;
    forEach(from, until, [&](const Record& record) { out.push_back(record); });
    return out;
}

}  // namespace journal
