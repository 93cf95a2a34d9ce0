// The simulated system area: version presets, token variants, restart rules of the NT and
// 9x families, program behaviour, hook libraries, setupapi and mscms, the virtual clock
// and the machine-file form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

// Checks a simulated Windows from two sides: a test sets or reads the machine's state directly and
// calls the Windows API functions whose answers come from that state. Use builds a machine for a
// named version and makes it current, and the API calls work on the current machine. Version,
// token and restart rules run from case tables, while processes and libraries use fixtures that
// keep the machine at hand. Time is a counter on the machine, so waits and sleeps move it instead
// of taking real time. The last tests turn a machine into JSON, compare it and read it back.
vsim::Machine& Use(const std::string& version) {
    vsim::Install(vsim::FreshMachine(version));
    return vsim::Current();
}

// The string is built from the returned length, not from the terminating zero, so a wrong length
// shows up in the comparison. A failed call returns 0 and gives an empty string.
std::string WindowsDir() {
    char b[MAX_PATH];
    return std::string(b, GetWindowsDirectoryA(b, sizeof b));
}
std::string SystemDir() {
    char b[MAX_PATH];
    return std::string(b, GetSystemDirectoryA(b, sizeof b));
}
std::string Folder(int csidl) {
    LPITEMIDLIST pidl = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, csidl, &pidl) != S_OK) return "<none>";
    char path[MAX_PATH];
    std::string out = SHGetPathFromIDListA(pidl, path) ? path : "<virtual>";
    CoTaskMemFree(pidl);
    return out;
}

// --- Version presets --------------------------------------------------------

struct PresetCase {
    // Used both as the preset and as part of the test's name, so it may hold only letters, digits
    // and underscores.
    const char* name;
    // The platform is the dwPlatformId value: 0 for Win32s, 1 for the 9x family and 2 for NT.
    DWORD major, minor, platform;
    const char* windows;
    const char* system;
    bool is64;
    const char* commonPrograms;  // CSIDL_COMMON_PROGRAMS
};

class SystemVersions : public ::testing::TestWithParam<PresetCase> {};

TEST_P(SystemVersions, PresetSetsRecordDirectoriesAndFolders) {
    const PresetCase& c = GetParam();
    vsim::Machine& m = Use(c.name);
    OSVERSIONINFOA info;
    // The size must be set before the call, as it tells GetVersionExA which of the two record
    // forms it was given.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(c.major, info.dwMajorVersion);
    EXPECT_EQ(c.minor, info.dwMinorVersion);
    EXPECT_EQ(c.platform, info.dwPlatformId);
    EXPECT_EQ(c.windows, WindowsDir());
    EXPECT_EQ(c.system, SystemDir());
    EXPECT_EQ(c.is64, m.system.is64Bit);
    SYSTEM_INFO si;
    // The native form is asked because GetSystemInfo would give a 32-bit program the emulated
    // processor on a 64-bit system.
    GetNativeSystemInfo(&si);
    EXPECT_EQ(c.is64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL, si.wProcessorArchitecture);
    EXPECT_EQ(c.commonPrograms, Folder(CSIDL_COMMON_PROGRAMS));
    // The printers folder has no path of its own, so even where it exists the answer is
    // "<virtual>".
    EXPECT_EQ(c.platform == VER_PLATFORM_WIN32s ? "<none>" : "<virtual>", Folder(CSIDL_PRINTERS));
    // The other areas were seeded for this version: its directories exist.
    EXPECT_TRUE(m.files.IsDir(c.system)) << c.system;
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    // Asserted because n - 1 is used as an index next. The length leaves out the zero, so that
    // index is the last character.
    ASSERT_GT(n, 0u);
    EXPECT_EQ('\\', temp[n - 1]);
}

