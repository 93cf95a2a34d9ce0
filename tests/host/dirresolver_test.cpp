// Directory resolver on the simulated machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dirresolver.h"
#include "platform/sim/machine.h"

namespace {

class FileSpecTest : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Install(vsim::Machine::Fresh());
        // Sets the program's path, from which the expected C:\Tools results follow; the next line
        // puts a file there, so the path leads to something that exists.
        m().system.modulePath = "C:\\Tools\\VUINST0N.exe";
        m().files.PutFile("C:\\Tools\\VUINST0N.exe", "MZ");
    }
    static vsim::Machine& m() { return vsim::Current(); }
    // Uses a new record for each call, so nothing is left from an earlier code. The result of
    // Resolve is ignored: a directory that cannot be found shows as an empty string. A file name,
    // if there is one, is left out.
    static std::string Dir(int code) {
        CFileSpec resolved;
        resolved.Resolve(code);
        return std::string(resolved.szDrive) + resolved.szDir;
    }
};

}  // namespace

TEST_F(FileSpecTest, CodesOutsideTheTableGiveAnEmptyRecord) {
    for (int code : {0, 36, 1000, -1}) {
        CFileSpec resolved;
        // The old text shows that Resolve clears the record. It returns true even for these codes,
        // so a caller has to look at the strings to learn whether there is a directory.
        std::strcpy(resolved.szDir, "\\stale\\");
        EXPECT_TRUE(resolved.Resolve(code));
        EXPECT_STREQ(resolved.szDrive, "");
        EXPECT_STREQ(resolved.szDir, "");
        EXPECT_STREQ(resolved.szFName, "");
        EXPECT_STREQ(resolved.szExt, "");
        EXPECT_STREQ(resolved.szFullPath, "");
    }
}

TEST_F(FileSpecTest, ProgramFileAndProgramDirectory) {
    CFileSpec file;
    file.Resolve(DIR_MODULE_FILE);
    EXPECT_STREQ(file.szDrive, "C:");
    EXPECT_STREQ(file.szDir, "\\Tools\\");
    EXPECT_STREQ(file.szFName, "VUINST0N");
    EXPECT_STREQ(file.szExt, ".exe");
    // Resolve fills in the parts and leaves the joined path empty; callers have to build it from
    // them.
    EXPECT_STREQ(file.szFullPath, "");

    CFileSpec dir;
    dir.Resolve(DIR_MODULE);
    EXPECT_STREQ(dir.szDrive, "C:");
    EXPECT_STREQ(dir.szDir, "\\Tools\\");
    EXPECT_STREQ(dir.szFName, "");
    EXPECT_STREQ(dir.szExt, "");
    EXPECT_STREQ(dir.MakeDirPath(), "C:\\Tools\\");
}

TEST_F(FileSpecTest, WindowsSystemAndInfDirectoriesEndInABackslash) {
    EXPECT_EQ(Dir(DIR_WINDOWS), "C:\\windows\\");
    EXPECT_EQ(Dir(DIR_WINDOWS_INF), "C:\\windows\\INF\\");
    EXPECT_EQ(Dir(DIR_SYSTEM), "C:\\windows\\system32\\");
    std::string temp = Dir(DIR_TEMP);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    // Two codes lead to the same directory, so the results must agree.
    EXPECT_EQ(Dir(DIR_PRINT_PROCESSORS), Dir(DIR_PRINT_PROCESSORS_2));
}

TEST_F(FileSpecTest, DriverDirectoryWithSubdirectory) {
    CFileSpec resolved;
    resolved.Resolve(DIR_PRINTER_DRIVERS);
    // The subdirectory is added to szDir, and with no file name in the record the full path is
    // just that directory, ending in a backslash.
    EXPECT_STREQ(resolved.MakeFullPath("3"), "C:\\windows\\system32\\spool\\drivers\\x64\\3\\");
}

TEST_F(FileSpecTest, StoppedSpoolerLeavesTheDriverDirectoryEmpty) {
    // The driver directory is obtained through the spooler, so the lookup depends on that service
    // running.
    m().services.SetState("Spooler", SERVICE_STOPPED);
    CFileSpec resolved;
    resolved.Resolve(DIR_PRINTER_DRIVERS);
    EXPECT_STREQ(resolved.szDir, "");
    // An empty record never turns into the root directory.
    EXPECT_STREQ(resolved.MakeDirPath(), "");
}

TEST_F(FileSpecTest, MakeFullPathAddsOneBackslashEitherWay) {
    for (const char* dir : {"\\a\\", "\\a"}) {
        CFileSpec resolved;
        std::strcpy(resolved.szDir, dir);
        EXPECT_STREQ(resolved.MakeFullPath("name"), "\\a\\name\\") << dir;
        // The call changes the record: the subdirectory stays in szDir, so a second call with the
        // same argument would add it again.
        EXPECT_STREQ(resolved.szDir, "\\a\\name\\");
    }
}

