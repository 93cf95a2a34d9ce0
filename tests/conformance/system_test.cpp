// System information, security, processes, libraries and shell folders as the program
// relies on them: size protocols, error codes and the answers that must agree with each
// other on any Windows (and on Wine, which is said where it differs).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

template <class F>
F ProcAs(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

class SystemTest : public Conformance {
protected:
    static std::string WindowsDir() {
        char buffer[MAX_PATH];
        UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
        return std::string(buffer, n < sizeof buffer ? n : 0);
    }
    static std::string SystemDir() {
        char buffer[MAX_PATH];
        UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
        return std::string(buffer, n < sizeof buffer ? n : 0);
    }
    static void Write(const std::string& path, const std::string& content) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << path << " error " << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr));
        CloseHandle(h);
    }
    // The names of a multi-string, sorted (directory order differs between file systems).
    static std::vector<std::string> Names(const char* multi) {
        std::vector<std::string> names;
        for (const char* p = multi; *p; p += strlen(p) + 1) names.push_back(Lower(p));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// --- Version ---------------------------------------------------------------

TEST_F(SystemTest, GetVersionExAcceptsOnlyTheTwoRecordSizes) {
    struct Case {
        DWORD size;
        bool ok;
    };
    const Case cases[] = {{sizeof(OSVERSIONINFOA), true}, {sizeof(OSVERSIONINFOEXA), true}, {0, false},
                          {sizeof(OSVERSIONINFOA) - 1, false}, {sizeof(OSVERSIONINFOA) + 1, false}, {200, false}};
    EXPECT_EQ(148u, sizeof(OSVERSIONINFOA));
    EXPECT_EQ(156u, sizeof(OSVERSIONINFOEXA));
    for (const Case& c : cases) {
        OSVERSIONINFOEXA info;
        memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = c.size;
        SetLastError(0);
        BOOL ok = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info));
        EXPECT_EQ(c.ok, ok != FALSE) << "size " << c.size;
        if (!c.ok) {
            EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError()) << "size " << c.size;
        }
        if (c.ok) {
            EXPECT_EQ(DWORD(VER_PLATFORM_WIN32_NT), info.dwPlatformId);
            EXPECT_GE(info.dwMajorVersion, 5u);
        }
    }
}

TEST_F(SystemTest, GetVersionPacksTheVersionRecord) {
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    DWORD v = GetVersion();
    EXPECT_EQ(info.dwMajorVersion, v & 0xFF);
    EXPECT_EQ(info.dwMinorVersion, (v >> 8) & 0xFF);
    EXPECT_EQ(0u, v & 0x80000000u) << "NT clears the high bit";
    EXPECT_EQ(info.dwBuildNumber & 0x7FFF, (v >> 16) & 0x7FFF);
}

// --- Directories and names -------------------------------------------------

TEST_F(SystemTest, DirectoryFunctionsFollowTheSizeProtocol) {
    struct Case {
        const char* name;
        DWORD (*get)(DWORD, LPSTR);
    };
    const Case cases[] = {
        {"GetWindowsDirectoryA", [](DWORD n, LPSTR b) -> DWORD { return GetWindowsDirectoryA(b, n); }},
        {"GetSystemDirectoryA", [](DWORD n, LPSTR b) -> DWORD { return GetSystemDirectoryA(b, n); }},
        {"GetTempPathA", [](DWORD n, LPSTR b) -> DWORD { return GetTempPathA(n, b); }},
    };
    for (const Case& c : cases) {
        DWORD needed = c.get(0, nullptr);
        ASSERT_GT(needed, 1u) << c.name;
        std::vector<char> exact(needed, 'x');
        DWORD n = c.get(needed, exact.data());
        EXPECT_EQ(needed - 1, n) << c.name << ": the length without the zero";
        EXPECT_EQ(n, strlen(exact.data())) << c.name;
        std::vector<char> shortBuffer(needed - 1, 'x');
        EXPECT_EQ(needed, c.get(needed - 1, shortBuffer.data())) << c.name << ": too small reports the size";
    }
}

TEST_F(SystemTest, DirectoriesAreNestedAndTempEndsWithBackslash) {
    std::string windows = WindowsDir(), system = SystemDir();
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    ASSERT_GT(n, 0u);
    EXPECT_EQ('\\', temp[n - 1]);
    EXPECT_NE('\\', windows.back()) << "no trailing backslash except for a root";
    EXPECT_EQ(Lower(windows) + "\\system32", Lower(system));
}