// Win32s and the 9x rows have no programs folder for all users, and the 64-bit rows begin with
// Vista. A new row needs a name that FreshMachine knows, since an unknown one throws.
const PresetCase kPresets[] = {
    {"Win32s", 3, 10, 0, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", false, "<none>"},
    {"95", 4, 0, 1, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", false, "<none>"},
    {"98", 4, 10, 1, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", false, "<none>"},
    {"Me", 4, 90, 1, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", false, "<none>"},
    {"NT3", 3, 51, 2, "C:\\WINNT", "C:\\WINNT\\system32", false, "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs"},
    {"NT4", 4, 0, 2, "C:\\WINNT", "C:\\WINNT\\system32", false, "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs"},
    {"2000", 5, 0, 2, "C:\\WINNT", "C:\\WINNT\\system32", false,
     "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
    {"XP", 5, 1, 2, "C:\\WINDOWS", "C:\\WINDOWS\\system32", false,
     "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
    {"2003", 5, 2, 2, "C:\\WINDOWS", "C:\\WINDOWS\\system32", false,
     "C:\\Documents and Settings\\All Users\\Start Menu\\Programs"},
    {"Vista", 6, 0, 2, "C:\\windows", "C:\\windows\\system32", true,
     "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"7", 6, 1, 2, "C:\\windows", "C:\\windows\\system32", true,
     "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"8", 6, 2, 2, "C:\\windows", "C:\\windows\\system32", true,
     "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {"10", 10, 0, 2, "C:\\windows", "C:\\windows\\system32", true,
     "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
};

// The test name is Win followed by the preset: "98" runs as Win98, "Win32s" as WinWin32s.
INSTANTIATE_TEST_SUITE_P(Presets, SystemVersions, ::testing::ValuesIn(kPresets),
                         [](const ::testing::TestParamInfo<PresetCase>& p) { return std::string("Win") + p.param.name; });

TEST(SystemVersionRules, ExtendedRecordAndFailingRecord) {
    Use("98");
    OSVERSIONINFOEXA ex;
    ex.dwOSVersionInfoSize = sizeof ex;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex))) << "9x knows only the short record";
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // The high bit of GetVersion is set outside the NT family, which lets a caller tell the
    // families apart without a record.
    EXPECT_NE(0u, GetVersion() & 0x80000000u);

    Use("2003");
    // The size is not set again, so this relies on the failed call on 98 having left that field as
    // it was.
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(2, ex.wServicePackMajor);
    EXPECT_EQ(VER_NT_SERVER, ex.wProductType);

    // Makes the version query fail although the record size is right, so the failure comes from
    // the machine's state and not from the argument.
    vsim::Current().system.version.available = false;
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_FALSE(GetVersionExA(&info));
    // An unknown version name throws instead of falling back to some default machine.
    EXPECT_THROW(vsim::FreshMachine("11"), std::invalid_argument);
}

// --- Token ------------------------------------------------------------------

struct TokenCase {
    const char* preset;
    bool listed;     // the Administrators group is in TokenGroups
    bool member;     // CheckTokenMembership
    // Full is an elevated administrator, limited the filtered one, and default an account without
    // a split token.
    DWORD elevationType;
};

class SystemToken : public ::testing::TestWithParam<TokenCase> {};

// Being listed and being a member are separate questions. The filtered administrator's token still
// lists the group, but for denying only, so the search finds it while CheckTokenMembership says
// no. Code that walks the groups without looking at their attributes would take this user for an
// administrator.
TEST_P(SystemToken, AdministratorsGroupAsListedAndAsEffective) {
    const TokenCase& c = GetParam();
    Use("10").system.token = vsim::TokenPreset(c.preset);
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
    std::vector<BYTE> buffer(4096);
    DWORD got = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), DWORD(buffer.size()), &got));
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins;
    // The two parts under the NT authority make S-1-5-32-544. The call allocates the SID, which is
    // why FreeSid releases it at the end.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                         0, &admins));
    // The SID pointers in the list point into the same buffer, so it must not be resized or
    // released before the loop is done.
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    bool listed = false;
    for (DWORD i = 0; i < groups->GroupCount; ++i) listed |= EqualSid(groups->Groups[i].Sid, admins) != FALSE;
    EXPECT_EQ(c.listed, listed);
    // Starts as TRUE so that a call which succeeds without writing its answer fails the rows that
    // expect no membership.
    BOOL member = TRUE;
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_EQ(c.member, member != FALSE);
    // IsAdministrator follows the effective membership, so it is false for the filtered
    // administrator although the group is listed.
    EXPECT_EQ(c.member, vsim::Current().system.IsAdministrator());
    DWORD type = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenElevationType, &type, sizeof type, &got));
    EXPECT_EQ(c.elevationType, type);
    FreeSid(admins);
    CloseHandle(token);
}