// The directory has 252 characters. With the drive (2), the name (16) and the extension (4) the
// path has 274, more than MAX_PATH, which is 260. A cut path could name a different file, so the
// result is empty.
TEST_F(FileSpecTest, OverLongPathsGiveAnEmptyFullPathNotACutOne) {
    CFileSpec resolved;
    std::string dir = "\\" + std::string(250, 'd') + "\\";
    std::strcpy(resolved.szDrive, "C:");
    std::strcpy(resolved.szDir, dir.c_str());
    std::strcpy(resolved.szFName, "a-long-file-name");
    std::strcpy(resolved.szExt, ".txt");
    EXPECT_STREQ(resolved.MakeFullPath(), "");
    EXPECT_FALSE(resolved.FileExists());
    EXPECT_STREQ(resolved.MakeFullPath(std::string(20, 's').c_str()), "");
    // Adding 20 characters and a backslash would make the directory 273 long. The failed call must
    // leave szDir as it was, so that the record can still be used.
    EXPECT_STREQ(resolved.szDir, dir.c_str());
}

TEST_F(FileSpecTest, FileExistsForFilesNotDirectories) {
    m().files.PutFile("C:\\data\\one.txt", "1");
    CFileSpec resolved;
    resolved.SetPath("C:\\data\\one.txt");
    EXPECT_TRUE(resolved.FileExists());
    EXPECT_STREQ(resolved.szFullPath, "C:\\data\\one.txt");
    resolved.SetPath("C:\\data\\two.txt");
    EXPECT_FALSE(resolved.FileExists());
    // C:\data exists as the directory of one.txt, so the name is found but must not count as a
    // file.
    resolved.SetPath("C:\\data");
    EXPECT_FALSE(resolved.FileExists());
}

TEST_F(FileSpecTest, SearchFileFindsBesideTheProgramOrLeavesTheRecord) {
    m().files.PutFile("C:\\Tools\\helper.ini", "");
    CFileSpec resolved;
    // A bare file name has no drive or directory; a successful search fills these in along with
    // the full path.
    resolved.SetPath("helper.ini");
    ASSERT_TRUE(resolved.SearchFile());
    EXPECT_STREQ(resolved.szDrive, "C:");
    EXPECT_STREQ(resolved.szDir, "\\Tools\\");
    EXPECT_STREQ(resolved.szFullPath, "C:\\Tools\\helper.ini");

    CFileSpec missing;
    missing.SetPath("X:\\dir\\nowhere.ini");
    // Set after SetPath as a marker: it shows that a failed search writes to none of the fields,
    // not even the joined path.
    std::strcpy(missing.szFullPath, "kept");
    EXPECT_FALSE(missing.SearchFile());
    EXPECT_STREQ(missing.szDrive, "X:");
    EXPECT_STREQ(missing.szDir, "\\dir\\");
    EXPECT_STREQ(missing.szFName, "nowhere");
    EXPECT_STREQ(missing.szExt, ".ini");
    EXPECT_STREQ(missing.szFullPath, "kept");
}

TEST_F(FileSpecTest, ColourDirectoryFallsBackAndIsCreatedWithoutMovingTheCurrentDirectory) {
    // Without mscms the directory cannot be asked for, and the resolver falls back to Color below
    // the system directory.
    m().system.mscmsAvailable = false;
    // Storing a file makes C:\work exist, so that it can become the current directory.
    m().files.PutFile("C:\\work\\keep.txt", "");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    EXPECT_EQ(Dir(DIR_COLOR), "C:\\windows\\system32\\Color\\");
    // Resolving this code has a side effect: the fallback directory is created when it is missing.
    EXPECT_TRUE(m().files.IsDir("C:\\windows\\system32\\Color"));
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // The current directory belongs to the whole process, so a change left behind would alter what
    // relative paths mean elsewhere.
    EXPECT_STREQ(current, "C:\\work");
}

TEST_F(FileSpecTest, ColourDirectoryFromMscms) {
    EXPECT_EQ(Dir(DIR_COLOR), "C:\\windows\\system32\\spool\\drivers\\color\\");
}

TEST_F(FileSpecTest, ShellFoldersResolveAndPrintersHasNoPath) {
    std::string programs = Dir(DIR_PROGRAMS);
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.back(), '\\');
    // Printers is a virtual shell folder without a place in the file system, so there is no path
    // to give.
    EXPECT_EQ(Dir(DIR_PRINTERS), "");
}

