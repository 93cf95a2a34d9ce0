// File operations as the program relies on them: opening with each disposition,
// whole-file rewriting, deletion and directory codes, searches with patterns,
// sharing, moving and copying, and the runtime's text streams. Every test works in
// its own scratch directory.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

class FilesTest : public Conformance {
protected:
    std::string In(const std::string& name) { return Scratch() + "\\" + name; }

    static void Write(const std::string& path, const std::string& content) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << " error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr));
        EXPECT_EQ(content.size(), written);
        EXPECT_TRUE(CloseHandle(h));
    }
    static std::string Read(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<missing>";
        std::string out(GetFileSize(h, nullptr), '\0');
        DWORD got = 0;
        if (!out.empty()) {
            EXPECT_TRUE(ReadFile(h, &out[0], DWORD(out.size()), &got, nullptr));
        }
        out.resize(got);
        CloseHandle(h);
        return out;
    }
    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // The names a search returns, in its order.
    static std::vector<std::string> Find(const std::string& pattern, DWORD* error = nullptr) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) {
            if (error) *error = GetLastError();
            return names;
        }
        do names.push_back(fd.cFileName);
        while (FindNextFileA(h, &fd));
        if (error) *error = GetLastError();
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

// --- Opening ---------------------------------------------------------------

struct DispositionCase {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;          // last error after the call
    const char* content;  // content afterwards ("<missing>" when there is no file)
};