INSTANTIATE_TEST_SUITE_P(Presets, SystemToken,
                         ::testing::Values(TokenCase{"admin", true, true, TokenElevationTypeFull},
                                           TokenCase{"filtered-admin", true, false, TokenElevationTypeLimited},
                                           TokenCase{"user", false, false, TokenElevationTypeDefault}),
                         [](const ::testing::TestParamInfo<TokenCase>& p) {
                             // Test names may not contain a dash, so "filtered-admin" becomes
                             // "filtered_admin".
                             std::string n = p.param.preset;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

TEST(SystemTokenRules, NineXHasNoSecurity) {
    Use("98");
    HANDLE token;
    SetLastError(0);
    EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
    EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    // Without access control everyone counts as administrator. Code has to look at the system
    // family before it takes the failed OpenProcessToken for a lack of rights.
    EXPECT_TRUE(vsim::Current().system.IsAdministrator());
}

// --- Restart ----------------------------------------------------------------

struct RestartCase {
    const char* version;
    // Has an effect only on NT; the 9x rows skip the token steps whatever it says.
    bool enablePrivilege;
    bool removePrivilege;  // the account lacks SeShutdownPrivilege
    DWORD adjustError;     // the last error after AdjustTokenPrivileges (NT)
    bool accepted;
};

class SystemRestart : public ::testing::TestWithParam<RestartCase> {};

// A refused restart must leave no request behind, and an accepted one is recorded with its flags.
TEST_P(SystemRestart, ExitWindowsNeedsTheEnabledPrivilegeOnNT) {
    const RestartCase& c = GetParam();
    vsim::Machine& m = Use(c.version);
    // Cleared before the adjustment, so there is nothing left to enable. In the row for 95 it
    // shows that the token has no say there.
    if (c.removePrivilege) m.system.token.privileges.clear();
    if (m.system.IsNT() && c.enablePrivilege) {
        HANDLE token;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
        TOKEN_PRIVILEGES tp;
        tp.PrivilegeCount = 1;
        ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid));
        tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // The call returns success even when it could not assign the privilege, and only the last
        // error tells the difference. It must be read at once, before CloseHandle or another call
        // can change it. In the row for 10 the adjustment succeeds with ERROR_NOT_ALL_ASSIGNED and
        // the restart is refused afterwards.
        ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr));
        EXPECT_EQ(c.adjustError, GetLastError());
        // The privilege was enabled in the process's token, not in the handle, so it stays on
        // after the close.
        CloseHandle(token);
    }
    // Cleared so that the error found after a refusal comes from ExitWindowsEx and not from the
    // adjustment.
    SetLastError(0);
    EXPECT_EQ(c.accepted, ExitWindowsEx(EWX_REBOOT, 0) != FALSE);
    if (c.accepted) {
        ASSERT_EQ(1u, m.system.restartRequests.size());
        EXPECT_EQ(DWORD(EWX_REBOOT), m.system.restartRequests[0].flags);
    } else {
        EXPECT_EQ(DWORD(ERROR_PRIVILEGE_NOT_HELD), GetLastError());
        EXPECT_TRUE(m.system.restartRequests.empty());
    }
}

// The error column counts in the two rows that enable the privilege on NT; in the other rows the 0
// is not compared.
INSTANTIATE_TEST_SUITE_P(Cases, SystemRestart,
                         ::testing::Values(RestartCase{"XP", false, false, 0, false},
                                           RestartCase{"XP", true, false, ERROR_SUCCESS, true},
                                           RestartCase{"10", true, true, ERROR_NOT_ALL_ASSIGNED, false},
                                           RestartCase{"98", false, false, 0, true},
                                           RestartCase{"95", false, true, 0, true}));

// --- Processes --------------------------------------------------------------

class SystemProcesses : public ::testing::Test {
protected:
    void SetUp() override { m = &Use("10"); }
    // Leaves the new handles in pi, and the caller has to close them. CreateProcessA may write to
    // its command line, so the text is copied into a writable buffer with its own zero. An empty
    // text is passed as null, which leaves the application name as the only source. Clearing pi
    // first keeps the handles of an earlier start from being taken for new ones after a failure.
    BOOL Start(const char* application, std::string commandLine, const char* directory = nullptr) {
        STARTUPINFOA si;
        memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        memset(&pi, 0, sizeof pi);
        line.assign(commandLine.begin(), commandLine.end());
        line.push_back(0);
        return CreateProcessA(application, commandLine.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, directory, &si, &pi);
    }
    vsim::Machine* m = nullptr;
    PROCESS_INFORMATION pi;
    std::vector<char> line;
};