TEST_F(SystemTest, GetComputerNameShortBufferReportsTheNeededSize) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = 1;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(DWORD(ERROR_BUFFER_OVERFLOW), GetLastError());
    DWORD needed = size;
    ASSERT_GT(needed, 1u);
    EXPECT_LE(needed, DWORD(MAX_COMPUTERNAME_LENGTH + 1));
    size = needed;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(needed - 1, size) << "on success the length without the zero";
    EXPECT_EQ(size, strlen(name));
}

TEST_F(SystemTest, ModuleFileNameOfTheProgramAndAShortBuffer) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 3u);
    EXPECT_EQ(n, strlen(path));
    EXPECT_EQ(':', path[1]);
    char small[4];
    SetLastError(0);
    EXPECT_EQ(4u, GetModuleFileNameA(nullptr, small, sizeof small));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, memcmp(path, small, 3));
    if (RunningUnderWine()) {
        // Wine sets the error but fills all four bytes without a zero, as Windows XP did.
        EXPECT_EQ(path[3], small[3]);
    } else {
        EXPECT_EQ(0, small[3]) << "cut with a zero since Vista";
    }
}

TEST_F(SystemTest, VersionResourceOfASystemLibrary) {
    std::string kernel32 = SystemDir() + "\\kernel32.dll";
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeA(kernel32.c_str(), &handle);
    ASSERT_GT(size, DWORD(sizeof(VS_FIXEDFILEINFO)));
    EXPECT_EQ(0u, handle);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(kernel32.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    EXPECT_EQ(DWORD(sizeof(VS_FIXEDFILEINFO)), length);
    EXPECT_EQ(DWORD(VS_FFI_SIGNATURE), fixed->dwSignature);
    EXPECT_GE(HIWORD(fixed->dwFileVersionMS), 5u);

    SetLastError(0);
    EXPECT_EQ(0u, GetFileVersionInfoSizeA((Scratch() + "\\absent.dll").c_str(), &handle));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

// --- Security --------------------------------------------------------------

TEST_F(SystemTest, TokenGroupsAgreeWithTheMembershipCheck) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    ASSERT_GE(needed, DWORD(sizeof(TOKEN_GROUPS)));
    std::vector<DWORD> storage(needed / sizeof(DWORD) + 1);
    DWORD got = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, storage.data(), needed, &got));
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(storage.data());
    ASSERT_GT(groups->GroupCount, 0u);

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins));
    EXPECT_EQ(16u, GetLengthSid(admins));
    bool listed = false, effective = false;
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        EXPECT_TRUE(IsValidSid(groups->Groups[i].Sid));
        if (EqualSid(groups->Groups[i].Sid, admins)) {
            listed = true;
            DWORD a = groups->Groups[i].Attributes;
            effective = (a & SE_GROUP_ENABLED) && !(a & SE_GROUP_USE_FOR_DENY_ONLY);
        }
    }
    BOOL member = FALSE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    // A deny-only Administrators group (a non-elevated administrator) is listed but grants nothing.
    EXPECT_EQ(effective, member != FALSE) << "listed " << listed;
    if (member) {
        EXPECT_TRUE(listed);
    }
    if (RunningUnderWine()) {
        // Wine gives every program an elevated administrator's token.
        EXPECT_TRUE(member);
    }

    // A process token is a primary token: the membership check wants an impersonation token.
    SetLastError(0);
    EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
    EXPECT_EQ(DWORD(ERROR_NO_IMPERSONATION_TOKEN), GetLastError());

    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPECT_FALSE(EqualSid(everyone, admins));
    ASSERT_TRUE(CheckTokenMembership(nullptr, everyone, &member));
    EXPECT_TRUE(member) << "every token holds Everyone";
    FreeSid(everyone);
    FreeSid(admins);
    EXPECT_TRUE(CloseHandle(token));
}

