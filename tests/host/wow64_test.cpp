// The program on 64-bit Windows. The 32-bit program runs under WOW64 and reaches the
// spooler through VSPOOL0M.dll, which asks for the native environment where the program
// names none; the host build of its flavour hands its calls through the library's own
// mapping. The decision on simulated machines, the calls that take an environment, and
// whole runs of this build's program on a 64-bit machine, where the family's native
// driver, its files and its print processor go unless something else still uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/flavour.h"
#include "platform/sim/files_state.h"
#include "platform/sim/machine.h"
#include "platform/vspool/environment.h"
#include "platform/win.h"
#include "sim/simulator.h"
#include "support/sim_fixtures.h"

namespace {

using nlohmann::json;

// The program of this build on 64-bit Windows: the 32-bit one runs under WOW64.
const bool kUnderWow64 = flavour::kBuildBits == 32;

std::string Name(const char* environment) { return environment ? environment : "(none)"; }

// A fresh machine of a version with the given processor, 64-bit or not, the program
// under WOW64 or not.
vsim::Machine& UseMachine(const std::string& version, bool is64Bit, bool wow64, uint16_t architecture) {
    vsim::Machine& m = fixtures::UseMachine(version);
    m.system.is64Bit = is64Bit;
    m.system.wow64 = wow64;
    m.system.processorArchitecture = architecture;
    return m;
}

// --- The decision on the simulated machine -----------------------------------------

TEST(SpoolWrapperOnTheSimulator, DecidesTheNativeEnvironmentFromTheMachine) {
    const struct {
        const char* what;
        const char* version;
        bool is64Bit, wow64;
        uint16_t architecture;
        const char* expected;
    } cases[] = {
        {"Windows 10 x64, native program", "10", true, false, PROCESSOR_ARCHITECTURE_AMD64, nullptr},
        {"Windows 10 x64 under WOW64", "10", true, true, PROCESSOR_ARCHITECTURE_AMD64, "Windows x64"},
        {"Windows 10 on ARM64 under WOW64", "10", true, true, PROCESSOR_ARCHITECTURE_ARM64, "Windows ARM64"},
        {"32-bit Windows 10", "10", false, false, PROCESSOR_ARCHITECTURE_INTEL, nullptr},
        // Before IsWow64Process2: IsWow64Process and GetNativeSystemInfo.
        {"Windows 7 x64 under WOW64", "7", true, true, PROCESSOR_ARCHITECTURE_AMD64, "Windows x64"},
        {"Windows Server 2003 x64 under WOW64", "2003", true, true, PROCESSOR_ARCHITECTURE_AMD64, "Windows x64"},
        // Itanium: the library leaves the calls alone.
        {"Windows Server 2003 on Itanium under WOW64", "2003", true, true, PROCESSOR_ARCHITECTURE_IA64, nullptr},
        // Neither function: a system that has no WOW64.
        {"Windows 2000", "2000", false, false, PROCESSOR_ARCHITECTURE_INTEL, nullptr},
        {"Windows 98", "98", false, false, PROCESSOR_ARCHITECTURE_INTEL, nullptr},
    };
    for (const auto& c : cases) {
        UseMachine(c.version, c.is64Bit, c.wow64, c.architecture);
        SetLastError(0xBEEF);
        EXPECT_EQ(Name(c.expected), Name(vspool::DecideNativeEnvironment())) << c.what;
        // A function the system lacks must not leave its error to the call that follows.
        EXPECT_EQ(0xBEEFu, GetLastError()) << c.what;
    }
}

// IsWow64Process2 from Windows 10 version 1709 (build 16299) on: the process's machine
// (none when it is native) and the system's.
TEST(SpoolWrapperOnTheSimulator, IsWow64Process2NamesTheProcessAndTheNativeMachine) {
    using Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    const struct {
        const char* what;
        const char* version;
        uint32_t build;
        bool wow64;
        uint16_t architecture;
        bool available;
        USHORT process, native;
    } cases[] = {
        {"x64, native", "10", 19045, false, PROCESSOR_ARCHITECTURE_AMD64, true, IMAGE_FILE_MACHINE_UNKNOWN,
         IMAGE_FILE_MACHINE_AMD64},
        {"x64, WOW64", "10", 19045, true, PROCESSOR_ARCHITECTURE_AMD64, true, IMAGE_FILE_MACHINE_I386,
         IMAGE_FILE_MACHINE_AMD64},
        {"ARM64, WOW64", "10", 19045, true, PROCESSOR_ARCHITECTURE_ARM64, true, IMAGE_FILE_MACHINE_I386,
         IMAGE_FILE_MACHINE_ARM64},
        {"version 1709", "10", 16299, true, PROCESSOR_ARCHITECTURE_AMD64, true, IMAGE_FILE_MACHINE_I386,
         IMAGE_FILE_MACHINE_AMD64},
        {"version 1703", "10", 15063, true, PROCESSOR_ARCHITECTURE_AMD64, false, 0, 0},
        {"Windows 8", "8", 9200, true, PROCESSOR_ARCHITECTURE_AMD64, false, 0, 0},
    };
    for (const auto& c : cases) {
        vsim::Machine& m = UseMachine(c.version, true, c.wow64, c.architecture);
        m.system.version.dwBuildNumber = c.build;
        auto isWow64Process2 = reinterpret_cast<Function>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process2")));
        ASSERT_EQ(c.available, isWow64Process2 != nullptr) << c.what;
        if (!isWow64Process2) {
            EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError()) << c.what;
            continue;
        }
        USHORT process = 0xFFFF, native = 0xFFFF;
        ASSERT_TRUE(isWow64Process2(GetCurrentProcess(), &process, &native)) << c.what;
        EXPECT_EQ(c.process, process) << c.what;
        EXPECT_EQ(c.native, native) << c.what;
        // The native machine is optional.
        process = 0xFFFF;
        ASSERT_TRUE(isWow64Process2(GetCurrentProcess(), &process, nullptr)) << c.what;
        EXPECT_EQ(c.process, process) << c.what;
    }
}

