// Short names of the simulated file system: numbering past the first few, names
// freed and made anew, machines without short names, the machine file form, and the
// short paths that WININIT.INI lines are written in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

class SimShortNames : public ::testing::Test {
protected:
    void SetUp() override { Use(vsim::Machine::Fresh()); }
    void Use(std::unique_ptr<vsim::Machine> m) {
        vsim::Install(std::move(m));
        fs = &vsim::Current().files;
    }
    // The short name FindFirstFileA reports for one path ("" when it has none).
    static std::string AlternateOf(const std::string& path) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(path.c_str(), &fd);
        EXPECT_NE(INVALID_HANDLE_VALUE, h) << path;
        if (h == INVALID_HANDLE_VALUE) return "<missing>";
        FindClose(h);
        return fd.cAlternateFileName;
    }
    static std::string ShortPath(const std::string& path) {
        char out[MAX_PATH] = {};
        EXPECT_GT(GetShortPathNameA(path.c_str(), out, sizeof out), 0u) << path << " error " << GetLastError();
        return out;
    }
    vsim::FileSystemState* fs = nullptr;
};

TEST_F(SimShortNames, NumbersGoOnAndTheBaseGivesWayToTheDigits) {
    // Created in this order in one directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Vel Monitor 1.lnk", "VELMON~1.LNK"},  {"Vel Monitor 2.lnk", "VELMON~2.LNK"},
        {"Vel Monitor 3.lnk", "VELMON~3.LNK"},  {"Vel Monitor 4.lnk", "VELMON~4.LNK"},
        {"Vel Monitor 5.lnk", "VELMON~5.LNK"},  {"Vel Monitor 6.lnk", "VELMON~6.LNK"},
        {"Vel Monitor 7.lnk", "VELMON~7.LNK"},  {"Vel Monitor 8.lnk", "VELMON~8.LNK"},
        {"Vel Monitor 9.lnk", "VELMON~9.LNK"},  {"Vel Monitor 10.lnk", "VELMO~10.LNK"},
        {"Vel Monitor 11.lnk", "VELMO~11.LNK"}, {".profile", "PROFIL~1"},
        {"...x...y", "X~1.Y"},                   {"noext.longer", "NOEXT~1.LON"},
    };
    fs->MakeDir("C:\\Vel");
    for (const auto& [name, expected] : cases) {
        HANDLE h = CreateFileA(("C:\\Vel\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << name;
        CloseHandle(h);
    }
    for (const auto& [name, expected] : cases) EXPECT_EQ(expected, AlternateOf("C:\\Vel\\" + name)) << name;
}

TEST_F(SimShortNames, FreedNumbersAreTakenAgainAndRenamesGetNewNames) {
    fs->PutFile("C:\\Vel\\Vel Monitor.lnk", "1");
    fs->PutFile("C:\\Vel\\Vel Monitor Two.lnk", "2");
    ASSERT_TRUE(DeleteFileA("C:\\Vel\\VELMON~1.LNK")) << "a short name names the file";
    EXPECT_FALSE(fs->Exists("C:\\Vel\\Vel Monitor.lnk"));
    fs->PutFile("C:\\Vel\\Vel Monitor Three.lnk", "3");
    EXPECT_EQ("VELMON~1.LNK", AlternateOf("C:\\Vel\\Vel Monitor Three.lnk"));
    EXPECT_EQ("VELMON~2.LNK", AlternateOf("C:\\Vel\\Vel Monitor Two.lnk"));

    ASSERT_TRUE(MoveFileA("C:\\Vel\\Vel Monitor Two.lnk", "C:\\Vel\\Read me first.txt"));
    EXPECT_EQ("README~1.TXT", AlternateOf("C:\\Vel\\Read me first.txt"));
    ASSERT_TRUE(CopyFileA("C:\\Vel\\Read me first.txt", "C:\\Vel\\Read me second.txt", TRUE));
    EXPECT_EQ("README~2.TXT", AlternateOf("C:\\Vel\\Read me second.txt"));
    // A directory renamed keeps the short names below it.
    fs->PutFile("C:\\Vel Tools\\Vel Monitor.lnk", "");
    ASSERT_TRUE(MoveFileA("C:\\Vel Tools", "C:\\Vel Utilities"));
    EXPECT_EQ("C:\\VELUTI~1\\VELMON~1.LNK", ShortPath("C:\\Vel Utilities\\Vel Monitor.lnk"));
}

TEST_F(SimShortNames, OnlyTheSystemVolumeMakesShortNames) {
    Use(vsim::Machine::FromJson({{"files", {{"D:\\", true}}}}));
    fs->PutFile("D:\\Vel Tools\\Vel Monitor.lnk", "");
    EXPECT_EQ("", AlternateOf("D:\\Vel Tools\\Vel Monitor.lnk"));
    EXPECT_EQ("D:\\Vel Tools\\Vel Monitor.lnk", ShortPath("D:\\Vel Tools\\Vel Monitor.lnk"));
}

TEST_F(SimShortNames, AMachineFileTurnsShortNamesOff) {
    Use(vsim::Machine::FromJson({{"files", {{"shortNames", false}, {"C:\\windows\\inf\\oem12.infx", "x"}}}}));
    WIN32_FIND_DATAA fd;
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA("C:\\windows\\inf\\oem*.inf", &fd))
        << "without a short name the long name alone is matched";
    EXPECT_EQ("", AlternateOf("C:\\windows\\inf\\oem12.infx"));
    EXPECT_EQ("C:\\Program Files", ShortPath("C:\\Program Files"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\PROGRA~1"));
    EXPECT_EQ(false, vsim::Current().ToJson().at("files").at("shortNames"));
    // Short names are on by default, for the system's own folders too.
    Use(vsim::Machine::Fresh());
    EXPECT_EQ("C:\\PROGRA~1", ShortPath("C:\\Program Files"));
    EXPECT_FALSE(vsim::Current().ToJson().at("files").contains("shortNames"));
}

TEST_F(SimShortNames, MachineFileKeepsShortNamesThatCreationOrderGave) {
    // Made in the reverse of listing order: "b" took ~1 first.
    fs->PutFile("C:\\Vel\\vel tools b.txt", "b");
    fs->PutFile("C:\\Vel\\vel tools a.txt", "a");
    fs->PutFile("C:\\Vel\\single long name.txt", "c");
    const nlohmann::json files = vsim::Current().ToJson().at("files");
    // Listing order would give "a" ~1; once "a" keeps ~2, "b" gets ~1 from it anyway.
    EXPECT_EQ("VELTOO~2.TXT", files.at("C:\\Vel\\vel tools a.txt").at("shortName"));
    EXPECT_EQ("b", files.at("C:\\Vel\\vel tools b.txt"));
    EXPECT_EQ("c", files.at("C:\\Vel\\single long name.txt")) << "a name that listing order gives is not written";
    auto loaded = vsim::Machine::FromJson(nlohmann::json::parse(vsim::Current().ToJson().dump()));
    EXPECT_EQ(std::vector<std::string>{}, vsim::Diff(vsim::Current(), *loaded));
    EXPECT_EQ("VELTOO~1.TXT", loaded->files.Find("C:\\Vel\\vel tools b.txt")->shortName);
    // A fresh machine's description names no short name at all.
    EXPECT_EQ(std::string::npos, vsim::Machine::Fresh()->ToJson().dump().find("shortName"));
}

TEST_F(SimShortNames, WindowsNinetyEightPathsInShortForm) {
    // What a WININIT.INI line names on Windows 98.
    Use(vsim::FreshMachine("98"));
    fs->PutFile("C:\\Program Files\\Velmora Tools\\vlaser driver.dll", "MZ");
    EXPECT_EQ("C:\\PROGRA~1\\VELMOR~1\\VLASER~1.DLL", ShortPath("C:\\Program Files\\Velmora Tools\\vlaser driver.dll"));
    char longPath[MAX_PATH];
    ASSERT_GT(GetLongPathNameA("c:\\progra~1\\VELMOR~1\\vlaser~1.dll", longPath, sizeof longPath), 0u);
    EXPECT_STREQ("c:\\Program Files\\Velmora Tools\\vlaser driver.dll", longPath) << "the names as created";
}

}  // namespace