TEST_F(SystemProcesses, BehaviourDecidesRunningTimeExitCodeAndEffect) {
    m->files.PutFile("C:\\Guise\\GUISE32.EXE", "MZ");
    m->files.PutFile("C:\\Guise\\aliases.dat", "x");
    // A behaviour is found by the bare file name regardless of case, so this entry governs
    // C:\Guise\GUISE32.EXE. It is set up before the start because the start action runs within
    // CreateProcessA.
    vsim::ProgramBehaviour& b = m->system.Program("guise32.exe");
    b.runningChecks = 2;
    b.exitCode = 7;
    b.onStart = [](vsim::Machine& machine) { machine.files.Remove("C:\\Guise\\aliases.dat"); };
    // Counted before the start, so the last check shows that closing the thread and process
    // handles gave both back.
    size_t before = m->handles.Count();
    ASSERT_TRUE(Start("C:\\Guise\\GUISE32.EXE", " /d"));
    EXPECT_FALSE(m->files.Exists("C:\\Guise\\aliases.dat")) << "the start action ran";
    ASSERT_EQ(1u, m->system.processesStarted.size());
    const vsim::ProcessStart& started = m->system.processesStarted[0];
    // The "?" stands in for an absent value, so a null argument fails the comparison and is not
    // mistaken for an empty text.
    EXPECT_EQ("C:\\Guise\\GUISE32.EXE", started.applicationName.value_or("?"));
    EXPECT_EQ(" /d", started.commandLine.value_or("?"));
    EXPECT_FALSE(started.currentDirectory.has_value());
    std::vector<DWORD> codes;
    for (int i = 0; i < 4; ++i) {
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        codes.push_back(code);
    }
    // Each query uses up one running check: two report STILL_ACTIVE, the third gives 7, and the
    // answer then stays. The wait with a timeout of 0 therefore finds the process ended.
    EXPECT_EQ((std::vector<DWORD>{STILL_ACTIVE, STILL_ACTIVE, 7, 7}), codes);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 0));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_EQ(before, m->handles.Count());
}

TEST_F(SystemProcesses, WaitingMovesTheVirtualClock) {
    m->files.PutFile("C:\\Tools\\slow.exe", "MZ");
    m->system.Program("slow.exe").runningChecks = 3;
    ASSERT_TRUE(Start(nullptr, "C:\\Tools\\slow.exe"));
    uint64_t t0 = m->system.tickCount;
    // With three running checks set, a wait of 100 ms runs out and moves the clock by exactly that
    // much. The infinite wait after it brings the process to its end instead of hanging.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 100));
    EXPECT_EQ(t0 + 100, m->system.tickCount);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, INFINITE));
    // Starts at 99 so that an answer that was never written is not taken for the default exit code
    // 0.
    DWORD code = 99;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(0u, code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(SystemProcesses, FindingTheProgram) {
    m->files.PutFile("C:\\Program Files\\Vendor\\setup.exe", "MZ");
    m->files.PutFile("C:\\Tools\\helper.exe", "MZ");
    struct Case {
        const char* application;
        const char* commandLine;
        const char* directory;
        DWORD error;  // 0: started
        const char* program;
    };
    // The first row has blanks but no quotes, so longer and longer pieces of the line are tried
    // until the file is found. The second and third rows leave out .exe, which is added for a name
    // from the command line. A separate application name is taken as it stands, without that
    // addition. A missing working directory fails the start even though the program exists.
    const Case cases[] = {
        {nullptr, "C:\\Program Files\\Vendor\\setup.exe /x", nullptr, 0, "C:\\Program Files\\Vendor\\setup.exe"},
        {nullptr, "\"C:\\Program Files\\Vendor\\setup\" /x", nullptr, 0, "C:\\Program Files\\Vendor\\setup.exe"},
        {nullptr, "helper -q", nullptr, 0, "C:\\Tools\\helper.exe"},  // the program's directory
        {nullptr, "notepad2", nullptr, ERROR_FILE_NOT_FOUND, ""},
        {"C:\\Tools\\helper", "", nullptr, ERROR_FILE_NOT_FOUND, ""},  // no default extension here
        {"C:\\Tools\\helper.exe", "", "C:\\nowhere", ERROR_DIRECTORY, ""},
        {"C:\\Tools", "", nullptr, ERROR_ACCESS_DENIED, ""},
    };
    for (const Case& c : cases) {
        // A failed start must add no record, so the count is compared in both branches.
        size_t count = m->system.processesStarted.size();
        SetLastError(0);
        BOOL ok = Start(c.application, c.commandLine, c.directory);
        EXPECT_EQ(c.error == 0, ok != FALSE) << c.commandLine;
        if (ok) {
            ASSERT_EQ(count + 1, m->system.processesStarted.size());
            EXPECT_EQ(c.program, m->system.processesStarted.back().program) << c.commandLine;
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        } else {
            EXPECT_EQ(c.error, GetLastError()) << c.commandLine;
            EXPECT_EQ(count, m->system.processesStarted.size());
        }
    }
    // A program the machine has no file for starts when its behaviour says it exists.
    m->system.Program("uninst.exe").exists = true;
    EXPECT_TRUE(Start(nullptr, "\"C:\\Program Files\\Scanner\\uninst.exe\" -remove"));
}

// --- Libraries ---------------------------------------------------------------

typedef void(CALLBACK* HookFn)(HWND, HINSTANCE, LPCSTR, int);

// Casts in two steps, by way of a plain function pointer. F is not checked against the export, so
// the result may be called only with the signature the export has.
template <class F>
F ProcAs(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

class SystemLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        m = &Use("10");
        m->files.PutFile("C:\\windows\\system32\\spool\\drivers\\x64\\3\\vhook.dll", "MZ");
        // The export is attached to the library's file name, apart from the file itself. Its
        // action gets the machine and the recorded call, and writes the received text to a file so
        // that the test can see it ran.
        m->system.AddExport("vhook.dll", "Cleanup", [](vsim::Machine& machine, const vsim::LibraryCall& call) {
            machine.files.PutFile("C:\\Tools\\cleaned.txt", call.text.value_or(""));
        });
        // Without an action the export does nothing but record its calls.
        m->system.AddExport("vhook.dll", "Other");
    }
    // Points at the machine that SetUp installed; after another Use it is no longer the current
    // one.
    vsim::Machine* m = nullptr;
};

