// VSPOOL0M.dll on a real system (Wine in CI): where the 32-bit program asks for the
// local default environment, the library reaches the native spooler environment
// under WOW64, and on a 32-bit system it passes every call on unchanged.
//
//   vspool_tests.exe [--view=wow64|win32] [--helper64=PATH] [GoogleTest flags]
//
// --view names the system the run is meant for, so that a run in the wrong kind of
// Wine prefix fails instead of testing the other case. Under WOW64 the drivers and
// print processors of the native environment are installed by a 64-bit process,
// the 64-bit build's vspool_helper.exe named by --helper64; on a 32-bit system,
// which has no such process, the test installs them itself for "Windows x64".
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/vspool/environment.h"
#include "platform/win.h"
#include "support/conformance.h"

namespace {

std::string g_view;
std::string g_helper64;

const char kNativeDriver[] = "VSPOOL Test x64 Driver";
const char kOwnDriver[] = "VSPOOL Test x86 Driver";
const char kNativeProcessor[] = "VSPOOLPROC";

std::string EnvName(const char* env) { return env ? (*env ? env : "\"\"") : "(none)"; }

// --- The decision, without a system -----------------------------------------

TEST(VspoolEnvironment, FollowsWow64AndTheNativeProcessor) {
    const struct {
        bool wow64;
        WORD architecture;
        const char* expected;
    } cases[] = {
        {false, vspool::kArchitectureIntel, nullptr},
        {false, vspool::kArchitectureAmd64, nullptr},
        {true, vspool::kArchitectureAmd64, "Windows x64"},
        {true, vspool::kArchitectureArm64, "Windows ARM64"},
        // WOW64 on Itanium and on machines the program does not know: unchanged.
        {true, vspool::kArchitectureIa64, nullptr},
        {true, vspool::kArchitectureIntel, nullptr},
        {true, vspool::kArchitectureUnknown, nullptr},
    };
    for (const auto& c : cases) {
        const char* got = vspool::NativeEnvironmentFor(c.wow64, c.architecture);
        EXPECT_EQ(EnvName(c.expected), EnvName(got)) << "wow64 " << c.wow64 << ", architecture " << c.architecture;
    }
}

TEST(VspoolEnvironment, MachineTypesGiveTheirArchitecture) {
    const struct {
        USHORT machine;
        WORD architecture;
    } cases[] = {
        {vspool::kMachineI386, vspool::kArchitectureIntel},   {vspool::kMachineAmd64, vspool::kArchitectureAmd64},
        {vspool::kMachineArm64, vspool::kArchitectureArm64},  {vspool::kMachineIa64, vspool::kArchitectureIa64},
        {vspool::kMachineUnknown, vspool::kArchitectureUnknown}, {0x01C4, vspool::kArchitectureUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(c.architecture, vspool::ArchitectureOfMachine(c.machine)) << c.machine;
}

// What a spooler call received, and how it answered.
struct FakeCall {
    std::vector<std::string> received;
    std::vector<std::pair<BOOL, DWORD>> answers;  // one per call, in order
    BOOL operator()(LPSTR environment) {
        received.push_back(EnvName(environment));
        auto answer = answers.at(received.size() - 1);
        SetLastError(answer.second);
        return answer.first;
    }
};

TEST(VspoolEnvironment, OnlyTheDefaultIsReplacedAndARefusalFallsBack) {
    static char empty[] = "", x86[] = "Windows NT x86", win40[] = "Windows 4.0";
    const struct {
        const char* what;
        LPSTR environment;
        const char* native;
        std::vector<std::pair<BOOL, DWORD>> answers;
        std::vector<std::string> received;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"no environment", nullptr, "Windows x64", {{TRUE, 0}}, {"Windows x64"}, TRUE, 0},
        {"empty environment", empty, "Windows x64", {{TRUE, 0}}, {"Windows x64"}, TRUE, 0},
        {"ARM64", nullptr, "Windows ARM64", {{TRUE, 0}}, {"Windows ARM64"}, TRUE, 0},
        {"named x86", x86, "Windows x64", {{TRUE, 0}}, {"Windows NT x86"}, TRUE, 0},
        {"named 4.0", win40, "Windows x64", {{FALSE, ERROR_UNKNOWN_PRINTER_DRIVER}}, {"Windows 4.0"}, FALSE,
         ERROR_UNKNOWN_PRINTER_DRIVER},
        {"32-bit system", nullptr, nullptr, {{TRUE, 0}}, {"(none)"}, TRUE, 0},
        {"32-bit system, empty", empty, nullptr, {{TRUE, 0}}, {"\"\""}, TRUE, 0},
        // The size protocol's first answer is a failure that must reach the caller.
        {"size asked", nullptr, "Windows x64", {{FALSE, ERROR_INSUFFICIENT_BUFFER}}, {"Windows x64"}, FALSE,
         ERROR_INSUFFICIENT_BUFFER},
        {"not there natively", nullptr, "Windows x64", {{FALSE, ERROR_UNKNOWN_PRINTER_DRIVER}}, {"Windows x64"},
         FALSE, ERROR_UNKNOWN_PRINTER_DRIVER},
        {"native refused", nullptr, "Windows x64", {{FALSE, ERROR_INVALID_ENVIRONMENT}, {TRUE, 0}},
         {"Windows x64", "(none)"}, TRUE, 0},
        {"native refused, empty", empty, "Windows x64", {{FALSE, ERROR_INVALID_ENVIRONMENT}, {FALSE, 1234}},
         {"Windows x64", "\"\""}, FALSE, 1234},
        {"named refused", x86, "Windows x64", {{FALSE, ERROR_INVALID_ENVIRONMENT}}, {"Windows NT x86"}, FALSE,
         ERROR_INVALID_ENVIRONMENT},
    };
    for (const auto& c : cases) {
        FakeCall call{{}, c.answers};
        SetLastError(0xdead);
        BOOL result = vspool::WithNativeEnvironment(c.environment, c.native, std::ref(call));
        DWORD error = GetLastError();
        EXPECT_EQ(c.result, result) << c.what;
        EXPECT_EQ(c.received, call.received) << c.what;
        if (!c.result) {
            EXPECT_EQ(c.error, error) << c.what;
        }
    }
}

// --- The library on the system ----------------------------------------------

// The native environment as the documented calls report it to this process, found
// independently of the library's own code.
bool UnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

const char* Native() {
    if (!UnderWow64()) return nullptr;
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    // The only native machine that Wine on x86 offers.
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? "Windows x64" : nullptr;
}

template <class Function>
Function As(FARPROC p) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(p));
}

