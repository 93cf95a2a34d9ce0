// Profile (INI) services as the program relies on them: the reading rules (case,
// blanks, quotes, comments, the first of two sections), the lists of sections and
// keys, the results when the buffer is too small, defaults, numbers, and writing
// and deleting entries and sections.
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

class ProfileTest : public Conformance {
protected:
    std::string In(const std::string& name) { return Scratch() + "\\" + name; }

    static void Write(const std::string& path, const std::string& content) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
        DWORD written = 0;
        WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
        CloseHandle(h);
    }
    static std::string Read(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<missing>";
        std::string out(GetFileSize(h, nullptr), '\0');
        DWORD got = 0;
        if (!out.empty()) ReadFile(h, &out[0], DWORD(out.size()), &got, nullptr);
        CloseHandle(h);
        return out;
    }
    // A multi-string result as a list.
    static std::vector<std::string> Items(const char* buffer, DWORD length) {
        std::vector<std::string> out;
        for (DWORD i = 0; i < length && buffer[i];) {
            out.emplace_back(buffer + i);
            i += DWORD(out.back().size() + 1);
        }
        return out;
    }
    std::string Get(const char* section, const char* key, const char* def, const std::string& file) {
        char buffer[256];
        DWORD n = GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, file.c_str());
        EXPECT_EQ(std::strlen(buffer), n);
        return buffer;
    }

    const char* const kScript =
        "; a comment line\r\n"
        "[Settings]\r\n"
        "Name = \"Quoted Value\"  \r\n"
        "Single='single'\r\n"
        "Plain=  spaced value   \r\n"
        "Semi=value ; not a comment\r\n"
        "Empty=\r\n"
        "Mixed=\"open\r\n"
        "; Hidden=comment\r\n"
        "[Other]\r\n"
        "Key=1\r\n"
        "Num=42abc\r\n"
        "[settings]\r\n"
        "Name=second section\r\n"
        "Late=only here\r\n";
};