TEST_F(SystemLibraries, HookExportRecordsItsArgumentsAndChangesTheMachine) {
    HMODULE lib = LoadLibraryA("C:\\windows\\system32\\spool\\drivers\\x64\\3\\vhook.dll");
    ASSERT_NE(nullptr, lib);
    auto cleanup = ProcAs<HookFn>(GetProcAddress(lib, "Cleanup"));
    auto other = ProcAs<HookFn>(GetProcAddress(lib, "Other"));
    ASSERT_NE(nullptr, cleanup);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(cleanup, other);
    EXPECT_EQ(cleanup, ProcAs<HookFn>(GetProcAddress(lib, "Cleanup"))) << "one function per export";
    // The window and instance are made-up numbers; the record keeps them as plain integers, so
    // nothing has to exist behind them.
    cleanup(reinterpret_cast<HWND>(0x1234), reinterpret_cast<HINSTANCE>(0x400000), "C:\\Tools\\", 0);
    other(nullptr, nullptr, nullptr, 5);

    // Library names match regardless of case, so this reaches the entry made as vhook.dll. Export
    // names do not, as the lookup of "cleanup" shows further down.
    const auto& calls = m->system.libraries["VHOOK.DLL"].calls;
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("Cleanup", calls[0].exportName);
    EXPECT_EQ(0x1234u, calls[0].window);
    EXPECT_EQ(0x400000u, calls[0].instance);
    EXPECT_EQ("C:\\Tools\\", calls[0].text.value_or("?"));
    EXPECT_EQ(0, calls[0].value);
    EXPECT_EQ("Other", calls[1].exportName);
    // A null text is recorded as absent, which keeps it apart from an empty one.
    EXPECT_FALSE(calls[1].text.has_value());
    EXPECT_EQ(5, calls[1].value);
    EXPECT_EQ("C:\\Tools\\", m->files.Read("C:\\Tools\\cleaned.txt"));

    auto j = m->ToJson();
    EXPECT_EQ("Cleanup", j["system"]["libraries"]["vhook.dll"]["calls"][0]["export"]);

    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(lib, "cleanup")) << "export names are case-sensitive";
    EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
    char path[MAX_PATH];
    EXPECT_EQ(DWORD(strlen("C:\\windows\\system32\\spool\\drivers\\x64\\3\\vhook.dll")),
              GetModuleFileNameA(lib, path, sizeof path));
    // The missing .dll is added to the name. GetModuleHandleA takes no reference, so the single
    // FreeLibrary that follows is enough to unload the library.
    EXPECT_EQ(lib, GetModuleHandleA("vhook"));
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(nullptr, GetModuleHandleA("vhook.dll")) << "unloaded with the last reference";
}