// --- The calls as the program makes them ----------------------------------------------

const char kDriver[] = "VELMORA Quillon LarkSE";
const char kNative[] = "Windows x64";
const char kX86[] = "Windows NT x86";

// On a 64-bit machine, with the program under WOW64: the family's driver and a print
// processor in the native environment and in "Windows NT x86", each copy of the
// processor under its own name so that a listing tells them apart.
class SpoolerCalls : public ::testing::Test {
protected:
    void SetUp() override {
        vsim::Machine& m = UseMachine("10", true, true, PROCESSOR_ARCHITECTURE_AMD64);
        vsim::AddDriver(m, kNative, kDriver, "C:\\windows\\system32\\spool\\drivers\\x64\\3\\LARKDRV.DLL");
        vsim::AddDriver(m, kX86, kDriver, "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\LARKDRV.DLL");
        vsim::AddPrintProcessor(m, kNative, "VelProc64", "velproc.dll");
        vsim::AddPrintProcessor(m, kX86, "VelProc32", "velproc.dll");
    }
    // The environment that the program's call with no environment reaches.
    const char* Expected() const { return flavour::kUsesSpoolWrapper ? kNative : kX86; }
    bool DriverIn(const char* environment) { return vsim::Current().spooler.FindDriver(environment, kDriver); }
    std::vector<std::string> Processors(LPSTR environment) {
        DWORD needed = 0, returned = 0;
        EnumPrintProcessorsA(nullptr, environment, 1, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed);
        std::vector<std::string> names;
        if (needed == 0 ||
            !EnumPrintProcessorsA(nullptr, environment, 1, buffer.data(), needed, &needed, &returned))
            return names;
        // Windows' own processor is in every environment.
        for (DWORD i = 0; i < returned; ++i) {
            const char* name = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer.data())[i].pName;
            if (!vsim::EqualsCi(name, "winprint")) names.push_back(name);
        }
        return names;
    }
    static std::string DriverDirectory(LPSTR environment) {
        char dir[MAX_PATH] = "";
        DWORD needed = 0;
        GetPrinterDriverDirectoryA(nullptr, environment, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
        return dir;
    }
    static std::string ProcessorDirectory(LPSTR environment) {
        char dir[MAX_PATH] = "";
        DWORD needed = 0;
        GetPrintProcessorDirectoryA(nullptr, environment, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
        return dir;
    }
};

// The 32-bit program reaches the native environment where it names none, as it does
// through VSPOOL0M.dll on Windows; the spooler itself gives a 32-bit process the
// "Windows NT x86" one. An environment the program names is passed as it is.
TEST_F(SpoolerCalls, TheLocalDefaultIsTheEnvironmentTheLibraryAsksFor) {
    static char empty[] = "";
    for (LPSTR environment : {static_cast<LPSTR>(nullptr), empty}) {
        SCOPED_TRACE(environment ? "empty environment" : "no environment");
        SetUp();
        DWORD needed = 0, returned = 0;
        ASSERT_FALSE(EnumPrinterDriversA(nullptr, environment, 2, nullptr, 0, &needed, &returned));
        EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(EnumPrinterDriversA(nullptr, environment, 2, buffer.data(), needed, &needed, &returned));
        ASSERT_EQ(1u, returned);
        EXPECT_STREQ(Expected(), reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data())->pEnvironment);

        const std::string tail = flavour::kUsesSpoolWrapper ? "\\x64" : "\\w32x86";
        EXPECT_EQ("C:\\windows\\system32\\spool\\drivers" + tail, DriverDirectory(environment));
        EXPECT_EQ("C:\\windows\\system32\\spool\\prtprocs" + tail, ProcessorDirectory(environment));
        EXPECT_EQ(std::vector<std::string>{flavour::kUsesSpoolWrapper ? "VelProc64" : "VelProc32"},
                  Processors(environment));

        ASSERT_TRUE(DeletePrinterDriverA(nullptr, environment, const_cast<LPSTR>(kDriver)));
        EXPECT_FALSE(DriverIn(Expected()));
        EXPECT_TRUE(DriverIn(flavour::kUsesSpoolWrapper ? kX86 : kNative));
        ASSERT_TRUE(DeletePrintProcessorA(nullptr, environment,
                                          const_cast<LPSTR>(flavour::kUsesSpoolWrapper ? "VelProc64" : "VelProc32")));
        EXPECT_TRUE(Processors(environment).empty());
    }
    // Named: unchanged.
    SetUp();
    EXPECT_EQ("C:\\windows\\system32\\spool\\drivers\\w32x86", DriverDirectory(const_cast<LPSTR>(kX86)));
    EXPECT_EQ(std::vector<std::string>{"VelProc32"}, Processors(const_cast<LPSTR>(kX86)));
    ASSERT_TRUE(DeletePrinterDriverA(nullptr, const_cast<LPSTR>(kX86), const_cast<LPSTR>(kDriver)));
    EXPECT_TRUE(DriverIn(kNative));
    EXPECT_FALSE(DriverIn(kX86));
    // A named environment the system does not know is refused as such, not replaced.
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("Windows Z80"), 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(ERROR_INVALID_ENVIRONMENT), GetLastError());
}