// Where a call of the function named in this program goes: the linker's import stub
// (jmp dword ptr [slot]) is followed to the address that the loader put in the slot.
template <class Function>
FARPROC CallTarget(Function f) {
    const BYTE* code = reinterpret_cast<const BYTE*>(reinterpret_cast<void*>(f));
    if (code[0] == 0xFF && code[1] == 0x25) {
        void* const* slot = *reinterpret_cast<void* const* const*>(code + 2);
        return reinterpret_cast<FARPROC>(*slot);
    }
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

using EnumFunction = BOOL(WINAPI*)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD);
using DirectoryFunction = BOOL(WINAPI*)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD);
using DeleteFunction = BOOL(WINAPI*)(LPSTR, LPSTR, LPSTR);

class VspoolTest : public Conformance {
protected:
    void TearDown() override {
        RemoveTestEntries();
        Conformance::TearDown();
    }

    static void RemoveTestEntries() {
        DeletePrinterDriverA(nullptr, const_cast<LPSTR>("Windows x64"), const_cast<LPSTR>(kNativeDriver));
        DeletePrinterDriverA(nullptr, const_cast<LPSTR>("Windows NT x86"), const_cast<LPSTR>(kOwnDriver));
        DeletePrintProcessorA(nullptr, const_cast<LPSTR>("Windows x64"), const_cast<LPSTR>(kNativeProcessor));
    }