TEST_F(SystemLibraries, SearchOrderAndMissingFiles) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA("vhook.dll")) << "the driver directory is not on the search path";
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
    m->files.PutFile("C:\\Tools\\vhook.dll", "MZ");
    // Counted before the first load, so that the last check shows the module's handle is gone
    // after two loads and two releases.
    size_t handles = m->handles.Count();
    HMODULE lib = LoadLibraryA("VHOOK");
    ASSERT_NE(nullptr, lib) << "found in the program's directory";
    char path[MAX_PATH];
    GetModuleFileNameA(lib, path, sizeof path);
    EXPECT_STREQ("C:\\Tools\\vhook.dll", path);
    // A second load of the same file returns the same handle and adds a reference, although the
    // first load named it differently. It therefore takes two FreeLibrary calls to unload it.
    EXPECT_EQ(lib, LoadLibraryA("C:\\Tools\\vhook.dll"));
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(lib, GetModuleHandleA("vhook.dll")) << "one reference left";
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(handles, m->handles.Count());
}

TEST_F(SystemLibraries, SystemLibrariesFollowTheMachine) {
    // The flag overrules the version: the library is missing here although the preset is 10.
    m->system.mscmsAvailable = false;
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA("mscms.dll"));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());

    Use("2000");
    HMODULE setupapi = LoadLibraryA("setupapi.dll");
    ASSERT_NE(nullptr, setupapi);
    EXPECT_NE(nullptr, GetProcAddress(setupapi, "SetupGetInfFileListA"));
    // The library loads on 2000 and still lacks this function, so a caller has to test the
    // looked-up address and not only the module handle.
    EXPECT_EQ(nullptr, GetProcAddress(setupapi, "SetupUninstallOEMInfA")) << "arrived with XP";
    FreeLibrary(setupapi);
    Use("95");
    EXPECT_EQ(nullptr, LoadLibraryA("setupapi.dll"));
    EXPECT_EQ(nullptr, LoadLibraryA("mscms.dll"));
}

// --- setupapi -----------------------------------------------------------------

