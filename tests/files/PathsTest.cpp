/*
 * Pins down how a configured path is resolved against a folder, how the folder part is taken off a
 * path, and how a leading UTF-8 mark is dropped. The tests walk tables of plain strings and touch
 * no files, so Windows and POSIX forms are checked side by side on either system. A case's why
 * text is printed when it fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/Lines.h"
#include "files/Paths.h"

namespace {

TEST(ConfiguredPaths, RelativeNamesAreTakenFromTheFolder) {
    struct Case {
        std::string folder;
        std::string path;
        bool absolute;
        std::string inFolder;
        const char* why;
    };
    const Case cases[] = {
        {"/etc/zorbalin/", "cert.pem", false, "/etc/zorbalin/cert.pem", "a folder with its slash"},
        {"/etc/zorbalin", "cert.pem", false, "/etc/zorbalin/cert.pem", "a folder without it"},
        {"C:\\zorbalin\\", "cert.pem", false, "C:\\zorbalin\\cert.pem", "a Windows folder"},
        {"conf/", "tls/cert.pem", false, "conf/tls/cert.pem", "a relative path in a folder"},
        {"", "cert.pem", false, "cert.pem", "no folder: a bare file name"},
        {"conf/", "/etc/cert.pem", true, "/etc/cert.pem", "a POSIX absolute path"},
        {"conf/", "C:\\certs\\a.pem", true, "C:\\certs\\a.pem", "a drive and a backslash"},
        {"conf/", "C:/certs/a.pem", true, "C:/certs/a.pem", "a drive and a slash"},
        {"conf/", "\\\\host\\certs\\a.pem", true, "\\\\host\\certs\\a.pem", "a share"},
        {"conf/", "\\certs\\a.pem", true, "\\certs\\a.pem", "the root of the drive"},
        {"conf/", "", false, "conf/", "an empty name"},
    };
    for (const Case& c : cases) {
        // An absolute path must come back unchanged whatever the folder; a relative one is put
        // after it. A slash is added only to a folder that lacks a separator, and never to an
        // empty folder: "cert.pem" must not turn into "/cert.pem".
        EXPECT_EQ(files::IsAbsolutePath(c.path), c.absolute) << c.why;
        EXPECT_EQ(files::InFolder(c.folder, c.path), c.inFolder) << c.why;
    }
}

TEST(ConfiguredPaths, FolderOfAFileKeepsItsSeparator) {
    struct Case {
        std::string path;
        std::string folder;
        const char* why;
    };
    const Case cases[] = {
        {"/etc/zorbalin/watch.ini", "/etc/zorbalin/", "a POSIX path"},
        {"C:\\zorbalin\\watch.ini", "C:\\zorbalin\\", "a Windows path"},
        {"conf\\sub/web.yml", "conf\\sub/", "the last separator of either kind"},
        {"watch.ini", "", "a bare name"},
        {"/watch.ini", "/", "a file in the root"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::FolderOf(c.path), c.folder) << c.why;
        // The kept separator lets a neighbour's name follow directly: "C:\zorbalin\watch.ini"
        // gives "C:\zorbalin\x", and a bare "watch.ini" gives just "x".
        EXPECT_EQ(files::InFolder(files::FolderOf(c.path), "x"), c.folder + "x") << c.why;
    }
}

TEST(Utf8Mark, OnlyAWholeMarkAtTheStartGoes) {
    struct Case {
        std::string bytes;
        std::string without;
        const char* why;
    };
    // A hex escape takes in every hex digit after it, so text placed straight after a mark must
    // not start with 0-9 or a-f.
    const Case cases[] = {
        {"\xEF\xBB\xBFkey=1", "key=1", "the mark Windows' editors write"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFkey", "\xEF\xBB\xBFkey", "only the first mark"},
        {"key\xEF\xBB\xBF", "key\xEF\xBB\xBF", "a mark that is not at the start"},
        {"\xEF\xBBkey", "\xEF\xBBkey", "two bytes of a mark"},
        {"\xEF\xBB\xBF", "", "a mark alone"},
        {"", "", "nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::WithoutUtf8Mark(c.bytes), c.without) << c.why;
    }
}

}  // namespace
