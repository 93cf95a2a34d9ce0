// Short (8.3) names as the program meets them: a search pattern matches the long
// and the short name of an entry, the search reports both, and paths turn into their
// short form and back. Windows makes "NAME~n.EXT" names; Wine makes its own
// (hash-based) short names, so where a test needs the exact name it states both.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

class ShortNamesTest : public Conformance {
protected:
    std::string In(const std::string& name) { return Scratch() + "\\" + name; }

    static void Touch(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << " error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, path.data(), DWORD(path.size()), &written, nullptr));
        EXPECT_TRUE(CloseHandle(h));
    }

    struct Found {
        std::string name;
        std::string alternate;
    };
    static std::vector<Found> Find(const std::string& pattern) {
        std::vector<Found> out;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            out.push_back({fd.cFileName, fd.cAlternateFileName});
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
        return out;
    }

    // The shape every short name has: an 8.3 name in upper case with a "~".
    static bool LooksShort(const std::string& name) {
        size_t dot = name.find('.');
        size_t base = dot == std::string::npos ? name.size() : dot;
        if (base == 0 || base > 8 || (dot != std::string::npos && name.size() - dot - 1 > 3)) return false;
        for (char c : name)
            if (std::islower((unsigned char)c) || c == ' ') return false;
        return name.find('~') != std::string::npos;
    }
};

TEST_F(ShortNamesTest, PatternMatchesTheShortNameToo) {
    for (const char* name : {"oem7.inf", "oem12.infx", "oem13.pnf"}) Touch(In(name));
    std::vector<Found> found = Find(In("oem*.inf"));
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ("oem12.infx", found[0].name) << "found by its short name";
    EXPECT_EQ("oem7.inf", found[1].name);
    // Windows: "OEM12~1.INF"; Wine makes a hash-based name of the same shape.
    if (RunningUnderWine()) {
        EXPECT_TRUE(LooksShort(found[0].alternate)) << found[0].alternate;
        EXPECT_EQ(".INF", found[0].alternate.substr(found[0].alternate.size() - 4));
    } else {
        EXPECT_EQ("OEM12~1.INF", found[0].alternate);
    }
    EXPECT_EQ("", found[1].alternate) << "an 8.3 name has no second name";
}

TEST_F(ShortNamesTest, LongNamesGetShortNamesAsWindowsMakesThem) {
    struct Case {
        const char* name;
        const char* windows;  // "" when the name is already 8.3
    };
    // In creation order: the second "Vel Monitor..." takes the next number.
    const Case cases[] = {
        {"Vel Monitor.lnk", "VELMON~1.LNK"}, {"Vel Monitor Two.lnk", "VELMON~2.LNK"},
        {"a b.txt", "AB~1.TXT"},             {"vlaser.driver.dll", "VLASER~1.DLL"},
        {"x+y;z.txt", "X_Y_Z~1.TXT"},        {"readme.txt", ""},
        {"README2.TXT", ""},                 {"Setup.html", "SETUP~1.HTM"},
    };
    for (const Case& c : cases) Touch(In(c.name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Found> found = Find(In(c.name));
        ASSERT_EQ(1u, found.size());
        if (!*c.windows) {
            EXPECT_EQ("", found[0].alternate);
        } else if (RunningUnderWine()) {
            // Wine: its own hash-based names, of the 8.3 shape.
            EXPECT_TRUE(LooksShort(found[0].alternate)) << found[0].alternate;
        } else {
            EXPECT_EQ(c.windows, found[0].alternate);
        }
    }
}

TEST_F(ShortNamesTest, PathsTurnShortAndBack) {
    ASSERT_TRUE(CreateDirectoryA(In("Vel Tools").c_str(), nullptr));
    const std::string path = In("Vel Tools\\Vel Monitor.lnk");
    Touch(path);

    char shortPath[MAX_PATH] = {};
    DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    ASSERT_GT(n, 0u) << GetLastError();
    EXPECT_EQ(std::string(shortPath).size(), n);
    const std::string s = shortPath;
    const std::string tail = s.substr(s.rfind('\\', s.rfind('\\') - 1) + 1);
    if (RunningUnderWine()) {
        EXPECT_TRUE(LooksShort(tail.substr(0, tail.find('\\'))) && LooksShort(tail.substr(tail.find('\\') + 1))) << s;
    } else {
        EXPECT_EQ("VELTOO~1\\VELMON~1.LNK", tail);
    }
    // The short form names the same file.
    HANDLE h = CreateFileA(shortPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    char text[MAX_PATH] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, text, sizeof text - 1, &got, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(path, std::string(text, got));

    char longPath[MAX_PATH] = {};
    ASSERT_GT(GetLongPathNameA(shortPath, longPath, sizeof longPath), 0u) << GetLastError();
    EXPECT_EQ(path, longPath);

    // Size protocol: too small a buffer gets the size needed, with the zero.
    char small[4] = {'x', 0, 0, 0};
    EXPECT_EQ(s.size() + 1, GetShortPathNameA(path.c_str(), small, sizeof small));
    EXPECT_EQ(s.size() + 1, GetShortPathNameA(path.c_str(), nullptr, 0));

    // The path must exist.
    SetLastError(0);
    EXPECT_EQ(0u, GetShortPathNameA(In("Vel Tools\\missing file.txt").c_str(), shortPath, sizeof shortPath));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    SetLastError(0);
    EXPECT_EQ(0u, GetLongPathNameA(In("NOSUCH~1\\x.txt").c_str(), longPath, sizeof longPath));
    EXPECT_TRUE(GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND) << GetLastError();
}

}  // namespace