TEST_F(FileSpecTest, EveryShellFolderCodeAsksForItsOwnFolder) {
    struct Row {
        int code;
        int csidl;
    } rows[] = {
        {DIR_DESKTOP, CSIDL_DESKTOP},
        {DIR_FAVORITES, CSIDL_FAVORITES},
        {DIR_APPDATA, CSIDL_APPDATA},
        {DIR_INTERNET_CACHE, CSIDL_INTERNET_CACHE},
        {DIR_COOKIES, CSIDL_COOKIES},
        {DIR_FONTS, CSIDL_FONTS},
        {DIR_HISTORY, CSIDL_HISTORY},
        {DIR_NETHOOD, CSIDL_NETHOOD},
        {DIR_PERSONAL, CSIDL_PERSONAL},
        {DIR_PRINTHOOD, CSIDL_PRINTHOOD},
        {DIR_PROGRAMS, CSIDL_PROGRAMS},
        {DIR_RECENT, CSIDL_RECENT},
        {DIR_SENDTO, CSIDL_SENDTO},
        {DIR_STARTMENU, CSIDL_STARTMENU},
        {DIR_STARTUP, CSIDL_STARTUP},
        {DIR_ALTSTARTUP, CSIDL_ALTSTARTUP},
        {DIR_COMMON_STARTUP, CSIDL_COMMON_STARTUP},
        {DIR_COMMON_ALTSTARTUP, CSIDL_COMMON_ALTSTARTUP},
        {DIR_TEMPLATES, CSIDL_TEMPLATES},
        {DIR_PROGRAM_FILES, CSIDL_PROGRAM_FILES},
        {DIR_PRINTERS, CSIDL_PRINTERS},
        {DIR_COMMON_PROGRAMS, CSIDL_COMMON_PROGRAMS},
    };
    // Every folder of the machine at a path of its own number, so that a code that
    // asks for another folder gets another path.
    auto& folders = m().system.shellFolders;
    folders.clear();
    // Covers the folder numbers used in the rows. CSIDL_DESKTOP is 0 and must give C:\Folders\0\.
    // Printers gets a path here as well, which shows that its empty result in the test above comes
    // from the machine's folder list and not from an exception in the resolver.
    for (int csidl = 0; csidl < 0x40; ++csidl) folders[csidl] = "C:\\Folders\\" + std::to_string(csidl);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Dir(r.code), "C:\\Folders\\" + std::to_string(r.csidl) + "\\");
    }
}

TEST_F(FileSpecTest, Win32sHasNoShellFolders) {
    vsim::SelectVersion(m().system, "Win32s");
    EXPECT_EQ(Dir(DIR_DESKTOP), "");
    char buffer[MAX_PATH] = "untouched";
    EXPECT_FALSE(CFileSpec::GetSpecialFolder(CSIDL_DESKTOP, buffer, MAX_PATH));
    // On failure the caller's buffer is not written, so its old content must not be taken for a
    // result.
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(FileSpecTest, TempFileIsCreatedWithThePrefix) {
    CFileSpec resolved;
    resolved.Resolve(DIR_TEMP_FILE);
    // Just the prefix is compared, because the rest of a temporary name is chosen when the file is
    // made.
    EXPECT_EQ(std::string(resolved.szFName).substr(0, 2), "~~");
    // The file is there without further steps: resolving this code creates it on disk.
    EXPECT_TRUE(resolved.FileExists());
}

TEST_F(FileSpecTest, AppendBackslashOnlyWhenMissing) {
    char a[16] = "C:\\x";
    char b[16] = "C:\\x\\";
    char empty[16] = "";
    // The text is changed in place, so the buffer needs room for one more character and the
    // terminator.
    EXPECT_STREQ(CFileSpec::AppendBackslash(a), "C:\\x\\");
    EXPECT_STREQ(CFileSpec::AppendBackslash(b), "C:\\x\\");
    // No text is no directory, not the root.
    EXPECT_STREQ(CFileSpec::AppendBackslash(empty), "");
}

// The subdirectory is added just where szDir already holds something. With a drive alone, "C:"
// stays "C:" and does not become "C:3\", a path relative to that drive's current directory.
TEST_F(FileSpecTest, EmptyRecordStaysEmptyWithASubdirectory) {
    struct Case {
        const char* what;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* full;  // MakeFullPath("3")
        const char* dirAfter;
    } cases[] = {
        {"empty record", "", "", "", "", ""},
        {"drive only", "C:", "", "", "C:", ""},
        {"file name only", "", "", "setup", "setup", ""},
        {"a directory", "C:", "\\d\\", "", "C:\\d\\3\\", "\\d\\3\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFileSpec record;
        std::strcpy(record.szDrive, c.drive);
        std::strcpy(record.szDir, c.dir);
        std::strcpy(record.szFName, c.fname);
        EXPECT_STREQ(record.MakeFullPath("3"), c.full);
        EXPECT_STREQ(record.szDir, c.dirAfter);
    }
    // The driver directory of a stopped spooler is such a record.
    m().services.SetState("Spooler", SERVICE_STOPPED);
    CFileSpec drivers;
    drivers.Resolve(DIR_PRINTER_DRIVERS);
    // Without this rule the result would be "3\", a relative path, and later work on driver files
    // would go to a folder below the current directory.
    EXPECT_STREQ(drivers.MakeFullPath("3"), "");
}
