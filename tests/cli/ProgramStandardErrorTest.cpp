// What the programs say on standard error is UTF-8, whatever it quotes: a
// server list's names (Windows-1250 in the file), the arguments, the paths.
// A journal or a terminal shows it as it was meant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ProgramRun.h"
#include "support/WorkingFolder.h"

namespace {

using ::testing::HasSubstr;

// Whether `bytes` is well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, nothing past U+10FFFF or among the
// surrogates.
bool IsUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

struct ErrorCase {
    const char* why;
    const char* program;
    QStringList arguments;
    int exitStatus;
    const char* says;  // UTF-8
};

TEST(ProgramStandardError, IsUtf8WhateverItQuotes) {
    WorkingFolder folder;
    // A server list as the window writes it: Windows-1250, a name with "Ł",
    // and a port that names no port. The entry is told by its number: no
    // text of a list is quoted.
    WorkingFolder::write("lista.cfg", PL("Łódź\r\n127.0.0.1\r\nx\r\n").bytes());
    const QString list = QStringLiteral("lista.cfg");
    const QString badPort = QString::fromUtf8("łódź:x");
    const std::vector<ErrorCase> cases = {
        {"the exporter's .cfg targets",
         ZB_EXPORTER_EXECUTABLE,
         {QStringLiteral("--targets=") + list},
         64,
         "lista.cfg: entry 1: the port is not"},
        {"zorbalin-query's list",
         ZB_QUERY_EXECUTABLE,
         {QStringLiteral("--list"), list},
         64,
         "entry 1: the port is not"},
        {"a path with Polish letters",
         ZB_EXPORTER_EXECUTABLE,
         {QString::fromUtf8("--targets=Żółw.cfg")},
         64,
         "Żółw.cfg: "},
        {"zorbalin-query's bad port", ZB_QUERY_EXECUTABLE, {badPort}, 64, "'łódź:x': the port"},
        {"zorbalin-rcon's bad port", ZB_RCON_EXECUTABLE, {badPort}, 64, "'łódź:x': the port"},
        {"the exporter's bad port",
         ZB_EXPORTER_EXECUTABLE,
         {QStringLiteral("--web.listen-address=") + badPort},
         64,
         "bad value 'łódź:x' for --web.listen-address"},
    };
    for (const ErrorCase& c : cases) {
        ProgramRun run(c.program, c.arguments,
                       {{QStringLiteral("ZORBALIN_RCON_PASSWORD"), QStringLiteral("hasło")}});
        EXPECT_EQ(run.exitStatus(), c.exitStatus) << c.why << ": " << run.err();
        EXPECT_TRUE(IsUtf8(run.err())) << c.why << ": " << run.err();
        EXPECT_THAT(run.err(), HasSubstr(c.says)) << c.why;
    }
}

}  // namespace