TEST_F(SystemTest, ShutdownPrivilegeLookupAndAdjustment) {
    LUID luid;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &luid));
    EXPECT_EQ(19u, luid.LowPart) << "SE_SHUTDOWN_PRIVILEGE";
    EXPECT_EQ(0, luid.HighPart);
    LUID again;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "seshutdownprivilege", &again)) << "names ignore case";
    EXPECT_EQ(luid.LowPart, again.LowPart);
    SetLastError(0);
    EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &again));
    EXPECT_EQ(DWORD(ERROR_NO_SUCH_PRIVILEGE), GetLastError());

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    DWORD needed = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &needed);
    std::vector<DWORD> storage(needed / sizeof(DWORD) + 1);
    ASSERT_TRUE(GetTokenInformation(token, TokenPrivileges, storage.data(), needed, &needed));
    auto* held = reinterpret_cast<TOKEN_PRIVILEGES*>(storage.data());
    bool present = false;
    for (DWORD i = 0; i < held->PrivilegeCount; ++i)
        present |= held->Privileges[i].Luid.LowPart == luid.LowPart && held->Privileges[i].Luid.HighPart == luid.HighPart;

    TOKEN_PRIVILEGES enable;
    enable.PrivilegeCount = 1;
    enable.Privileges[0].Luid = luid;
    enable.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    TOKEN_PRIVILEGES previous;
    DWORD previousSize = 0;
    SetLastError(12345);
    ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &enable, sizeof previous, &previous, &previousSize));
    // Success either way; the last error tells whether the token had the privilege.
    EXPECT_EQ(present ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_NOT_ALL_ASSIGNED), GetLastError());
    if (present) AdjustTokenPrivileges(token, FALSE, &previous, 0, nullptr, nullptr);

    HANDLE readOnly = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &readOnly));
    SetLastError(0);
    EXPECT_FALSE(AdjustTokenPrivileges(readOnly, FALSE, &enable, 0, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(readOnly);
    CloseHandle(token);
}

// --- Libraries -------------------------------------------------------------

TEST_F(SystemTest, MissingLibraryAndMissingExport) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA("vuinst_no_such_library.dll"));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA((Scratch() + "\\absent.dll").c_str()));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());

    HMODULE setupapi = LoadLibraryA("setupapi.dll");
    ASSERT_NE(nullptr, setupapi);
    EXPECT_EQ(setupapi, LoadLibraryA("SETUPAPI")) << "same module, default extension";
    EXPECT_NE(nullptr, GetProcAddress(setupapi, "SetupUninstallOEMInfA"));
    EXPECT_NE(nullptr, GetProcAddress(setupapi, "SetupGetInfFileListA"));
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(setupapi, "NoSuchExport"));
    EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(setupapi, "setupgetinffilelista")) << "export names are case-sensitive";
    EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());

    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(setupapi, path, sizeof path);
    EXPECT_EQ(Lower(SystemDir()) + "\\setupapi.dll", Lower(std::string(path, n)));
    EXPECT_TRUE(FreeLibrary(setupapi));
    EXPECT_TRUE(FreeLibrary(setupapi));
}

TEST_F(SystemTest, ColorDirectoryThroughMscms) {
    typedef BOOL(WINAPI * GetColorDirectoryFn)(PCSTR, PSTR, PDWORD);
    HMODULE mscms = LoadLibraryA("mscms.dll");
    ASSERT_NE(nullptr, mscms);
    auto getColorDirectory = ProcAs<GetColorDirectoryFn>(GetProcAddress(mscms, "GetColorDirectoryA"));
    ASSERT_NE(nullptr, getColorDirectory);
    char dir[MAX_PATH];
    DWORD size = sizeof dir;
    ASSERT_TRUE(getColorDirectory(nullptr, dir, &size));
    EXPECT_EQ(Lower(SystemDir()) + "\\spool\\drivers\\color", Lower(dir));
    EXPECT_EQ(strlen(dir) + 1, size) << "bytes used, zero included";

    char small[4];
    DWORD smallSize = sizeof small;
    SetLastError(0);
    EXPECT_FALSE(getColorDirectory(nullptr, small, &smallSize));
    if (RunningUnderWine()) {
        // Wine answers ERROR_MORE_DATA with the length without the zero.
        EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetLastError());
        EXPECT_EQ(size - 1, smallSize);
    } else {
        EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        EXPECT_EQ(size, smallSize) << "the size needed";
    }
    EXPECT_TRUE(FreeLibrary(mscms));
}

// --- setupapi --------------------------------------------------------------