TEST_F(ProfileTest, ReadingRules) {
    const std::string file = In("rules.ini");
    Write(file, kScript);
    struct {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"Settings", "Name", "", "Quoted Value"},
        {"SETTINGS", "name", "", "Quoted Value"},
        {"Settings", "Single", "", "single"},
        {"Settings", "Plain", "", "spaced value"},
        {"Settings", "Semi", "", "value ; not a comment"},
        {"Settings", "Empty", "dflt", ""},
        {"Settings", "Mixed", "", "\"open"},
        {"Settings", "Missing", "dflt  ", "dflt"},
        {"Settings", "Missing", nullptr, ""},
        {"Nowhere", "Key", "x", "x"},
        {"Other", "Key", "", "1"},
        {"Settings", "Hidden", "none", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(c.expected, Get(c.section, c.key, c.def, file));
    }
    // Only the first section of a name is read; a key of the second stays out of reach.
    EXPECT_EQ("gone", Get("Settings", "Late", "gone", file));
    EXPECT_EQ("dflt", Get("Settings", "Key", "dflt", In("missing.ini")));
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
    const std::string file = In("lists.ini");
    Write(file, "[First]\r\nab=1\r\n; c=2\r\nc=3\r\n[Second]\r\n[Third]\r\nx=y\r\n");
    char buffer[256];
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(19u, n);
    EXPECT_EQ((std::vector<std::string>{"First", "Second", "Third"}), Items(buffer, n));
    n = GetPrivateProfileStringA("first", nullptr, "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(5u, n);
    EXPECT_EQ(0, std::memcmp("ab\0c\0", buffer, 6));
    n = GetPrivateProfileStringA("Second", nullptr, "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0, buffer[0]);
    // A whole section: its entries without the comment lines.
    n = GetPrivateProfileSectionA("FIRST", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ((std::vector<std::string>{"ab=1", "c=3"}), Items(buffer, n));
    EXPECT_EQ(9u, n);
}

TEST_F(ProfileTest, ResultsOfShortBuffers) {
    const std::string file = In("short.ini");
    Write(file, "[S]\r\nabc=spaced value\r\ndefg=2\r\n");
    char buffer[8];
    // A value is cut and the result is the size less one.
    DWORD n = GetPrivateProfileStringA("S", "abc", "", buffer, 6, file.c_str());
    EXPECT_EQ(5u, n);
    EXPECT_STREQ("space", buffer);
    // A list is cut, ends in two zeros, and the result is the size less two.
    std::memset(buffer, 'x', sizeof buffer);
    n = GetPrivateProfileStringA("S", nullptr, "", buffer, 8, file.c_str());
    EXPECT_EQ(6u, n);
    EXPECT_EQ(0, std::memcmp("abc\0de\0", buffer, 7));
    // Wine writes only the first of the two zeros.
    EXPECT_EQ(RunningUnderWine() ? 'x' : 0, buffer[7]);
    // "abc", "defg" and the final zero need exactly 10 bytes; Wine takes a list that
    // fills the buffer exactly for a cut one and leaves the final zero out.
    char exact[10];
    std::memset(exact, 'x', sizeof exact);
    n = GetPrivateProfileStringA("S", nullptr, "", exact, sizeof exact, file.c_str());
    EXPECT_EQ(0, std::memcmp("abc\0defg\0", exact, 9));
    if (RunningUnderWine()) {
        EXPECT_EQ(8u, n);
    } else {
        EXPECT_EQ(9u, n);
        EXPECT_EQ(0, exact[9]);
    }
    EXPECT_EQ(7u, GetPrivateProfileStringA("S", nullptr, "", exact, 9, file.c_str()));
    // A value that fills the buffer exactly is not cut.
    EXPECT_EQ(1u, GetPrivateProfileStringA("S", "defg", "", exact, 2, file.c_str()));
    EXPECT_STREQ("2", exact);
}

TEST_F(ProfileTest, Numbers) {
    const std::string file = In("numbers.ini");
    Write(file, kScript);
    EXPECT_EQ(1u, GetPrivateProfileIntA("Other", "Key", 7, file.c_str()));
    EXPECT_EQ(42u, GetPrivateProfileIntA("Other", "Num", 7, file.c_str()));
    EXPECT_EQ(0u, GetPrivateProfileIntA("Settings", "Plain", 7, file.c_str()));
    EXPECT_EQ(7u, GetPrivateProfileIntA("Other", "Missing", 7, file.c_str()));
}

TEST_F(ProfileTest, WritingCreatesUpdatesAndDeletes) {
    const std::string file = In("new.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("RENAME", "C:\\x\\a.dll", "NUL", file.c_str()));
    EXPECT_EQ("[RENAME]\r\nC:\\x\\a.dll=NUL\r\n", Read(file));
    ASSERT_TRUE(WritePrivateProfileStringA("rename", "C:\\x\\b.dll", "NUL", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("RENAME", "c:\\X\\A.DLL", "again", file.c_str()));
    EXPECT_EQ("again", Get("RENAME", "C:\\x\\a.dll", "", file));
    EXPECT_EQ("NUL", Get("RENAME", "C:\\x\\b.dll", "", file));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "k", "v", file.c_str()));

    // A null value deletes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileStringA("RENAME", "C:\\x\\a.dll", nullptr, file.c_str()));
    EXPECT_EQ("gone", Get("RENAME", "C:\\x\\a.dll", "gone", file));
    EXPECT_EQ("NUL", Get("RENAME", "C:\\x\\b.dll", "", file));
    ASSERT_TRUE(WritePrivateProfileStringA("RENAME", nullptr, nullptr, file.c_str()));
    char buffer[64];
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ((std::vector<std::string>{"Other"}), Items(buffer, n));
    EXPECT_EQ("v", Get("Other", "k", "", file));

    // Three null arguments flush the cache and always give FALSE.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_NE(std::string::npos, Read(file).find("k=v\r\n"));
}

TEST_F(ProfileTest, RewritingKeepsTheOtherLines) {
    const std::string file = In("keep.ini");
    Write(file, "; head\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "9", file.c_str()));
    std::string text = Read(file);
    EXPECT_NE(std::string::npos, text.find("; head\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("x=9\r\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("x=1")) << text;
    EXPECT_EQ("2", Get("B", "y", "", file));
}

TEST_F(ProfileTest, BareNameMeansTheWindowsDirectory) {
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string full = std::string(windows) + "\\win.ini";
    char bare[512], path[512];
    DWORD a = GetPrivateProfileStringA(nullptr, nullptr, "", bare, sizeof bare, "win.ini");
    DWORD b = GetPrivateProfileStringA(nullptr, nullptr, "", path, sizeof path, full.c_str());
    EXPECT_EQ(Items(path, b), Items(bare, a));
    EXPECT_EQ(b, a);
    // The profile calls without a file name read the same file.
    char viaProfile[512];
    DWORD c = GetProfileStringA(nullptr, nullptr, "", viaProfile, sizeof viaProfile);
    EXPECT_EQ(Items(path, b), Items(viaProfile, c));
}

// WIN.INI on NT: the sections "windows", "Devices" and "PrinterPorts" are values of the
// user's keys of those names under "Software\Microsoft\Windows NT\CurrentVersion",
// reached with and without the file name; the other sections stay in the file. The
// test's entries are its own (the default printer, "device", is left alone) and go at
// the end.
TEST_F(ProfileTest, WinIniKeepsThePrinterSectionsInTheUsersRegistry) {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) GTEST_SKIP() << "only NT maps WIN.INI";
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string winIni = std::string(windows) + "\\win.ini";
    const char kEntry[] = "VuinstConformanceEntry";
    struct {
        const char *section, *subkey, *value;
        bool withFileName;
    } const cases[] = {
        {"windows", "Windows", "vuinst,1", false},
        {"Devices", "Devices", "winspool,Ne09:", true},
        {"PrinterPorts", "PrinterPorts", "winspool,Ne09:,15,45", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        ASSERT_TRUE(c.withFileName ? WritePrivateProfileStringA(c.section, kEntry, c.value, "win.ini")
                                   : WriteProfileStringA(c.section, kEntry, c.value));
        WriteProfileStringA(nullptr, nullptr, nullptr);
        const std::string keyPath = std::string("Software\\Microsoft\\Windows NT\\CurrentVersion\\") + c.subkey;
        HKEY key = nullptr;
        char stored[64] = "";
        DWORD size = sizeof stored, type = 0;
        LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key);
        if (rc == ERROR_SUCCESS) {
            rc = RegQueryValueExA(key, kEntry, nullptr, &type, reinterpret_cast<LPBYTE>(stored), &size);
            RegCloseKey(key);
        }
        EXPECT_EQ(ERROR_SUCCESS, rc);
        EXPECT_EQ(DWORD(REG_SZ), type);
        EXPECT_STREQ(c.value, stored);
        EXPECT_EQ(std::string::npos, Read(winIni).find(kEntry)) << "not in the file";
        // Read back through both calls.
        char value[64] = "";
        GetProfileStringA(c.section, kEntry, "", value, sizeof value);
        EXPECT_STREQ(c.value, value);
        value[0] = 0;
        GetPrivateProfileStringA(c.section, kEntry, "", value, sizeof value, "win.ini");
        EXPECT_STREQ(c.value, value);

        ASSERT_TRUE(WriteProfileStringA(c.section, kEntry, nullptr));
        GetProfileStringA(c.section, kEntry, "gone", value, sizeof value);
        EXPECT_STREQ("gone", value);
    }
    // Any other section is in the file.
    ASSERT_TRUE(WriteProfileStringA("VuinstConformance", kEntry, "1"));
    WriteProfileStringA(nullptr, nullptr, nullptr);
    EXPECT_NE(std::string::npos, Read(winIni).find(kEntry));
    WriteProfileStringA("VuinstConformance", nullptr, nullptr);
    WriteProfileStringA(nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string::npos, Read(winIni).find("VuinstConformance"));
}

}  // namespace