    // Runs the 64-bit helper with `arguments`; its exit code, or -1 when it did not run.
    static int Helper64(const std::string& arguments) {
        std::string line = "\"" + g_helper64 + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return -1;
        WaitForSingleObject(process.hProcess, 60000);
        DWORD code = DWORD(-1);
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return int(code);
    }

    bool MakeFile(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        BOOL ok = WriteFile(h, "MZ", 2, &written, nullptr);
        CloseHandle(h);
        return ok && written == 2;
    }

    // A version-3 driver, installed by this process for a named environment.
    void AddDriver(const char* environment, const char* name) {
        std::string driver = Scratch() + "\\vspdrv.dll", data = Scratch() + "\\vspdrv.ppd",
                    config = Scratch() + "\\vspui.dll";
        ASSERT_TRUE(MakeFile(driver) && MakeFile(data) && MakeFile(config));
        DRIVER_INFO_3A info = {};
        info.cVersion = 3;
        info.pName = const_cast<LPSTR>(name);
        info.pEnvironment = const_cast<LPSTR>(environment);
        info.pDriverPath = &driver[0];
        info.pDataFile = &data[0];
        info.pConfigFile = &config[0];
        ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES))
            << name << " for " << environment << ": error " << GetLastError();
    }

    // kNativeDriver for "Windows x64" (by a 64-bit process under WOW64) and kOwnDriver
    // for "Windows NT x86".
    void AddBothDrivers() {
        if (UnderWow64()) {
            ASSERT_FALSE(g_helper64.empty()) << "under WOW64 the test needs --helper64=PATH of vspool_helper.exe";
            ASSERT_EQ(0, Helper64("add-driver \"" + std::string(kNativeDriver) + "\" \"" + Scratch() + "\""));
            ASSERT_EQ(0, Helper64("has-driver \"" + std::string(kNativeDriver) + "\""));
        } else {
            ASSERT_NO_FATAL_FAILURE(AddDriver("Windows x64", kNativeDriver));
        }
        ASSERT_NO_FATAL_FAILURE(AddDriver("Windows NT x86", kOwnDriver));
    }

    // The names that an enumeration (level 1) lists, and each record's environment
    // at level 2 for the drivers.
    static std::vector<std::string> Names(EnumFunction call, LPSTR environment, DWORD level = 1) {
        std::vector<std::string> names;
        DWORD needed = 0, returned = 0;
        if (call(nullptr, environment, level, nullptr, 0, &needed, &returned) || needed == 0) return names;
        std::vector<BYTE> buffer(needed);
        if (!call(nullptr, environment, level, buffer.data(), needed, &needed, &returned)) {
            ADD_FAILURE() << "enumeration with the size asked for failed: " << GetLastError();
            return names;
        }
        for (DWORD i = 0; i < returned; ++i) {
            if (level == 2) {
                const auto& d = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data())[i];
                names.push_back(std::string(d.pName) + " | " + d.pEnvironment);
            } else {
                // DRIVER_INFO_1A and PRINTPROCESSOR_INFO_1A are both the name alone.
                names.push_back(reinterpret_cast<const DRIVER_INFO_1A*>(buffer.data())[i].pName);
            }
        }
        return names;
    }

    static bool Lists(const std::vector<std::string>& names, const std::string& name) {
        for (const auto& n : names)
            if (lstrcmpiA(n.c_str(), name.c_str()) == 0) return true;
        return false;
    }

    static std::string Directory(DirectoryFunction call, LPSTR environment) {
        char text[MAX_PATH * 2] = {};
        DWORD needed = 0;
        if (!call(nullptr, environment, 1, reinterpret_cast<LPBYTE>(text), MAX_PATH, &needed)) return "";
        return text;
    }

    static bool EndsWith(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && lstrcmpiA(text.c_str() + text.size() - tail.size(), tail.c_str()) == 0;
    }
};

TEST_F(VspoolTest, RunsOnTheSystemItWasStartedFor) {
    if (!g_view.empty()) {
        ASSERT_TRUE(g_view == "wow64" || g_view == "win32") << g_view;
        EXPECT_EQ(g_view == "wow64", UnderWow64());
    }
    // The library's own decision agrees with the documented calls.
    EXPECT_EQ(EnvName(Native()), EnvName(vspool::NativeEnvironment()));
}