TEST_F(SystemTest, InfFileListOfWindowsStyleFiles) {
    Write(Scratch() + "\\b.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n");
    Write(Scratch() + "\\a.inf", "; comment\r\n[version]\r\nsignature = \"$CHICAGO$\"\r\n");
    Write(Scratch() + "\\legacy.inf", "[Identification]\r\nOptionType = NetAdapter\r\n");
    Write(Scratch() + "\\other.txt", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");

    const DWORD expected = DWORD(sizeof "a.inf" + sizeof "b.inf" + 1);
    DWORD needed = 0, required = 0;
    ASSERT_TRUE(SetupGetInfFileListA(Scratch().c_str(), INF_STYLE_WIN4, nullptr, 0, &needed));
    std::vector<char> list(expected + 16, 'x');
    if (RunningUnderWine()) {
        // Wine's ANSI entry point answers the size query with 0 and accepts a short buffer;
        // its wide-character version follows the protocol.
        EXPECT_EQ(0u, needed);
    } else {
        EXPECT_EQ(expected, needed);
        SetLastError(0);
        EXPECT_FALSE(SetupGetInfFileListA(Scratch().c_str(), INF_STYLE_WIN4, list.data(), expected - 1, &required));
        EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        EXPECT_EQ(expected, required);
    }
    ASSERT_TRUE(SetupGetInfFileListA(Scratch().c_str(), INF_STYLE_WIN4, list.data(), DWORD(list.size()), &required));
    EXPECT_EQ(expected, required);
    EXPECT_EQ(0, list[expected - 1]);
    EXPECT_EQ((std::vector<std::string>{"a.inf", "b.inf"}), Names(list.data()));

    // Files without a Windows signature are of the legacy style.
    ASSERT_TRUE(SetupGetInfFileListA(Scratch().c_str(), INF_STYLE_OLDNT, list.data(), DWORD(list.size()), &required));
    EXPECT_EQ((std::vector<std::string>{"legacy.inf"}), Names(list.data()));

    // Without a directory the system's own INF directory is listed.
    std::vector<char> system(65536);
    ASSERT_TRUE(SetupGetInfFileListA(nullptr, INF_STYLE_WIN4, system.data(), DWORD(system.size()), &required));
    EXPECT_GE(required, 1u);
}

// --- Shell folders ---------------------------------------------------------

TEST_F(SystemTest, SpecialFolderLocations) {
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(S_OK, SHGetMalloc(&allocator));
    ASSERT_NE(nullptr, allocator);
    struct Case {
        int csidl;
        bool hasPath;
    };
    const Case cases[] = {{CSIDL_DESKTOP, true},  {CSIDL_PROGRAMS, true},        {CSIDL_FONTS, true},
                          {CSIDL_APPDATA, true},  {CSIDL_COMMON_PROGRAMS, true}, {CSIDL_PROGRAM_FILES, true},
                          {CSIDL_PRINTERS, false}, {CSIDL_CONTROLS, false}};
    for (const Case& c : cases) {
        LPITEMIDLIST pidl = nullptr;
        ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(nullptr, c.csidl, &pidl)) << c.csidl;
        ASSERT_NE(nullptr, pidl);
        char path[MAX_PATH] = "x";
        BOOL hasPath = SHGetPathFromIDListA(pidl, path);
        if (c.csidl == CSIDL_PRINTERS && RunningUnderWine()) {
            // Wine answers with the folder's parsing name ("::{...}"), which is no file-system path.
            EXPECT_EQ(std::string("::"), std::string(path, 2));
        } else {
            EXPECT_EQ(c.hasPath, hasPath != FALSE) << c.csidl;
        }
        if (c.hasPath) {
            EXPECT_EQ(':', path[1]) << c.csidl << " " << path;
        }
        if (c.csidl == CSIDL_FONTS) {
            EXPECT_EQ(Lower(WindowsDir()) + "\\fonts", Lower(path));
        }
        allocator->Free(pidl);
    }
    allocator->Release();
}

// --- Processes -------------------------------------------------------------

TEST_F(SystemTest, CreateProcessOfAMissingProgram) {
    struct Case {
        std::string application;
        std::string commandLine;
        DWORD error;
    };
    const std::string missing = Scratch() + "\\missing.exe";
    const Case cases[] = {
        {missing, "", ERROR_FILE_NOT_FOUND},
        {"", "\"" + missing + "\" /d", ERROR_FILE_NOT_FOUND},
        {"", "vuinst_no_such_program /d", ERROR_FILE_NOT_FOUND},
        {Scratch() + "\\no dir\\x.exe", "", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        memset(&pi, 0, sizeof pi);
        std::vector<char> line(c.commandLine.begin(), c.commandLine.end());
        line.push_back(0);
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(c.application.empty() ? nullptr : c.application.c_str(),
                                    c.commandLine.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &si, &pi))
            << c.application << c.commandLine;
        EXPECT_EQ(c.error, GetLastError()) << c.application << c.commandLine;
    }
}

