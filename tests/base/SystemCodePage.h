#pragma once

#include <memory>
#include <optional>

// The system's own conversion of Windows-1250 bytes, as a reference
// independent of our table: glibc's iconv on Linux, the code page itself on
// Windows. One file per system.
class SystemCp1250 {
public:
    SystemCp1250();
    ~SystemCp1250();
    SystemCp1250(const SystemCp1250&) = delete;
    SystemCp1250& operator=(const SystemCp1250&) = delete;

    bool usable() const;
    // The character of one byte; nothing when the system has none for it.
    std::optional<char32_t> toUnicode(unsigned char value);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
};