TEST_F(VspoolTest, TheProgramsCallsBindToTheLibrary) {
    HMODULE vspool = GetModuleHandleA("VSPOOL0M.dll");
    ASSERT_NE(nullptr, vspool);
    const struct {
        const char* name;
        FARPROC imported;
    } cases[] = {
        // The printer and job calls of the printer deletion and the print-processor switch.
        {"EnumPrintersA", CallTarget(&::EnumPrintersA)},
        {"EnumPrintersW", CallTarget(&::EnumPrintersW)},
        {"OpenPrinterA", CallTarget(&::OpenPrinterA)},
        {"ClosePrinter", CallTarget(&::ClosePrinter)},
        {"GetPrinterA", CallTarget(&::GetPrinterA)},
        {"SetPrinterA", CallTarget(&::SetPrinterA)},
        {"GetPrinterDataA", CallTarget(&::GetPrinterDataA)},
        {"GetPrinterDriverA", CallTarget(&::GetPrinterDriverA)},
        {"EnumJobsA", CallTarget(&::EnumJobsA)},
        {"SetJobA", CallTarget(&::SetJobA)},
        {"DeletePrinter", CallTarget(&::DeletePrinter)},
        {"DeletePrinterConnectionA", CallTarget(&::DeletePrinterConnectionA)},
        // The calls that take an environment.
        {"EnumPrinterDriversA", CallTarget(&::EnumPrinterDriversA)},
        {"DeletePrinterDriverA", CallTarget(&::DeletePrinterDriverA)},
        {"EnumPrintProcessorsA", CallTarget(&::EnumPrintProcessorsA)},
        {"DeletePrintProcessorA", CallTarget(&::DeletePrintProcessorA)},
        {"DeleteMonitorA", CallTarget(&::DeleteMonitorA)},
        {"GetPrinterDriverDirectoryA", CallTarget(&::GetPrinterDriverDirectoryA)},
        {"GetPrintProcessorDirectoryA", CallTarget(&::GetPrintProcessorDirectoryA)},
    };
    for (const auto& c : cases) EXPECT_EQ(GetProcAddress(vspool, c.name), c.imported) << c.name;
}

// The environments as the program passes them, and the named ones that must pass
// unchanged.
struct ListingCase {
    const char* environment;
    bool nativeUnderWow64, ownUnderWow64;  // kNativeDriver, kOwnDriver listed under WOW64
    bool nativeOn32, ownOn32;              // the same on a 32-bit system
};

const ListingCase kListingCases[] = {
    {nullptr, true, false, false, true},
    {"", true, false, false, true},
    {"Windows NT x86", false, true, false, true},
    {"Windows x64", true, false, true, false},
    {"Windows 4.0", false, false, false, false},
};

TEST_F(VspoolTest, TheDefaultListsTheDriversOfTheNativeEnvironment) {
    ASSERT_NO_FATAL_FAILURE(AddBothDrivers());
    bool wow64 = UnderWow64();
    for (const auto& c : kListingCases) {
        SCOPED_TRACE(EnvName(c.environment));
        auto names = Names(EnumPrinterDriversA, const_cast<LPSTR>(c.environment), 2);
        bool native = wow64 ? c.nativeUnderWow64 : c.nativeOn32, own = wow64 ? c.ownUnderWow64 : c.ownOn32;
        EXPECT_EQ(native, Lists(names, std::string(kNativeDriver) + " | Windows x64"));
        EXPECT_EQ(own, Lists(names, std::string(kOwnDriver) + " | Windows NT x86"));
    }
}