TEST_F(FilesTest, CreateFileDispositions) {
    const DispositionCase cases[] = {
        {"CREATE_NEW on a file", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"CREATE_NEW on nothing", CREATE_NEW, false, true, 0, ""},
        {"CREATE_ALWAYS on a file", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"CREATE_ALWAYS on nothing", CREATE_ALWAYS, false, true, 0, ""},
        {"OPEN_EXISTING on a file", OPEN_EXISTING, true, true, 0, "old"},
        {"OPEN_EXISTING on nothing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
        {"OPEN_ALWAYS on a file", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"OPEN_ALWAYS on nothing", OPEN_ALWAYS, false, true, 0, ""},
        {"TRUNCATE_EXISTING on a file", TRUNCATE_EXISTING, true, true, 0, ""},
        {"TRUNCATE_EXISTING on nothing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = In("disp.txt");
        DeleteFileA(path.c_str());
        if (c.exists) Write(path, "old");
        SetLastError(0xDEAD);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD error = GetLastError();
        EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
        EXPECT_EQ(c.error, error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(c.content, Read(path));
    }
}

TEST_F(FilesTest, OpeningWithoutAccessTestsExistenceOfFilesOnly) {
    Write(In("here.txt"), "x");
    CreateDirectoryA(In("dir").c_str(), nullptr);
    HANDLE h = CreateFileA(In("here.txt").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(CloseHandle(h));

    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(In("gone.txt").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(In("no\\gone.txt").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    // A directory opens only with backup semantics.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(In("dir").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    h = CreateFileA(In("dir").c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, ClosingAClosedHandleFails) {
    HANDLE h = CreateFileA(In("a.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST_F(FilesTest, OverLongNamesAreRefused) {
    std::string longName = In(std::string(300, 'a') + ".txt");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(longName.c_str()));
    // Windows 10 turns the ANSI name into a long Unicode one and then refuses the path.
    DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_PATH_NOT_FOUND) << error;
    if (RunningOnHost()) {
        EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, error);
    }
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA(longName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

// --- Rewriting a whole file ---------------------------------------------------

TEST_F(FilesTest, RewriteFromStartAndCut) {
    const std::string path = In("edit.ini");
    Write(path, "[devices]\r\n;VLaser=x\r\nVLaser=winspool,LPT1:\r\n");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD high = 1;
    EXPECT_EQ(45u, GetFileSize(h, &high));
    EXPECT_EQ(0u, high);
    char buffer[64];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(45u, got);
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(0u, got);

    EXPECT_EQ(0u, SetFilePointer(h, 0, nullptr, FILE_BEGIN));
    const char text[] = "[devices]\r\n;VLaser=x\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text, sizeof text - 1, &written, nullptr));
    EXPECT_EQ(sizeof text - 1, written);
    EXPECT_EQ(written, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(written, GetFileSize(h, nullptr));
    EXPECT_EQ(written, SetFilePointer(h, 0, nullptr, FILE_END));
    EXPECT_EQ(written - 2, SetFilePointer(h, -2, nullptr, FILE_END));

    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -100, nullptr, FILE_CURRENT));
    EXPECT_EQ(ERROR_NEGATIVE_SEEK, GetLastError());
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(text, Read(path));
}

TEST_F(FilesTest, WritingPastTheEndFillsWithZeros) {
    const std::string path = In("gap.bin");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(3u, SetFilePointer(h, 3, nullptr, FILE_BEGIN));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "Z", 1, &written, nullptr));
    // A handle without read access cannot read.
    char c;
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(h, &c, 1, &got, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(std::string("\0\0\0Z", 4), Read(path));
}

// --- Deleting -------------------------------------------------------------------

TEST_F(FilesTest, DeleteFileCodes) {
    Write(In("plain.txt"), "x");
    Write(In("ro.txt"), "x");
    ASSERT_TRUE(SetFileAttributesA(In("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryA(In("dir").c_str(), nullptr));
    struct {
        std::string path;
        bool deleted;
        DWORD error;
    } cases[] = {
        {In("plain.txt"), true, 0},
        {In("missing.txt"), false, ERROR_FILE_NOT_FOUND},
        {In("nodir\\missing.txt"), false, ERROR_PATH_NOT_FOUND},
        {In("ro.txt"), false, ERROR_ACCESS_DENIED},
        {In("dir"), false, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(c.deleted, DeleteFileA(c.path.c_str()) != FALSE);
        if (!c.deleted) {
            EXPECT_EQ(c.error, GetLastError());
        }
    }
    EXPECT_FALSE(Exists(In("plain.txt")));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    // The read-only file stays until its attribute is cleared.
    DWORD attributes = GetFileAttributesA(In("ro.txt").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesA(In("ro.txt").c_str(), attributes & ~FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(DeleteFileA(In("ro.txt").c_str()));
}

TEST_F(FilesTest, AttributesOfFilesAndDirectories) {
    Write(In("a.txt"), "x");
    ASSERT_TRUE(CreateDirectoryA(In("d").c_str(), nullptr));
    EXPECT_TRUE(GetFileAttributesA(In("d").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributesA(In("d\\").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(GetFileAttributesA(In("a.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // Windows sets exactly the attributes given; Wine keeps ARCHIVE on every file.
    const DWORD archive = RunningUnderWine() ? FILE_ATTRIBUTE_ARCHIVE : 0;
    ASSERT_TRUE(SetFileAttributesA(In("a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | archive), GetFileAttributesA(In("a.txt").c_str()));
    ASSERT_TRUE(SetFileAttributesA(In("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(RunningUnderWine() ? DWORD(FILE_ATTRIBUTE_ARCHIVE) : DWORD(FILE_ATTRIBUTE_NORMAL),
              GetFileAttributesA(In("a.txt").c_str()));
    // Names compare ignoring case and may use forward slashes.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Scratch() + "/A.TXT").c_str()));
    EXPECT_FALSE(SetFileAttributesA(In("none.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(FilesTest, DirectoryCreationAndRemovalRules) {
    const std::string d = In("d");
    ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(d.c_str(), nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_FALSE(CreateDirectoryA(In("x\\y").c_str(), nullptr));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    Write(d + "\\f.txt", "x");
    EXPECT_FALSE(CreateDirectoryA((d + "\\f.txt").c_str(), nullptr));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());

    struct {
        std::string path;
        DWORD error;
    } refused[] = {
        {d, ERROR_DIR_NOT_EMPTY},
        {d + "\\f.txt", ERROR_DIRECTORY},
        {In("missing"), ERROR_FILE_NOT_FOUND},
        {In("missing\\sub"), ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(RemoveDirectoryA(c.path.c_str()));
        EXPECT_EQ(c.error, GetLastError());
    }
    ASSERT_TRUE(DeleteFileA((d + "\\f.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((d + "\\").c_str()));
    EXPECT_FALSE(Exists(d));
}

// --- Searching ------------------------------------------------------------------

TEST_F(FilesTest, FindPatterns) {
    for (const char* name : {"oem1.inf", "oem12.inf", "OEM3.INF", "oem4.pnf", "other.inf", "noext"})
        Write(In(name), "x");
    ASSERT_TRUE(CreateDirectoryA(In("sub").c_str(), nullptr));

    auto sorted = [](std::vector<std::string> v) {
        for (auto& s : v)
            for (auto& c : s) c = char(std::tolower((unsigned char)c));
        std::sort(v.begin(), v.end());
        return v;
    };
    DWORD error = 0;
    EXPECT_EQ(sorted({"oem1.inf", "oem12.inf", "oem3.inf"}), sorted(Find(In("oem*.inf"), &error)));
    EXPECT_EQ(ERROR_NO_MORE_FILES, error);
    const std::vector<std::string> all = sorted({".", "..", "oem1.inf", "oem12.inf", "OEM3.INF", "oem4.pnf",
                                                 "other.inf", "noext", "sub"});
    EXPECT_EQ(all, sorted(Find(In("*.*"))));
    EXPECT_EQ(all, sorted(Find(In("*"))));
    EXPECT_EQ(sorted({"oem1.inf", "OEM3.INF"}), sorted(Find(In("oem?.inf"))));
    EXPECT_EQ(std::vector<std::string>{"noext"}, Find(In("NOEXT")));

    Find(In("nothing*.xyz"), &error);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error);
    Find(In("missing\\*.*"), &error);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, error);
}

TEST_F(FilesTest, FindReportsAttributesAndSizes) {
    Write(In("five.txt"), "12345");
    ASSERT_TRUE(CreateDirectoryA(In("sub").c_str(), nullptr));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(In("*").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::set<std::string> seen;
    do {
        std::string name = fd.cFileName;
        seen.insert(name);
        bool dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        EXPECT_EQ(name != "five.txt", dir) << name;
        if (name == "five.txt") {
            EXPECT_EQ(5u, fd.nFileSizeLow);
        }
    } while (FindNextFileA(h, &fd));
    EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ((std::set<std::string>{".", "..", "five.txt", "sub"}), seen);
}

// --- Sharing ----------------------------------------------------------------------

TEST_F(FilesTest, OpenFilesFollowShareModes) {
    const std::string path = In("shared.txt");
    Write(path, "x");
    HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, exclusive);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    // Asking only for the attributes is no conflict.
    HANDLE query = CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, query);
    if (query != INVALID_HANDLE_VALUE) CloseHandle(query);
    EXPECT_TRUE(CloseHandle(exclusive));

    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    HANDLE second = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, second);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// --- Moving and copying -------------------------------------------------------------

TEST_F(FilesTest, MoveAndCopy) {
    Write(In("a.txt"), "A");
    Write(In("b.txt"), "B");
    EXPECT_FALSE(MoveFileA(In("a.txt").c_str(), In("b.txt").c_str()));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_TRUE(MoveFileExA(In("a.txt").c_str(), In("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(Exists(In("a.txt")));
    EXPECT_EQ("A", Read(In("b.txt")));
    EXPECT_FALSE(MoveFileA(In("a.txt").c_str(), In("c.txt").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());

    EXPECT_TRUE(CopyFileA(In("b.txt").c_str(), In("c.txt").c_str(), TRUE));
    EXPECT_FALSE(CopyFileA(In("b.txt").c_str(), In("c.txt").c_str(), TRUE));
    EXPECT_EQ(ERROR_FILE_EXISTS, GetLastError());
    Write(In("c.txt"), "old");
    EXPECT_TRUE(CopyFileA(In("b.txt").c_str(), In("c.txt").c_str(), FALSE));
    EXPECT_EQ("A", Read(In("c.txt")));

    // A directory moves with its content.
    ASSERT_TRUE(CreateDirectoryA(In("d1").c_str(), nullptr));
    Write(In("d1\\f.txt"), "F");
    EXPECT_TRUE(MoveFileA(In("d1").c_str(), In("d2").c_str()));
    EXPECT_EQ("F", Read(In("d2\\f.txt")));
    EXPECT_FALSE(Exists(In("d1")));
}

// --- Runtime streams ----------------------------------------------------------------

TEST_F(FilesTest, TextStreamsTurnCrLfIntoLf) {
    Write(In("lines.inf"), "; VLaser printer driver\r\nsecond\rline\r\nlast");
    FILE* f = fopen(In("lines.inf").c_str(), "r");
    ASSERT_NE(nullptr, f);
    char line[260];
    std::vector<std::string> lines;
    while (fgets(line, sizeof line, f)) lines.push_back(line);
    fclose(f);
    EXPECT_EQ((std::vector<std::string>{"; VLaser printer driver\n", "second\rline\n", "last"}), lines);

    f = fopen(In("lines.inf").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    ASSERT_NE(nullptr, fgets(line, sizeof line, f));
    fclose(f);
    EXPECT_STREQ("; VLaser printer driver\r\n", line);

    EXPECT_EQ(nullptr, fopen(In("missing.inf").c_str(), "r"));
}

}  // namespace
