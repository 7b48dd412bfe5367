#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "register/PlayerRegister.h"
#include "register/RegisterCopy.h"
#include "register/RegisterFixture.h"

namespace {

using namespace register_test;
namespace fs = std::filesystem;

// Every file of a folder with its size and a hash of its bytes, short
// enough to read in a failure.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = WorkingFolder::read(entry.path().string());
        files[entry.path().filename().string()] = std::to_string(bytes.size()) + " bytes, " +
                                                  std::to_string(std::hash<std::string>()(bytes));
    }
    return files;
}

// What the copy's register says, read as a program reads its own file.
Text NoteInCopy(const fs::path& copy) {
    reg::PlayerRegister copied(copy);
    return copied.note("Ala");
}

TEST(RegisterCopy, IsTheRegisterAsItStandsAndWritesNothingBesideIt) {
    // The service holding the register open (its journal and shared memory
    // beside it, the note not yet copied into the file), stopped cleanly,
    // and killed (its journal left without its shared memory): each copy
    // holds the note, and the register's folder is as it was.
    enum class State { Open, Closed, Crashed };
    for (const State state : {State::Open, State::Closed, State::Crashed}) {
        RegisterFolder folder;
        const fs::path copies = fs::path(folder.folder.path()) / "copies";
        fs::create_directories(copies);
        std::optional<reg::PlayerRegister> live(folder.file);
        live->setNote("Ala", "gra od rana", At(0));
        ASSERT_EQ(live->note("Ala"), "gra od rana");
        fs::path file = folder.file;
        if (state == State::Closed) {
            live.reset();
        } else if (state == State::Crashed) {
            // What a killed process leaves: the file and its journal, as a
            // copy taken while it ran.
            const fs::path crashed = fs::path(folder.folder.path()) / "crashed";
            fs::create_directories(crashed);
            fs::copy_file(folder.file, crashed / "register.sqlite");
            fs::copy_file(folder.withSuffix("-wal"), crashed / "register.sqlite-wal");
            file = crashed / "register.sqlite";
        }
        const std::map<std::string, std::string> before = Files(file.parent_path());
        if (state == State::Open) {
            ASSERT_TRUE(before.contains("register.sqlite-shm"));
            ASSERT_NE(before.at("register.sqlite-wal").rfind("0 bytes", 0), 0u)
                << "the note is in the journal";
        }

        const fs::path copy = copies / "copy.sqlite";
        EXPECT_EQ(reg::CopyRegisterFile(file, copy), std::nullopt) << static_cast<int>(state);
        // The shared memory holds the readers' marks; it is no part of the
        // register and changes with every reading.
        std::map<std::string, std::string> after = Files(file.parent_path());
        std::map<std::string, std::string> expected = before;
        expected.erase("register.sqlite-shm");
        after.erase("register.sqlite-shm");
        EXPECT_EQ(after, expected) << static_cast<int>(state);
        EXPECT_EQ(Files(file.parent_path()).size(), before.size())
            << "no file made beside the register: " << static_cast<int>(state);
        EXPECT_EQ(NoteInCopy(copy), "gra od rana") << static_cast<int>(state);
    }
}

TEST(RegisterCopy, OfNoRegisterIsAnEmptyOne) {
    RegisterFolder folder;
    const fs::path copy = fs::path(folder.folder.path()) / "copy.sqlite";
    EXPECT_EQ(reg::CopyRegisterFile(folder.file, copy), std::nullopt);
    EXPECT_FALSE(fs::exists(folder.file));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(NoteInCopy(copy), "");
}

TEST(RegisterCopy, OfAFileInUseThatIsNoDatabaseIsAProblem) {
    RegisterFolder folder;
    fs::create_directories(folder.file.parent_path());
    WorkingFolder::write(folder.file.string(), "not a database at all, but long enough");
    WorkingFolder::write(folder.withSuffix("-wal").string(), "");
    WorkingFolder::write(folder.withSuffix("-shm").string(), "");
    const auto problem =
        reg::CopyRegisterFile(folder.file, fs::path(folder.folder.path()) / "copy.sqlite");
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("register.sqlite"), std::string::npos) << *problem;
    EXPECT_EQ(WorkingFolder::read(folder.file.string()), "not a database at all, but long enough");
}

}  // namespace