TEST_F(VspoolTest, TheDefaultDeletesTheDriversOfTheNativeEnvironment) {
    static char empty[] = "";
    for (LPSTR environment : {static_cast<LPSTR>(nullptr), empty}) {
        SCOPED_TRACE(EnvName(environment));
        ASSERT_NO_FATAL_FAILURE(AddBothDrivers());
        bool wow64 = UnderWow64();
        // Under WOW64 the default reaches only the native driver, on a 32-bit system
        // only the system's own.
        EXPECT_EQ(wow64, DeletePrinterDriverA(nullptr, environment, const_cast<LPSTR>(kNativeDriver)) != FALSE);
        EXPECT_EQ(!wow64, DeletePrinterDriverA(nullptr, environment, const_cast<LPSTR>(kOwnDriver)) != FALSE);
        EXPECT_EQ(!wow64, Lists(Names(EnumPrinterDriversA, const_cast<LPSTR>("Windows x64")), kNativeDriver));
        EXPECT_EQ(wow64, Lists(Names(EnumPrinterDriversA, const_cast<LPSTR>("Windows NT x86")), kOwnDriver));
        // The 64-bit process no longer sees it either.
        if (wow64) {
            EXPECT_EQ(1, Helper64("has-driver \"" + std::string(kNativeDriver) + "\""));
        }
        RemoveTestEntries();
    }
}