TEST(SystemSetupApi, UninstallOemInfRemovesTheInfAndItsCompanion) {
    vsim::Machine& m = Use("10");
    m.files.PutFile("C:\\windows\\inf\\oem5.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
    // The PNF is the precompiled form of the INF. No call names it, so its removal has to follow
    // from that of oem5.inf.
    m.files.PutFile("C:\\windows\\inf\\oem5.PNF", "binary");
    m.files.PutFile("C:\\windows\\inf\\oem6.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
    // Written in upper case while the calls use lower case: the comparison ignores case.
    m.system.setupapi.infsInUse = {"OEM6.INF"};
    struct Case {
        const char* inf;
        DWORD flags;
        DWORD error;  // 0: removed, with the last error set to 0
    };
    // The rows build on each other and must keep their order. The second asks for oem5.inf after
    // the first has removed it. oem6.inf is refused while in use, then refused because a path was
    // given where a bare name is needed, and goes at last by force.
    const Case cases[] = {{"oem5.inf", SUOI_FORCEDELETE, 0},
                          {"oem5.inf", SUOI_FORCEDELETE, ERROR_FILE_NOT_FOUND},
                          {"oem6.inf", 0, ERROR_INF_IN_USE_BY_DEVICES},
                          {"C:\\windows\\inf\\oem6.inf", SUOI_FORCEDELETE, ERROR_INVALID_PARAMETER},
                          {"oem6.inf", SUOI_FORCEDELETE, 0}};
    for (const Case& c : cases) {
        // No row expects this value, so the rows that succeed also prove that the last error was
        // set to 0.
        SetLastError(0xdeadbeef);
        EXPECT_EQ(c.error == 0, SetupUninstallOEMInfA(c.inf, c.flags, nullptr) != FALSE) << c.inf;
        EXPECT_EQ(c.error, GetLastError()) << c.inf;
    }
    EXPECT_FALSE(m.files.Exists("C:\\windows\\inf\\oem5.inf"));
    EXPECT_FALSE(m.files.Exists("C:\\windows\\inf\\oem5.PNF"));
    EXPECT_FALSE(m.files.Exists("C:\\windows\\inf\\oem6.inf"));
    // Refused calls are recorded as well, so five rows leave five records. Index 2 is the refusal
    // of the INF in use.
    ASSERT_EQ(5u, m.system.setupapi.calls.size());
    EXPECT_TRUE(m.system.setupapi.calls[0].result);
    EXPECT_FALSE(m.system.setupapi.calls[2].result);

    // Only an administrator may uninstall an INF.
    m.files.PutFile("C:\\windows\\inf\\oem7.inf", "x");
    // The filtered administrator still has the group listed, so the refusal shows that effective
    // membership decides. Force does not help against it.
    m.system.token = vsim::TokenPreset("filtered-admin");
    EXPECT_FALSE(SetupUninstallOEMInfA("oem7.inf", SUOI_FORCEDELETE, nullptr));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

// --- Clock, memory, text ---------------------------------------------------------

TEST(SystemClock, SleepAndPollingMoveTheVirtualClock) {
    vsim::Machine& m = Use("10");
    // The clock starts 256 ms before the 32-bit limit. Two readings use up 32 of them, and the
    // sleep of 1000 crosses the limit.
    m.system.tickCount = 0xFFFFFF00ull;
    m.system.tickStep = 16;
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    EXPECT_EQ(16u, b - a) << "each reading lets some time pass";
    Sleep(1000);
    DWORD c = GetTickCount();
    // Unsigned subtraction gives the right distance across the wrap: the sleep and one step of 16.
    // Comparing the counts themselves would not, as the next check shows.
    EXPECT_EQ(1016u, c - b);
    EXPECT_LT(c, a) << "the 32-bit count wraps around after 49.7 days";
    // Three readings of 16 and the sleep of 1000 add up here in 64 bits, where nothing wraps.
    EXPECT_EQ(0xFFFFFF00ull + 16 + 16 + 1000 + 16, GetTickCount64());
}

TEST(SystemMemory, GlobalMemoryStatusReportsTheMachineFigures) {
    vsim::Machine& m = Use("10");
    // 16 GB is more than a 32-bit field can hold. The 16777216 KB expected below come out only if
    // the figure passes through uncut.
    m.system.memory.availPhys = 16ull << 30;
    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(sizeof ms, ms.dwLength);
    EXPECT_EQ(16777216u, ms.dwAvailPhys / 1024);
    EXPECT_EQ(m.system.memory.totalPageFile, ms.dwTotalPageFile);
}

TEST(SystemText, DoubleByteCodePage) {
    vsim::Machine& m = Use("10");
    // "中A" in code page 936, then "@".
    char text[] = "\xD6\xD0" "A@";
    m.system.ansiCodePage = 936;
    // 0xD6 is a lead byte in code page 936, so one step covers two bytes and ends at the "A".
    EXPECT_EQ(text + 2, CharNextA(text));
    // The start of the text is needed because a byte seen alone does not tell whether it is a
    // trail byte.
    EXPECT_EQ(text, CharPrevA(text, text + 2));
    CharLowerA(text);
    EXPECT_STREQ("\xD6\xD0" "a@", text) << "the double-byte character keeps its bytes";
    char trail[] = "\x81\x40";  // '@' as a trail byte is no '@'
    EXPECT_EQ(trail + 2, CharNextA(trail));
    m.system.ansiCodePage = 1252;
    // The same two bytes are two characters in code page 1252, so the step is 1. The code page is
    // read at each call, and a change takes effect at once.
    EXPECT_EQ(trail + 1, CharNextA(trail));
    // In code page 1252, 0xC9 and 0xE9 are the capital and small e with acute accent, so lowering
    // reaches beyond ASCII.
    char latin[] = "\xC9t\xC9";
    CharLowerA(latin);
    EXPECT_STREQ("\xE9t\xE9", latin);
    // When the pointer holds no more than a character code, CharLowerA takes it for the character
    // itself and returns the lowered one in the same form, without reading memory.
    EXPECT_EQ(reinterpret_cast<LPSTR>(uintptr_t('q')), CharLowerA(reinterpret_cast<LPSTR>(uintptr_t('Q'))));
    // The host's own code page: a UTF-8 character is one step, an "@" after it is seen.
    m.system.ansiCodePage = 65001;
    char utf8[] = "\xE6\x89\x93@";  // "打@"
    EXPECT_EQ(utf8 + 3, CharNextA(utf8));
    EXPECT_EQ(utf8, CharPrevA(utf8, utf8 + 3));
    EXPECT_EQ(utf8 + 4, CharNextA(utf8 + 3));
}

TEST(SystemVersionResource, ProgramFileVersionAsTheAboutBoxShowsIt) {
    vsim::Machine& m = Use("10");
    m.system.programFileVersion = "2.1.10.3";
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    DWORD size = GetFileVersionInfoSizeA(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The result points into data and is no copy, so data has to outlive fixed.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
    char text[64];
    wsprintfA(text, "%u.%02u.%02u.%02u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    EXPECT_STREQ("2.01.10.03", text);

    // A file without version information.
    SetLastError(0);
    // The file need not be a program: the query fails with size 0, and the last error says that
    // the resource is missing.
    EXPECT_EQ(0u, GetFileVersionInfoSizeA("C:\\windows\\win.ini", nullptr));
    EXPECT_EQ(DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
}

// --- Machine files ---------------------------------------------------------------

TEST(SystemJson, ReadablePathsAndPartialDescriptions) {
    vsim::Machine& m = Use("10");
    // Taken before the token is opened. The comparison then shows that opening and closing it
    // leave nothing behind besides the enabled privilege.
    auto before = m.ToJson();
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
    TOKEN_PRIVILEGES tp;
    tp.PrivilegeCount = 1;
    LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid);
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    CloseHandle(token);
    ExitWindowsEx(EWX_REBOOT, 0);
    auto lines = vsim::DiffJson(before, m.ToJson());
    // A leading "+" marks something added and "~" a changed value with its old and new state.
    // EWX_REBOOT is the 2 in the first line.
    EXPECT_EQ((std::vector<std::string>{
                  "+ system.restartRequests[0] {\"flags\":2,\"reason\":0}",
                  "~ system.token.privileges.SeShutdownPrivilege: \"disabled\" -> \"enabled\"",
              }),
              lines);

    // The preset supplies the whole base, and the keys beside it change single entries: null takes
    // a group away, a named folder replaces one path, and what is not mentioned stays as the
    // preset had it.
    auto described = vsim::Machine::FromJson(nlohmann::json::parse(R"({"system": {
        "preset": "98",
        "token": {"preset": "filtered-admin", "groups": {"S-1-5-32-545": null}},
        "shellFolders": {"CSIDL_FONTS": "D:\\Fonts"},
        "programs": {"GUISE32.EXE": {"runningChecks": 3}},
        "libraries": {"vhook.dll": {"exports": ["Cleanup"]}}}})"));
    const vsim::SystemState& s = described->system;
    EXPECT_EQ(1u, s.version.dwPlatformId);
    EXPECT_EQ("C:\\WINDOWS\\SYSTEM", s.systemDir);
    EXPECT_EQ("D:\\Fonts", s.shellFolders.at(CSIDL_FONTS));
    EXPECT_EQ("C:\\WINDOWS\\SendTo", s.shellFolders.at(CSIDL_SENDTO)) << "the preset's other folders stay";
    // Asserted because the next line reads through the returned pointer.
    ASSERT_NE(nullptr, s.token.FindGroup("S-1-5-32-544"));
    EXPECT_EQ(SE_GROUP_USE_FOR_DENY_ONLY, s.token.FindGroup("S-1-5-32-544")->attributes);
    EXPECT_EQ(nullptr, s.token.FindGroup("S-1-5-32-545"));
    EXPECT_EQ(3u, s.programs.at("guise32.exe").runningChecks);
    EXPECT_EQ(1u, s.libraries.at("VHOOK.DLL").exports.count("Cleanup"));

    // What is saved reads back the same.
    vsim::Machine copy;
    // Read into a machine built without a version, so whatever the saved form leaves out would
    // show up as a difference in the comparison.
    from_json(described->ToJson()["system"], copy.system);
    EXPECT_EQ(described->ToJson()["system"], nlohmann::json(copy.system));
    // Attributes are saved by their constant's name and not as a number, which keeps a machine
    // file readable.
    EXPECT_EQ("SE_GROUP_USE_FOR_DENY_ONLY",
              described->ToJson()["system"]["token"]["groups"]["S-1-5-32-544"].get<std::string>());
}

}  // namespace
