// Path texts as the program relies on them: the runtime's splitting and joining,
// full paths against the current directory, the size protocol of the path
// functions, searching with an explicit path, and temporary file names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/conformance.h"

namespace {

class PathsTest : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        GetCurrentDirectoryA(sizeof saved_, saved_);
    }
    void TearDown() override {
        SetCurrentDirectoryA(saved_);
        Conformance::TearDown();
    }
    std::string In(const std::string& name) { return Scratch() + "\\" + name; }
    static void Touch(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
        CloseHandle(h);
    }

private:
    char saved_[MAX_PATH] = {};
};

// --- _splitpath and _makepath -------------------------------------------------

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

TEST_F(PathsTest, SplitPathCases) {
    const SplitCase cases[] = {
        {"C:\\Tools\\VUINST0N.exe", "C:", "\\Tools\\", "VUINST0N", ".exe"},
        {"C:\\WINDOWS\\system32\\", "C:", "\\WINDOWS\\system32\\", "", ""},
        {"C:\\WINDOWS", "C:", "\\", "WINDOWS", ""},
        {"file.tar.gz", "", "", "file.tar", ".gz"},
        {"\\dir.d\\name", "", "\\dir.d\\", "name", ""},
        {"c:/a/b.c", "c:", "/a/", "b", ".c"},
        {"C:name", "C:", "", "name", ""},
        {".profile", "", "", "", ".profile"},
        {"a\\b.", "", "a\\", "b", "."},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        std::memset(drive, 'x', sizeof drive);
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(c.drive, drive);
        EXPECT_STREQ(c.dir, dir);
        EXPECT_STREQ(c.fname, fname);
        EXPECT_STREQ(c.ext, ext);
    }
    // Parts the caller does not want are passed as null.
    char fname[_MAX_FNAME];
    _splitpath("C:\\a\\b.txt", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ("b", fname);
}

TEST_F(PathsTest, MakePathCases) {
    struct {
        const char *drive, *dir, *fname, *ext, *expected;
    } cases[] = {
        {"C:", "\\Tools\\", "VUINST0N", ".exe", "C:\\Tools\\VUINST0N.exe"},
        {"C", "\\a", "b", "txt", "C:\\a\\b.txt"},
        {"C:", "\\WINDOWS\\", nullptr, nullptr, "C:\\WINDOWS\\"},
        {"", "\\a\\", "", "", "\\a\\"},
        {nullptr, "a/", "b", nullptr, "a/b"},
        {"C:", nullptr, nullptr, nullptr, "C:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        char path[_MAX_PATH];
        _makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(c.expected, path);
    }
}

// --- Current directory and full paths ---------------------------------------------

TEST_F(PathsTest, CurrentDirectorySizeProtocol) {
    ASSERT_TRUE(SetCurrentDirectoryA(Scratch().c_str()));
    const DWORD len = DWORD(Scratch().size());
    EXPECT_EQ(len + 1, GetCurrentDirectoryA(0, nullptr));
    char small[4] = "abc";
    EXPECT_EQ(len + 1, GetCurrentDirectoryA(sizeof small, small));
    char buffer[MAX_PATH];
    EXPECT_EQ(len + 1, GetCurrentDirectoryA(len, buffer));
    EXPECT_EQ(len, GetCurrentDirectoryA(len + 1, buffer));
    EXPECT_STREQ(Scratch().c_str(), buffer);

    Touch(In("f.txt"));
    EXPECT_FALSE(SetCurrentDirectoryA(In("f.txt").c_str()));
    EXPECT_EQ(ERROR_DIRECTORY, GetLastError());
    EXPECT_FALSE(SetCurrentDirectoryA(In("missing").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // A relative directory is taken against the current one.
    ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA("sub"));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(In("sub"), buffer);
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(Scratch(), buffer);
}

TEST_F(PathsTest, FullPathNames) {
    ASSERT_TRUE(SetCurrentDirectoryA(Scratch().c_str()));
    const std::string drive = Scratch().substr(0, 2);
    struct {
        std::string name, expected, filePart;
    } cases[] = {
        {"a.txt", In("a.txt"), "a.txt"},
        {"sub\\..\\b.txt", In("b.txt"), "b.txt"},
        {".\\c", In("c"), "c"},
        {"d\\", In("d\\"), ""},
        {drive + "\\x\\y\\..\\z", drive + "\\x\\z", "z"},
        {drive + "\\x\\.\\y", drive + "\\x\\y", "y"},
        {drive + "/x/y", drive + "\\x\\y", "y"},
        {drive + "\\x\\\\y", drive + "\\x\\y", "y"},
        {"\\top", drive + "\\top", "top"},
        {drive + "\\..", drive + "\\", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH];
        char* filePart = reinterpret_cast<char*>(1);
        DWORD n = GetFullPathNameA(c.name.c_str(), sizeof buffer, buffer, &filePart);
        EXPECT_EQ(c.expected.size(), n);
        EXPECT_EQ(c.expected, buffer);
        if (c.filePart.empty())
            EXPECT_EQ(nullptr, filePart);
        else
            EXPECT_EQ(c.filePart, filePart ? filePart : "<null>");
    }
    // Too small a buffer: the size needed with the zero, and the buffer stays.
    char small[5] = "keep";
    EXPECT_EQ(In("a.txt").size() + 1, GetFullPathNameA("a.txt", sizeof small, small, nullptr));
    EXPECT_STREQ("keep", small);
}

// --- Searching for a file -------------------------------------------------------

TEST_F(PathsTest, SearchPathWithExplicitPath) {
    Touch(In("vlaser.dll"));
    char buffer[MAX_PATH];
    char* filePart = nullptr;
    DWORD n = SearchPathA(Scratch().c_str(), "vlaser", ".dll", sizeof buffer, buffer, &filePart);
    EXPECT_EQ(In("vlaser.dll").size(), n);
    EXPECT_STREQ(In("vlaser.dll").c_str(), buffer);
    EXPECT_STREQ("vlaser.dll", filePart);
    // The extension is not added to a name that has one.
    EXPECT_EQ(In("vlaser.dll").size(), SearchPathA(Scratch().c_str(), "vlaser.dll", ".exe", sizeof buffer, buffer,
                                                   nullptr));
    EXPECT_EQ(0u, SearchPathA(Scratch().c_str(), "vlaser.drv", ".dll", sizeof buffer, buffer, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // Only the given path is searched: the system's own files are not found there.
    EXPECT_EQ(0u, SearchPathA(Scratch().c_str(), "kernel32.dll", nullptr, sizeof buffer, buffer, nullptr));
    EXPECT_GT(SearchPathA(nullptr, "kernel32.dll", nullptr, sizeof buffer, buffer, nullptr), 0u);
    char small[4];
    EXPECT_EQ(In("vlaser.dll").size() + 1, SearchPathA(Scratch().c_str(), "vlaser.dll", nullptr, sizeof small,
                                                       small, nullptr));
}

// --- Temporary file names ---------------------------------------------------------

TEST_F(PathsTest, TempFileNames) {
    char name[MAX_PATH];
    EXPECT_EQ(0xBEEFu, GetTempFileNameA(Scratch().c_str(), "abcd", 0xBEEF, name));
    // Windows writes the number in upper-case hexadecimal; Wine in lower case.
    EXPECT_EQ(In(RunningUnderWine() ? "abcbeef.tmp" : "abcBEEF.tmp"), name);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name)) << "a given number creates no file";

    UINT first = GetTempFileNameA((Scratch() + "\\").c_str(), "~~", 0, name);
    ASSERT_NE(0u, first);
    std::string firstName = name;
    EXPECT_EQ(0u, firstName.rfind(In("~~"), 0)) << firstName;
    EXPECT_EQ(".tmp", firstName.substr(firstName.size() - 4));
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << "number 0 creates the file";
    EXPECT_EQ(0u, GetFileSize(h, nullptr));
    CloseHandle(h);
    UINT second = GetTempFileNameA(Scratch().c_str(), "~~", 0, name);
    EXPECT_NE(0u, second);
    EXPECT_NE(firstName, name);
}

}  // namespace