TEST_F(SystemTest, CurrentProcessPseudoHandle) {
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(GetCurrentProcess(), 0));
    BOOL wow = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
    SYSTEM_INFO native, own;
    GetNativeSystemInfo(&native);
    GetSystemInfo(&own);
    // A 32-bit program on 64-bit Windows sees an x86 processor; the native view does not.
    EXPECT_EQ(wow != FALSE, native.wProcessorArchitecture != own.wProcessorArchitecture);
    EXPECT_GT(own.dwNumberOfProcessors, 0u);
}

// --- Text functions ---------------------------------------------------------

TEST_F(SystemTest, WsprintfFormats) {
    char out[1100];
    struct IntCase {
        const char* format;
        int value;
        const char* expected;
    };
    const IntCase ints[] = {
        {"%d", -42, "-42"},       {"%5d|", 42, "   42|"}, {"%-5d|", 42, "42   |"}, {"%05d", -42, "-0042"},
        {"%u", 7, "7"},           {"%x", 255, "ff"},     {"%X", 255, "FF"},      {"%#x", 255, "0xff"},
        {"%.3d", 5, "005"},       {"%ld", 123, "123"},   {"%lu", 9, "9"},        {"%c", 'A', "A"},
        {"[%%d]", 1, "[%d]"},
    };
    for (const IntCase& c : ints) {
        int n = wsprintfA(out, c.format, c.value);
        EXPECT_STREQ(c.expected, out) << c.format;
        EXPECT_EQ(int(strlen(c.expected)), n) << c.format;
    }
    EXPECT_EQ(6, wsprintfA(out, "%s-%.2s", "abc", "xyz"));
    EXPECT_STREQ("abc-xy", out);
    EXPECT_EQ(5, wsprintfA(out, "%-4s|%s", "ab", ""));
    EXPECT_STREQ("ab  |", out);
    EXPECT_EQ(11, wsprintfA(out, "%u kb", 16777216u));
    EXPECT_STREQ("16777216 kb", out);
    EXPECT_EQ(10, wsprintfA(out, "%u.%02u.%02u.%02u", 2u, 1u, 10u, 3u));
    EXPECT_STREQ("2.01.10.03", out);
}

TEST_F(SystemTest, WsprintfStopsAt1024Bytes) {
    std::string longText(2000, 'a');
    std::vector<char> out(2100, 'x');
    int n = wsprintfA(out.data(), "%s", longText.c_str());
    EXPECT_EQ(1023u, strlen(out.data())) << "at most 1024 bytes with the zero";
    EXPECT_EQ('x', out[1024]) << "nothing written past the limit";
    if (RunningUnderWine())
        EXPECT_EQ(1024, n) << "Wine reports the limit itself on overflow";
    else
        EXPECT_EQ(1023, n);
}

TEST_F(SystemTest, StringFunctions) {
    char buffer[16];
    EXPECT_EQ(buffer, lstrcpynA(buffer, "abcdef", 4));
    EXPECT_STREQ("abc", buffer) << "cut to the size with a zero";
    lstrcpyA(buffer, "ab");
    lstrcatA(buffer, "cd");
    EXPECT_STREQ("abcd", buffer);
    EXPECT_EQ(4, lstrlenA(buffer));
    EXPECT_EQ(0, lstrlenA(nullptr));
    struct Case {
        const char* a;
        const char* b;
        int cmp;   // lstrcmpA
        int cmpi;  // lstrcmpiA
    };
    const Case cases[] = {{"abc", "abc", 0, 0},  {"abc", "ABC", -1, 0}, {"a", "B", -1, -1}, {"B", "a", 1, 1},
                          {"a_b", "ab", -1, -1}, {"1", "a", -1, -1},    {"", "a", -1, -1},  {"ab", "abc", -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.cmp, lstrcmpA(c.a, c.b) < 0 ? -1 : lstrcmpA(c.a, c.b) > 0 ? 1 : 0) << c.a << " " << c.b;
        EXPECT_EQ(c.cmpi, lstrcmpiA(c.a, c.b) < 0 ? -1 : lstrcmpiA(c.a, c.b) > 0 ? 1 : 0) << c.a << " " << c.b;
    }
    char word[] = "MiXeD 1";
    EXPECT_EQ(word, CharLowerA(word));
    EXPECT_STREQ("mixed 1", word);
    CharUpperA(word);
    EXPECT_STREQ("MIXED 1", word);
    EXPECT_EQ(word + 1, CharNextA(word));
    EXPECT_EQ(word + 7, CharNextA(word + 7)) << "stays on the terminating zero";
    EXPECT_EQ(word + 6, CharPrevA(word, word + 7));
    EXPECT_EQ(word, CharPrevA(word, word));
}

}  // namespace