TEST_F(VspoolTest, TheDefaultDirectoriesAreTheNativeOnes) {
    bool wow64 = UnderWow64();
    const struct {
        const char* environment;
        const char* drivers;
        const char* processors;
    } cases[] = {
        {nullptr, wow64 ? "\\spool\\drivers\\x64" : "\\spool\\drivers\\w32x86",
         wow64 ? "\\spool\\prtprocs\\x64" : "\\spool\\prtprocs\\w32x86"},
        {"", wow64 ? "\\spool\\drivers\\x64" : "\\spool\\drivers\\w32x86",
         wow64 ? "\\spool\\prtprocs\\x64" : "\\spool\\prtprocs\\w32x86"},
        {"Windows NT x86", "\\spool\\drivers\\w32x86", "\\spool\\prtprocs\\w32x86"},
        {"Windows 4.0", "\\spool\\drivers\\win40", "\\spool\\prtprocs\\win40"},
        {"Windows x64", "\\spool\\drivers\\x64", "\\spool\\prtprocs\\x64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EnvName(c.environment));
        LPSTR env = const_cast<LPSTR>(c.environment);
        std::string drivers = Directory(GetPrinterDriverDirectoryA, env);
        std::string processors = Directory(GetPrintProcessorDirectoryA, env);
        EXPECT_TRUE(EndsWith(drivers, c.drivers)) << drivers;
        EXPECT_TRUE(EndsWith(processors, c.processors)) << processors;
        if (wow64 && vspool::IsLocalDefault(c.environment)) {
            // The very directories of a 64-bit process.
            EXPECT_EQ(0, Helper64("driver-directory-is \"" + drivers + "\""));
            EXPECT_EQ(0, Helper64("processor-directory-is \"" + processors + "\""));
        }
    }
}

TEST_F(VspoolTest, TheDefaultListsThePrintProcessorsOfTheNativeEnvironment) {
    bool wow64 = UnderWow64();
    if (wow64) {
        ASSERT_FALSE(g_helper64.empty()) << "under WOW64 the test needs --helper64=PATH of vspool_helper.exe";
        ASSERT_EQ(0, Helper64(std::string("add-processor ") + kNativeProcessor));
    } else {
        std::string dir = Directory(GetPrintProcessorDirectoryA, const_cast<LPSTR>("Windows x64"));
        ASSERT_FALSE(dir.empty());
        CreateDirectoryA(dir.c_str(), nullptr);
        std::string file = std::string(kNativeProcessor) + ".dll";
        ASSERT_TRUE(MakeFile(dir + "\\" + file));
        ASSERT_TRUE(AddPrintProcessorA(nullptr, const_cast<LPSTR>("Windows x64"), &file[0],
                                       const_cast<LPSTR>(kNativeProcessor)))
            << GetLastError();
    }
    for (const auto& c : kListingCases) {
        SCOPED_TRACE(EnvName(c.environment));
        auto names = Names(EnumPrintProcessorsA, const_cast<LPSTR>(c.environment));
        EXPECT_EQ(wow64 ? c.nativeUnderWow64 : c.nativeOn32, Lists(names, kNativeProcessor));
    }
    // Wine's DeletePrintProcessorA removes nothing (and reports success), so only
    // the listing shows which environment a print-processor call reaches there.
}

// Every call that the library maps answers, for each environment the program may
// pass, exactly as the system's own function answers for the environment that
// should reach it: the native one in place of the default under WOW64, otherwise
// the one passed (an unknown name too).
TEST_F(VspoolTest, EveryMappedCallAnswersAsTheSystemForTheEnvironmentPassed) {
    ASSERT_NO_FATAL_FAILURE(AddBothDrivers());
    HMODULE vspool = GetModuleHandleA("VSPOOL0M.dll");
    HMODULE winspool = LoadLibraryA("winspool.drv");
    ASSERT_TRUE(vspool && winspool);
    enum Kind { kEnumeration, kDirectory, kDeletion };
    const struct {
        const char* function;
        Kind kind;
        const char* missing;  // what a deletion names: nothing installed
    } functions[] = {
        {"EnumPrinterDriversA", kEnumeration, nullptr},
        {"EnumPrintProcessorsA", kEnumeration, nullptr},
        {"GetPrinterDriverDirectoryA", kDirectory, nullptr},
        {"GetPrintProcessorDirectoryA", kDirectory, nullptr},
        {"DeletePrinterDriverA", kDeletion, "VSPOOL no such driver"},
        {"DeletePrintProcessorA", kDeletion, "VSPOOLNOPROC"},
        {"DeleteMonitorA", kDeletion, "VSPOOL no such monitor"},
    };
    const char* const environments[] = {nullptr, "", "Windows NT x86", "Windows 4.0", "Windows x64", "Windows VUINST"};
    struct Answer {
        BOOL ok;
        DWORD error;
        std::vector<std::string> items;
        bool operator==(const Answer& o) const { return ok == o.ok && error == o.error && items == o.items; }
    };
    auto ask = [](FARPROC function, Kind kind, const char* missing, const char* environment) {
        LPSTR env = const_cast<LPSTR>(environment);
        Answer a{FALSE, 0, {}};
        DWORD needed = 0, returned = 0;
        SetLastError(0xdead);
        switch (kind) {
        case kEnumeration:
            a.ok = As<EnumFunction>(function)(nullptr, env, 1, nullptr, 0, &needed, &returned);
            a.error = GetLastError();
            a.items = Names(As<EnumFunction>(function), env);
            break;
        case kDirectory: {
            a.ok = As<DirectoryFunction>(function)(nullptr, env, 1, nullptr, 0, &needed);
            a.error = GetLastError();
            a.items.push_back(Directory(As<DirectoryFunction>(function), env));
            break;
        }
        case kDeletion:
            a.ok = As<DeleteFunction>(function)(nullptr, env, const_cast<LPSTR>(missing));
            a.error = GetLastError();
            break;
        }
        return a;
    };
    auto show = [](const Answer& a) {
        std::string s = std::string(a.ok ? "TRUE" : "FALSE") + ", error " + std::to_string(a.error) + ":";
        for (const auto& i : a.items) s += " [" + i + "]";
        return s;
    };
    for (const auto& f : functions) {
        FARPROC wrapped = GetProcAddress(vspool, f.function), system = GetProcAddress(winspool, f.function);
        ASSERT_TRUE(wrapped && system) << f.function;
        for (const char* environment : environments) {
            const char* reaching = vspool::IsLocalDefault(environment) && Native() ? Native() : environment;
            Answer got = ask(wrapped, f.kind, f.missing, environment);
            Answer expected = ask(system, f.kind, f.missing, reaching);
            EXPECT_TRUE(got == expected) << f.function << " " << EnvName(environment) << "\n  library: " << show(got)
                                         << "\n  system for " << EnvName(reaching) << ": " << show(expected);
        }
    }
    FreeLibrary(winspool);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--view=", 0) == 0) {
            g_view = arg.substr(7);
        } else if (arg.rfind("--helper64=", 0) == 0) {
            g_helper64 = arg.substr(11);
        } else {
            std::printf("vspool_tests: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
