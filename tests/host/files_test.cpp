// The simulated file system's own rules: files held by other programs, the WIN.INI
// cache of Windows 9x, delayed operations, the standard search order, drives,
// builders and the machine file form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

class SimFiles : public ::testing::Test {
protected:
    void SetUp() override { Use(vsim::Machine::Fresh()); }
    void Use(std::unique_ptr<vsim::Machine> m) {
        vsim::Install(std::move(m));
        fs = &vsim::Current().files;
    }
    vsim::FileSystemState* fs = nullptr;
};

// --- Files held by other programs ------------------------------------------------

TEST_F(SimFiles, FileOpenInAnotherProgramRefusesOpeningAndDeletion) {
    const char* path = "C:\\windows\\system32\\vlaser.dll";
    fs->PutFile(path, "MZ");
    fs->SetInUse(path, "open");
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(DeleteFileA(path));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(MoveFileA(path, "C:\\windows\\system32\\other.dll"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ(nullptr, fopen(path, "rb"));
    // The existence test asks for no data and still works.
    HANDLE h = CreateFileA(path, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(fs->Exists(path));
}

TEST_F(SimFiles, LoadedImageCanBeReadAndRenamedButNotDeletedOrWritten) {
    const char* path = "C:\\windows\\system32\\vlaser.dll";
    fs->PutFile(path, "MZ");
    fs->SetInUse(path, "image");
    EXPECT_FALSE(DeleteFileA(path));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    HANDLE h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(MoveFileA(path, "C:\\windows\\system32\\vlaser.old"));
    EXPECT_EQ("image", fs->Find("C:\\windows\\system32\\vlaser.old")->inUse);
}

TEST_F(SimFiles, DeletedNameKeepsDataForHandlesThatShareDeletion) {
    const char* path = "C:\\data.bin";
    fs->PutFile(path, "abc");
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ASSERT_TRUE(DeleteFileA(path));
    EXPECT_FALSE(fs->Exists(path));
    char buffer[4] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buffer, 3, &got, nullptr));
    EXPECT_STREQ("abc", buffer);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(fs->opens.empty());
}

TEST_F(SimFiles, CloseHandleClosesOnlyKernelObjects) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA("C:\\windows\\*", &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    EXPECT_FALSE(CloseHandle(find));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

// --- WIN.INI on Windows 9x ---------------------------------------------------------

TEST_F(SimFiles, Win9xKeepsWinIniWritesInItsCacheUntilFlushed) {
    Use(vsim::FreshMachine("98"));
    const std::string winIni = vsim::Current().system.windowsDir + "\\WIN.INI";
    ASSERT_TRUE(WriteProfileStringA("windows", "load", "vtool"));
    char value[64];
    EXPECT_EQ(5u, GetProfileStringA("windows", "load", "", value, sizeof value));
    EXPECT_STREQ("vtool", value);
    EXPECT_EQ(std::string::npos, fs->Read(winIni).find("load=vtool")) << "the file is written only at the flush";
    EXPECT_EQ(1u, fs->profileCache.size());

    EXPECT_FALSE(WriteProfileStringA(nullptr, nullptr, nullptr));
    EXPECT_NE(std::string::npos, fs->Read(winIni).find("load=vtool\r\n"));
    EXPECT_TRUE(fs->profileCache.empty());
}

TEST_F(SimFiles, NtWritesWinIniAtOnce) {
    ASSERT_TRUE(WriteProfileStringA("Mail", "MAPI", "0"));
    EXPECT_NE(std::string::npos, fs->Read("C:\\windows\\win.ini").find("MAPI=0\r\n"));
    EXPECT_TRUE(fs->profileCache.empty());
}

// --- WIN.INI sections in the registry on NT -------------------------------------------

const char kCurrentVersion[] = "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\";

// On NT the "windows", "Devices" and "PrinterPorts" sections are values of the user's
// keys of those names, reached with or without the file name "win.ini"; 9x and Win32s
// keep them in the file.
TEST_F(SimFiles, NtKeepsThePrinterSectionsOfWinIniInTheRegistry) {
    struct Case {
        const char* version;
        bool mapped;
    } const cases[] = {{"10", true}, {"XP", true}, {"NT4", true}, {"98", false}, {"Win32s", false}};
    struct Entry {
        const char *section, *key, *value, *subkey;
    } const entries[] = {
        {"windows", "device", "VLaser,winspool,Ne00:", "Windows"},
        {"Devices", "VLaser", "winspool,Ne00:", "Devices"},
        {"PrinterPorts", "VLaser", "winspool,Ne00:,15,45", "PrinterPorts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Use(vsim::FreshMachine(c.version));
        vsim::Machine& m = vsim::Current();
        const std::string winIni = m.system.windowsDir + "\\win.ini";
        for (const auto& e : entries) {
            SCOPED_TRACE(e.section);
            ASSERT_TRUE(WriteProfileStringA(e.section, e.key, e.value));
            WriteProfileStringA(nullptr, nullptr, nullptr);
            std::string keyPath = std::string(kCurrentVersion) + e.subkey;
            EXPECT_EQ(c.mapped, m.registry.HasValue(keyPath, e.key));
            EXPECT_EQ(c.mapped ? e.value : "", m.registry.GetString(keyPath, e.key));
            EXPECT_EQ(!c.mapped, fs->Read(winIni).find(std::string(e.key) + "=" + e.value) != std::string::npos);
            // Read back both ways.
            char value[64] = "";
            EXPECT_EQ(std::strlen(e.value), GetProfileStringA(e.section, e.key, "", value, sizeof value));
            EXPECT_STREQ(e.value, value);
            value[0] = 0;
            GetPrivateProfileStringA(e.section, e.key, "", value, sizeof value, "win.ini");
            EXPECT_STREQ(e.value, value);
        }
        // The other sections stay in the file.
        ASSERT_TRUE(WritePrivateProfileStringA("Vel", "k", "v", "WIN.INI"));
        WriteProfileStringA(nullptr, nullptr, nullptr);
        EXPECT_NE(std::string::npos, fs->Read(winIni).find("[Vel]\r\nk=v\r\n"));
    }
}

TEST_F(SimFiles, MappedSectionsListDeleteAndReadAsStored) {
    vsim::Machine& m = vsim::Current();
    const std::string devices = std::string(kCurrentVersion) + "Devices";
    m.registry.SetString(devices, "Office", " winspool,Ne01: ");
    m.registry.SetString(devices, "VLaser", "\"winspool,Ne00:\"");
    m.registry.SetDword(devices, "NotText", 7);
    char buffer[128];
    // Values come as stored: blanks and quotes stay; a value that is not text is no entry.
    GetProfileStringA("Devices", "Office", "", buffer, sizeof buffer);
    EXPECT_STREQ(" winspool,Ne01: ", buffer);
    GetProfileStringA("Devices", "VLaser", "", buffer, sizeof buffer);
    EXPECT_STREQ("\"winspool,Ne00:\"", buffer);
    GetProfileStringA("Devices", "NotText", "none", buffer, sizeof buffer);
    EXPECT_STREQ("none", buffer);
    const std::string z(1, '\0');
    DWORD n = GetProfileStringA("devices", nullptr, "", buffer, sizeof buffer);
    EXPECT_EQ("Office" + z + "VLaser" + z + z, std::string(buffer, n + 1));
    n = GetPrivateProfileSectionA("Devices", buffer, sizeof buffer, "win.ini");
    EXPECT_EQ("Office= winspool,Ne01: " + z + "VLaser=\"winspool,Ne00:\"" + z + z, std::string(buffer, n + 1));
    // The section names: the file's, then the mapped ones.
    n = GetProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer);
    std::vector<std::string> names;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) names.push_back(p);
    EXPECT_EQ((std::vector<std::string>{"fonts", "extensions", "mci extensions", "files", "Mail", "windows",
                                        "Devices", "PrinterPorts"}),
              names);

    ASSERT_TRUE(WriteProfileStringA("Devices", "Office", nullptr));
    EXPECT_FALSE(m.registry.HasValue(devices, "Office"));
    ASSERT_TRUE(WriteProfileStringA("Devices", nullptr, nullptr));
    EXPECT_TRUE(m.registry.ValueNames(devices).empty());
    EXPECT_TRUE(m.registry.Exists(devices));
    GetProfileStringA("Devices", nullptr, "empty", buffer, sizeof buffer);
    EXPECT_STREQ("empty", buffer);
}

TEST_F(SimFiles, ProfileFileNames) {
    fs->PutFile("C:\\windows\\vel.ini", "[A]\r\nwhere=windows\r\n");
    fs->PutFile("C:\\work\\sub\\vel.ini", "[A]\r\nwhere=sub\r\n");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    char value[32];
    GetPrivateProfileStringA("A", "where", "", value, sizeof value, "vel.ini");
    EXPECT_STREQ("windows", value);
    GetPrivateProfileStringA("A", "where", "", value, sizeof value, "sub\\vel.ini");
    EXPECT_STREQ("sub", value);
    // A file that another program holds reads as missing, and cannot be written.
    fs->SetInUse("C:\\windows\\vel.ini", "open");
    GetPrivateProfileStringA("A", "where", "none", value, sizeof value, "vel.ini");
    EXPECT_STREQ("none", value);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "where", "x", "vel.ini"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
}

// --- Delayed operations ------------------------------------------------------------

TEST_F(SimFiles, DelayedDeletionIsRecordedInOrder) {
    fs->PutFile("C:\\windows\\system32\\vlaser.dll", "MZ");
    ASSERT_TRUE(MoveFileExA("c:\\WINDOWS\\system32\\VLASER.DLL", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\windows\\temp\\a.tmp", "C:\\windows\\temp\\b.tmp", MOVEFILE_DELAY_UNTIL_REBOOT));
    const auto pending = vsim::PendingFileOperations(vsim::Current());
    ASSERT_EQ(2u, pending.size());
    // Windows writes the full path in the letter case the caller used.
    EXPECT_EQ((vsim::PendingFileOperation{"c:\\WINDOWS\\system32\\VLASER.DLL", ""}), pending[0]);
    EXPECT_EQ((vsim::PendingFileOperation{"C:\\windows\\temp\\a.tmp", "C:\\windows\\temp\\b.tmp"}), pending[1]);
    EXPECT_TRUE(fs->Exists("C:\\windows\\system32\\vlaser.dll")) << "nothing happens before the restart";
}

TEST_F(SimFiles, DelayedOperationsShowInTheRegistryDifference) {
    auto before = vsim::Machine::FromJson(vsim::Current().ToJson());
    ASSERT_TRUE(MoveFileExA("C:\\windows\\system32\\vlaser.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    const std::string values = "registry.HKEY_LOCAL_MACHINE.SYSTEM.CurrentControlSet.Control.Session Manager.@values";
    const std::string value = values + ".PendingFileRenameOperations";
    // The key has no values on a fresh machine.
    EXPECT_EQ(std::vector<std::string>{"+ " + values}, vsim::Diff(*before, vsim::Current()));
    auto once = vsim::Machine::FromJson(vsim::Current().ToJson());
    ASSERT_TRUE(MoveFileExA("C:\\windows\\system32\\vmon.exe", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ((std::vector<std::string>{"+ " + value + ".multi_sz[2] \"\\\\??\\\\C:\\\\windows\\\\system32\\\\vmon.exe\"",
                                        "+ " + value + ".multi_sz[3] \"\""}),
              vsim::Diff(*once, vsim::Current()));
    // A machine file of the older form, with the list in the file area, loads into the value.
    auto old = vsim::Machine::FromJson(nlohmann::json::parse(
        R"({"files": {"pendingOperations": [{"path": "C:\\a.dll", "newPath": ""}]}})"));
    EXPECT_EQ((std::vector<vsim::PendingFileOperation>{{"C:\\a.dll", ""}}), vsim::PendingFileOperations(*old));
    EXPECT_FALSE(old->files.Exists("C:\\windows\\system32\\pendingOperations"));
}

TEST_F(SimFiles, DelayedDeletionNeedsNtAndAdministratorRights) {
    Use(vsim::FreshMachine("98"));
    fs->PutFile("C:\\WINDOWS\\SYSTEM\\vlaser.dll", "MZ");
    EXPECT_FALSE(MoveFileExA("C:\\WINDOWS\\SYSTEM\\vlaser.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(ERROR_CALL_NOT_IMPLEMENTED, GetLastError());
    EXPECT_TRUE(vsim::PendingFileOperations(vsim::Current()).empty());

    Use(vsim::Machine::Fresh());
    vsim::Current().system.token = vsim::TokenPreset("user");
    fs->PutFile("C:\\windows\\system32\\vlaser.dll", "MZ");
    EXPECT_FALSE(MoveFileExA("C:\\windows\\system32\\vlaser.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(vsim::PendingFileOperations(vsim::Current()).empty());
}

// --- Paths and drives ---------------------------------------------------------------

TEST_F(SimFiles, StandardSearchOrderStartsWithTheProgramDirectory) {
    vsim::Machine& m = vsim::Current();
    const std::string programDir = vsim::FsProgramDirectory(m);
    fs->PutFile(programDir + "\\twice.dll", "program");
    fs->PutFile(m.system.systemDir + "\\twice.dll", "system");
    fs->PutFile("C:\\work\\here.dll", "current");
    fs->PutFile(m.system.windowsDir + "\\here.dll", "windows");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    char found[MAX_PATH];
    ASSERT_GT(SearchPathA(nullptr, "twice.dll", nullptr, sizeof found, found, nullptr), 0u);
    EXPECT_EQ(programDir + "\\twice.dll", found);
    ASSERT_GT(SearchPathA(nullptr, "here", ".dll", sizeof found, found, nullptr), 0u);
    EXPECT_EQ(m.system.windowsDir + "\\here.dll", found) << "the Windows directory comes before the current one";
    fs->Remove(m.system.windowsDir + "\\here.dll");
    ASSERT_GT(SearchPathA(nullptr, "here.dll", nullptr, sizeof found, found, nullptr), 0u);
    EXPECT_STREQ("C:\\work\\here.dll", found);
}

TEST_F(SimFiles, OtherDrivesExistOnlyWhenDescribed) {
    EXPECT_FALSE(CreateDirectoryA("D:\\Vel", nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    Use(vsim::Machine::FromJson({{"files", {{"D:\\", true}}}}));
    EXPECT_TRUE(CreateDirectoryA("d:\\Vel", nullptr));
    EXPECT_TRUE(fs->IsDir("D:\\vel"));
}

TEST_F(SimFiles, LongFullPathsAreRefused) {
    // Each name is short, but the full path passes MAX_PATH.
    std::string dir = "C:\\" + std::string(200, 'd');
    fs->MakeDir(dir);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    std::string name(80, 'f');
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_FALSE(CreateDirectoryA(std::string(50, 'e').c_str(), nullptr));
    EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError()) << "directories keep room for a file name";
}

// --- Builders and the machine file --------------------------------------------------

TEST_F(SimFiles, BuildersKeepTheCaseOfCreation) {
    fs->PutFile("c:\\Program Files\\Vel\\Tools\\readme.TXT", "hi", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(fs->IsDir("C:\\PROGRAM FILES\\vel"));
    EXPECT_EQ("C:\\Program Files\\Vel\\Tools\\readme.TXT", fs->FullPath("C:\\program files\\VEL\\tools\\README.txt"));
    EXPECT_EQ("hi", fs->Read("C:\\Program Files\\Vel\\Tools\\README.TXT"));
    EXPECT_EQ(uint32_t(FILE_ATTRIBUTE_READONLY), fs->Attributes("C:\\Program Files\\Vel\\Tools\\readme.txt"));
    EXPECT_EQ(vsim::kInvalidAttributes, fs->Attributes("C:\\Program Files\\Vel\\none"));
    fs->PutFile("C:\\Program Files\\Vel\\b.dll", "");
    fs->PutFile("C:\\Program Files\\Vel\\A.dll", "");
    EXPECT_EQ((std::vector<std::string>{"A.dll", "b.dll", "Tools"}), fs->List("C:\\Program Files\\Vel"));
}

// Names that begin with a sibling's name sort around that sibling's own entries
// ("a.txt" before "a\deep", "a]x" and "a_" after them): a folder lists its children,
// all of them and no deeper entry, in the order of their upper-case forms, and a
// short name finds its entry past a sibling's subtree.
TEST_F(SimFiles, ListingStepsOverSubtreesOfNamesThatBeginAlike) {
    const std::string dir = "C:\\t";
    for (const char* path : {"a\\deep\\x.dll", "a\\deep\\more\\y.dll", "a b\\z.dll", "A]x\\w.dll"})
        fs->PutFile(dir + "\\" + path, "");
    for (const char* name : {"a.txt", "a_", "ab", "Long name of a file.txt"}) fs->PutFile(dir + "\\" + name, "");
    EXPECT_EQ((std::vector<std::string>{"a", "a b", "a.txt", "ab", "A]x", "a_", "Long name of a file.txt"}),
              fs->List(dir));
    EXPECT_EQ((std::vector<std::string>{"deep"}), fs->List(dir + "\\A"));
    EXPECT_EQ("C:\\t\\Long name of a file.txt", fs->FullPath("c:\\T\\longna~1.txt"));
    EXPECT_EQ("C:\\t\\A]x\\w.dll", fs->FullPath("C:\\t\\a]X\\W.DLL"));
}
TEST_F(SimFiles, MachineFileRoundTrip) {
    fs->PutFile("C:\\Vel\\bin\\v.dll", std::string("MZ\x90\0\xff", 5), FILE_ATTRIBUTE_HIDDEN);
    fs->PutFile("C:\\Vel\\readme.txt", "text\r\n");
    fs->SetInUse("C:\\Vel\\bin\\v.dll", "image");
    fs->MakeDir("C:\\Vel\\empty");
    fs->SetAttributes("C:\\Vel\\empty", FILE_ATTRIBUTE_SYSTEM);
    vsim::AddPendingFileOperation(vsim::Current(), {"C:\\Vel\\bin\\v.dll", ""});
    fs->profileCache["C:\\windows\\win.ini"] = "[windows]\r\n";
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Vel"));

    nlohmann::json j = vsim::Current().ToJson();
    const nlohmann::json& files = j.at("files");
    EXPECT_EQ("text\r\n", files.at("C:\\Vel\\readme.txt"));
    EXPECT_TRUE(files.at("C:\\Vel\\bin\\v.dll").contains("base64"));
    EXPECT_EQ(true, files.at("C:\\Vel\\bin\\"));
    auto loaded = vsim::Machine::FromJson(nlohmann::json::parse(j.dump()));
    EXPECT_EQ(std::vector<std::string>{}, vsim::Diff(vsim::Current(), *loaded));
    EXPECT_EQ(std::string("MZ\x90\0\xff", 5), loaded->files.Read("C:\\Vel\\bin\\v.dll"));
    EXPECT_EQ("image", loaded->files.Find("C:\\Vel\\bin\\v.dll")->inUse);
    EXPECT_EQ("C:\\Vel", loaded->files.currentDirectory);

    // Differences name the paths.
    loaded->files.Remove("C:\\Vel\\readme.txt");
    loaded->files.PutFile("C:\\Vel\\new.txt", "n");
    EXPECT_EQ((std::vector<std::string>{"- files.C:\\Vel\\readme.txt", "+ files.C:\\Vel\\new.txt"}),
              vsim::Diff(vsim::Current(), *loaded));
}

TEST_F(SimFiles, PartialDescriptionChangesOnlyWhatItNames) {
    auto m = vsim::Machine::FromJson(
        {{"files", {{"C:\\windows\\system.ini", nullptr}, {"C:\\windows\\system32\\vlaser.dll", "MZ"}}}});
    auto fresh = vsim::Machine::Fresh();
    EXPECT_EQ((std::vector<std::string>{"- files.C:\\windows\\system.ini", "+ files.C:\\windows\\system32\\vlaser.dll"}),
              vsim::Diff(*fresh, *m));
}

TEST_F(SimFiles, FreshMachinesFollowTheirWindowsVersion) {
    for (const char* version : {"98", "XP", "10"}) {
        SCOPED_TRACE(version);
        auto m = vsim::FreshMachine(version);
        const vsim::SystemState& s = m->system;
        EXPECT_TRUE(m->files.IsDir(s.systemDir));
        EXPECT_TRUE(m->files.IsDir(s.tempDir));
        EXPECT_TRUE(m->files.Exists(s.windowsDir + "\\win.ini"));
        EXPECT_EQ(s.systemDir, m->files.currentDirectory);
        for (const auto& [csidl, folder] : s.shellFolders)
            if (!folder.empty()) {
                EXPECT_TRUE(m->files.IsDir(folder)) << folder;
            }
    }
    auto m = vsim::Machine::Fresh();
    EXPECT_TRUE(m->files.IsDir(m->system.systemDir + "\\spool\\drivers\\x64\\3"));
}

TEST_F(SimFiles, TextStreamEndsAtControlZ) {
    fs->PutFile("C:\\old.ini", "a\r\nb\x1a" "c\r\n");
    FILE* f = fopen("C:\\old.ini", "r");
    ASSERT_NE(nullptr, f);
    char text[16] = {};
    size_t n = fread(text, 1, sizeof text, f);
    fclose(f);
    EXPECT_EQ("a\nb", std::string(text, n));
}

}  // namespace
