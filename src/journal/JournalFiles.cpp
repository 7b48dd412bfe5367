#include "journal/JournalFiles.h"

#include <cstdio>
#include <exception>

namespace journal {

namespace {

// A file name's bytes are at most 255 on every system we run on; the
// escaped host keeps well below, with the port and a hash beside it.
constexpr std::size_t kMostEscapedHost = 160;
constexpr std::size_t kKeptOfLongHost = 120;

bool IsLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string Hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
        value >>= 4;
    }
    return out;
}

// FNV-1a: a long host's name stays the same from one run to the next.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::filesystem::path JournalFolderFor(const std::filesystem::path& registerFile) {
    std::filesystem::path folder = registerFile;
    folder.replace_extension(".journal");
    return folder;
}

std::string ServerFolderName(const Server& server) {
    const std::string& host = server.host.bytes();
    std::string escaped;
    for (std::size_t i = 0; i < host.size(); ++i) {
        const char c = host[i];
        if (IsLowerOrDigit(c) || c == '-' || (c == '.' && i > 0 && IsLowerOrDigit(host[i - 1]))) {
            escaped.push_back(c);
        } else {
            escaped += '%' + Hex(static_cast<unsigned char>(c), 2);
        }
    }
    if (escaped.size() > kMostEscapedHost) {
        // Not cut inside a %XX.
        std::size_t keep = kKeptOfLongHost;
        while (keep > 0 && (escaped[keep - 1] == '%' || (keep > 1 && escaped[keep - 2] == '%'))) {
            --keep;
        }
        escaped = escaped.substr(0, keep) + "%%" + Hex(Fnv1a(host), 16);
    }
    return escaped + "_" + std::to_string(server.port);
}

std::string DayFileName(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02u-%02u.zst", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return name;
}

std::optional<std::chrono::sys_days> DayOfFileName(std::string_view name) {
    // YYYY-MM-DD.zst, digits where the form has them.
    constexpr std::string_view kForm = "0000-00-00.zst";
    if (name.size() != kForm.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kForm[i] == '0' ? !digit : name[i] != kForm[i]) {
            return std::nullopt;
        }
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (name[i] - '0');
        }
        return value;
    };
    const std::chrono::year_month_day date(std::chrono::year(number(0, 4)),
                                           std::chrono::month(static_cast<unsigned>(number(5, 2))),
                                           std::chrono::day(static_cast<unsigned>(number(8, 2))));
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date);
}

std::optional<std::chrono::sys_days> DayOfFile(const std::filesystem::path& file) {
    try {
        const std::u8string name = file.filename().u8string();
        return DayOfFileName(
            std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::chrono::sys_days DayOf(std::chrono::system_clock::time_point at) {
    return std::chrono::floor<std::chrono::days>(at);
}

}  // namespace journal