// Deleting a driver the native environment does not have: the failure reaches the
// program with its error, and the "Windows NT x86" driver of that name stays.
TEST_F(SpoolerCalls, AFailureInTheNativeEnvironmentIsTheAnswer) {
    if (!flavour::kUsesSpoolWrapper) GTEST_SKIP() << "the 64-bit program reaches the spooler directly";
    vsim::RemoveDriver(vsim::Current(), kNative, kDriver);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver)));
    EXPECT_EQ(DWORD(ERROR_UNKNOWN_PRINTER_DRIVER), GetLastError());
    EXPECT_TRUE(DriverIn(kX86));
}

// --- Whole runs -----------------------------------------------------------------------

const char kDrivers64[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\";
const char kDrivers32[] = "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\";
const char kProcessors64[] = "C:\\windows\\system32\\spool\\prtprocs\\x64\\";
const char kProcessor[] = "VelmoraPrint";
const char kOtherDriver[] = "Contoso Inkjet 200";

const char kScript[] =
    "[UnPrinterMfgs]\r\n\"VELMORA\",VMFG\r\n\r\n"
    "[UnPrinterDrivers]\r\n\"VELMORA Quillon LarkSE\",LARK,1\r\n\r\n"
    "[LARK.Files]\r\nLARKDRV.DLL\r\nLARKUI.DLL\r\nlark_res.dll\r\n\r\n"
    "[VMFG.PrintProcessors]\r\nVelmoraPrint\r\n\r\n"
    "[VMFG.Files]\r\nvlproc.dll\r\n";

json Driver(const std::string& directory, const char* file, const char* ui, std::vector<std::string> dependent) {
    return {{"version", 3},
            {"driverPath", directory + file},
            {"dataFile", directory + file},
            {"configFile", directory + ui},
            {"dependentFiles", dependent}};
}

// Windows 10 x64 with this build's program in C:\Tools and its script beside it; the
// family installed as its installers do: the native driver, its copy for 32-bit
// clients, the print processor for the native environment, and one printer of the
// family on that driver and processor.
json FamilyMachine() {
    const std::string program = std::string("C:\\Tools\\") + flavour::kProgramName + ".exe";
    json m;
    m["system"] = {{"preset", "10"}, {"wow64", kUnderWow64}, {"modulePath", program},
                   {"commandLine", "\"" + program + "\""}};
    m["scripts"] = {{std::string("C:\\Tools\\") + flavour::kScriptName, {{"text", kScript}}}};
    json& envs = m["spooler"]["environments"];
    envs[kNative]["drivers"][kDriver] = Driver(kDrivers64, "LARKDRV.DLL", "LARKUI.DLL", {"lark_res.dll"});
    envs[kNative]["printProcessors"][kProcessor] = {{"dll", "vlproc.dll"}, {"datatypes", {"RAW"}}};
    envs[kX86]["drivers"][kDriver] = Driver(kDrivers32, "LARKDRV.DLL", "LARKUI.DLL", {});
    m["spooler"]["printers"]["Lark Office"] = {
        {"driver", kDriver}, {"port", "LPT1:"}, {"printProcessor", kProcessor}};
    m["printerData"]["Lark Office"] = {{flavour::kFamilyMarker, "1"}, {"ModelName", 15}};
    for (const std::string& f : {std::string(kDrivers64) + "LARKDRV.DLL", std::string(kDrivers64) + "LARKUI.DLL",
                                 std::string(kDrivers64) + "lark_res.dll", std::string(kDrivers32) + "LARKDRV.DLL",
                                 std::string(kDrivers32) + "LARKUI.DLL", std::string(kProcessors64) + "vlproc.dll"})
        m["files"][f] = "MZ";
    return m;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct ProgramRun {
    int rc = 0;
    std::string transcript;
    std::unique_ptr<vsim::Machine> after;
};

// The whole program from WinMain on the machine, its user choosing every printer offered.
ProgramRun RunProgram(const json& machine) {
    ProgramRun r;
    std::string machineFile = WriteTemp("wow64_machine.json", machine.dump(2));
    std::string userFile = WriteTemp("wow64_user.json", "{\"select\": \"all\"}\n");
    std::string out = testing::TempDir() + "/wow64_after.json";
    std::istringstream in;
    std::ostringstream transcript, err;
    r.rc = vuinstsim::Main({"--machine", machineFile, "--user", userFile, "--out", out}, in, transcript, err, false);
    r.transcript = transcript.str() + err.str();
    r.after = vsim::Machine::Load(out);
    return r;
}

bool ProcessorIn(const vsim::Machine& m, const char* environment) {
    auto it = m.spooler.environments.find(environment);
    return it != m.spooler.environments.end() && it->second.printProcessors.count(kProcessor);
}

// This build's program on 64-bit Windows (the 32-bit one under WOW64) takes the family's
// native driver with its registry key and files, the driver for 32-bit clients, and the
// native print processor with its library, unless another driver or printer still uses
// them; the end message says what stayed.
TEST(Wow64Run, TheNativeDriverItsFilesAndTheNativeProcessorGoUnlessStillUsed) {
    const std::string done = "打印机卸载已完成！";
    const std::string incomplete = "打印机卸载未完成。";
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        std::vector<std::string> filesStaying;
        bool processorStays;
        std::string message;
        std::vector<std::string> named;  // in the end message
    };
    const Case cases[] = {
        {"nothing else uses them", [](json&) {}, {}, false, done, {}},
        {"another maker's driver shares a file",
         [](json& m) {
             m["spooler"]["environments"][kNative]["drivers"][kOtherDriver] =
                 Driver(kDrivers64, "CINK.DLL", "CINKUI.DLL", {"lark_res.dll"});
             m["spooler"]["printers"]["Contoso"] = {
                 {"driver", kOtherDriver}, {"port", "LPT2:"}, {"printProcessor", "winprint"}};
             m["files"][std::string(kDrivers64) + "CINK.DLL"] = "MZ";
             m["files"][std::string(kDrivers64) + "CINKUI.DLL"] = "MZ";
         },
         {std::string(kDrivers64) + "lark_res.dll"},
         false,
         incomplete,
         {std::string(kDrivers64) + "lark_res.dll"}},
        {"another maker's printer stays on the processor",
         [](json& m) {
             m["spooler"]["environments"][kNative]["drivers"][kOtherDriver] =
                 Driver(kDrivers64, "CINK.DLL", "CINKUI.DLL", {});
             // The spooler refuses its settings (priority 0), so it cannot be switched.
             m["spooler"]["printers"]["Contoso"] = {
                 {"driver", kOtherDriver}, {"port", "LPT2:"}, {"printProcessor", kProcessor}, {"priority", 0}};
         },
         {std::string(kProcessors64) + "vlproc.dll"},
         true,
         incomplete,
         {kProcessor}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json machine = FamilyMachine();
        c.change(machine);
        ProgramRun r = RunProgram(machine);
        SCOPED_TRACE(r.transcript);
        ASSERT_EQ(1, r.rc);
        ASSERT_TRUE(r.after);
        vsim::Machine& m = *r.after;
        EXPECT_EQ(nullptr, m.spooler.FindPrinter("Lark Office"));
        EXPECT_EQ(nullptr, m.spooler.FindDriver(kNative, kDriver));
        EXPECT_EQ(nullptr, m.spooler.FindDriver(kX86, kDriver));
        EXPECT_FALSE(m.registry.Exists(vsim::DriverKeyPath(m, kNative, kDriver, 3)));
        EXPECT_EQ(c.processorStays, ProcessorIn(m, kNative));
        EXPECT_EQ(c.processorStays, m.registry.Exists(vsim::PrintProcessorKeyPath(kNative, kProcessor)));
        for (const char* file : {"LARKDRV.DLL", "LARKUI.DLL", "lark_res.dll"}) {
            const std::string path = std::string(kDrivers64) + file;
            bool stays = std::find(c.filesStaying.begin(), c.filesStaying.end(), path) != c.filesStaying.end();
            EXPECT_EQ(stays, m.files.Exists(path)) << path;
        }
        const std::string library = std::string(kProcessors64) + "vlproc.dll";
        EXPECT_EQ(c.processorStays, m.files.Exists(library));
        // Nothing was put off to the next start.
        EXPECT_TRUE(vsim::PendingFileOperations(m).empty());
        // The end message, and what it names.
        const size_t box = r.transcript.find("message box \"打印机卸载\": 打印机卸载");
        ASSERT_NE(std::string::npos, box);
        EXPECT_EQ(0u, r.transcript.compare(box + std::strlen("message box \"打印机卸载\": "), c.message.size(),
                                           c.message));
        const std::string rest = r.transcript.substr(box, r.transcript.find("->", box) - box);
        for (const std::string& name : c.named) EXPECT_NE(std::string::npos, rest.find(name)) << name;
    }
}

}  // namespace
