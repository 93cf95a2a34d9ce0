// Machine identity and process context: version record, architecture, computer name,
// Windows/system/temp directories, shell folders, program path and command line, token
// groups and privileges, restart requests, started processes and their behaviour,
// loadable libraries with hook exports, setupapi and mscms availability, the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace vsim {

struct Machine;

// What GetVersionExA reports.
struct VersionRecord {
    uint32_t dwMajorVersion = 10;
    uint32_t dwMinorVersion = 0;
    // On the 9x platform the high word repeats major and minor, as those systems report it.
    uint32_t dwBuildNumber = 19045;
    uint32_t dwPlatformId = 2;  // 0 Win32s, 1 Windows 9x, 2 NT
    std::string szCSDVersion;
    // The OSVERSIONINFOEXA part (NT 5.0 and later fill it).
    uint16_t wServicePackMajor = 0;
    uint16_t wServicePackMinor = 0;
    uint16_t wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS
    uint8_t wProductType = 1;       // VER_NT_WORKSTATION; 3 for servers
    // False makes GetVersionExA fail (the record is "unavailable").
    bool available = true;
};

// The names accepted by SelectVersion / FreshMachine, oldest first:
// "Win32s", "95", "98", "Me", "NT3", "NT4", "2000", "XP", "2003", "Vista", "7", "8", "10".
const std::vector<std::string>& VersionPresetNames();

// GlobalMemoryStatus figures, in bytes.
struct MemoryFigures {
    uint32_t memoryLoad = 38;
    uint64_t totalPhys = 17179869184ull;      // 16 GB
    uint64_t availPhys = 10737418240ull;      // 10 GB
    uint64_t totalPageFile = 19730006016ull;
    uint64_t availPageFile = 11811160064ull;
    uint64_t totalVirtual = 140737488224256ull;  // the x64 user address space
    uint64_t availVirtual = 140737409232896ull;
};

// SE_GROUP_* attribute bits of a token group.
namespace group {
constexpr uint32_t kMandatory = 0x00000001;
constexpr uint32_t kEnabledByDefault = 0x00000002;
constexpr uint32_t kEnabled = 0x00000004;
constexpr uint32_t kOwner = 0x00000008;
constexpr uint32_t kUseForDenyOnly = 0x00000010;
constexpr uint32_t kIntegrity = 0x00000020;
constexpr uint32_t kIntegrityEnabled = 0x00000040;
constexpr uint32_t kResource = 0x20000000;
constexpr uint32_t kLogonId = 0xC0000000;
// The usual attributes of an ordinary enabled group.
constexpr uint32_t kNormal = kMandatory | kEnabledByDefault | kEnabled;
}  // namespace group

struct TokenGroup {
    std::string sid;  // text form, "S-1-5-32-544"
    uint32_t attributes = group::kNormal;
};

struct TokenPrivilege {
    std::string name;  // "SeShutdownPrivilege"
    bool enabled = false;
};

// The access token of the program's process.
struct TokenState {
    std::string user = "S-1-5-21-1004336348-1177238915-682003330-1001";
    std::vector<TokenGroup> groups;
    std::vector<TokenPrivilege> privileges;
    // TokenElevation / TokenElevationType answers (Vista and later).
    bool elevated = true;

    TokenGroup* FindGroup(const std::string& sid);
    const TokenGroup* FindGroup(const std::string& sid) const;
    TokenPrivilege* FindPrivilege(const std::string& name);
    const TokenPrivilege* FindPrivilege(const std::string& name) const;
};

// Token presets: "admin" (elevated administrator), "filtered-admin" (an administrator's
// non-elevated UAC token: Administrators present only for deny), "user" (no Administrators).
// Throws std::invalid_argument for another name.
TokenState TokenPreset(const std::string& name);

// One accepted ExitWindowsEx request (the machine does not really restart).
struct RestartRequest {
    uint32_t flags = 0;
    uint32_t reason = 0;
};

// One successful CreateProcessA, as the program passed it.
struct ProcessStart {
    std::optional<std::string> applicationName;
    std::optional<std::string> commandLine;
    std::optional<std::string> currentDirectory;
    std::string program;  // the program file that was started (full path)
    uint32_t creationFlags = 0;
};

// How a started program behaves, matched by its file name ignoring case ("GUISE32.EXE").
struct ProgramBehaviour {
    uint32_t exitCode = 0;
    // GetExitCodeProcess reports STILL_ACTIVE (259) for this many queries, then the exit code.
    uint32_t runningChecks = 0;
    // The program starts even though no file of that name exists on the machine.
    bool exists = false;
    // Runs when the process starts (not saved in machine files).
    std::function<void(Machine&)> onStart;
};

// One call of a hook export: the four arguments of the platform's callback convention.
struct LibraryCall {
    std::string exportName;
    uint64_t window = 0;
    uint64_t instance = 0;
    std::optional<std::string> text;
    int32_t value = 0;
};

// What a simulated export does besides being recorded (not saved in machine files).
using ExportAction = std::function<void(Machine&, const LibraryCall&)>;

// A loadable library of the machine, by file name ("vhook.dll"). Its file must be present
// in the file system (found by the DLL search order or given by full path) to load; a
// present file without an entry here loads as a library without exports.
struct LibraryState {
    // Export names (case-sensitive, as GetProcAddress compares) with their optional actions.
    std::map<std::string, ExportAction> exports;
    std::vector<LibraryCall> calls;
};

// One SetupUninstallOEMInfA call.
struct InfUninstallCall {
    std::string infName;
    uint32_t flags = 0;
    bool result = false;
};

struct SetupApiState {
    bool available = true;
    // INF files that a device still uses: without SUOI_FORCEDELETE they cannot be uninstalled.
    std::vector<std::string> infsInUse;
    std::vector<InfUninstallCall> calls;
};

struct SystemState {
    VersionRecord version;

    // The machine: a 64-bit Windows, and whether the program runs as a 32-bit process on it.
    bool is64Bit = true;
    bool wow64 = false;
    uint16_t processorArchitecture = 9;  // PROCESSOR_ARCHITECTURE_AMD64; 0 for x86
    uint32_t numberOfProcessors = 4;
    std::string computerName = "DESKTOP-VUINST";
    // The ANSI code page of the system (936: double-byte Simplified Chinese; 1252: Western).
    // The host keeps texts as UTF-8 (the resources are UTF-8), so its ANSI code page is
    // 65001; 936 and 1252 can be chosen to exercise double-byte and single-byte text.
    uint32_t ansiCodePage = 65001;
    // The version preset the machine was made from ("10", "98", ...): a saved machine
    // names it (Machine::ToJson), so that reading it back starts from that version's
    // fresh layout.
    std::string preset = "10";
    MemoryFigures memory;

    std::string windowsDir = "C:\\windows";
    std::string systemDir = "C:\\windows\\system32";
    // GetTempPathA's answer; it ends with a backslash.
    std::string tempDir = "C:\\users\\user\\AppData\\Local\\Temp\\";
    // The directories of the PATH environment variable, searched last for programs and libraries.
    std::vector<std::string> path;
    // Shell folders by CSIDL number. An empty text is a virtual folder with no file-system
    // path (CSIDL_PRINTERS); a missing number is a folder the system does not have.
    std::map<int, std::string> shellFolders;

    // Full path of the running program (GetModuleFileNameA of the program itself).
    std::string modulePath = "C:\\Tools\\VUINST0N.exe";
    // The process command line, program path included (GetCommandLineA).
    std::string commandLine = "\"C:\\Tools\\VUINST0N.exe\"";
    uint32_t processId = 4200;
    // File versions of version resources ("2.1.10.3"): the program's own, and other files
    // by full path. A file without one has no version resource.
    std::string programFileVersion = "1.0.0.0";
    std::map<std::string, std::string, CiLess> fileVersions;

    TokenState token;
    std::vector<RestartRequest> restartRequests;

    std::vector<ProcessStart> processesStarted;
    std::map<std::string, ProgramBehaviour, CiLess> programs;

    std::map<std::string, LibraryState, CiLess> libraries;
    SetupApiState setupapi;
    bool mscmsAvailable = true;

    // The virtual clock in milliseconds: Sleep advances it, and every GetTickCount moves it on
    // by tickStep, so code that polls the clock sees time pass.
    uint64_t tickCount = 3600000;
    uint32_t tickStep = 16;
    // The UTC time at which the tick count was 0, in milliseconds since 1970: with the
    // tick count it makes the system time (GetSystemTime).
    uint64_t bootTimeMs = 1798588800000;  // 2026-12-30 00:00:00

    // OutputDebugStringA texts in order.
    std::vector<std::string> debugOutput;

    // Handle values of the modules the program has loaded (run time only, not saved; the
    // modules themselves are objects of the machine's handle table).
    std::vector<uintptr_t> loadedModules;

    // Platform questions the other areas ask too.
    bool IsWin32s() const { return version.dwPlatformId == 0; }
    bool IsWin9x() const { return version.dwPlatformId == 1; }
    bool IsNT() const { return version.dwPlatformId == 2; }
    // NT at least major.minor (false on the other platforms).
    bool NtAtLeast(uint32_t major, uint32_t minor = 0) const {
        return IsNT() && (version.dwMajorVersion > major ||
                          (version.dwMajorVersion == major && version.dwMinorVersion >= minor));
    }
    // The program may do administrative work: on NT its token has the Administrators group
    // enabled and not only for deny (what CheckTokenMembership answers); always on 9x and Win32s.
    bool IsAdministrator() const;
    // True when the program runs as a 32-bit process (the 32-bit build, or any build on a 32-bit system).
    bool Is32BitProcess() const { return wow64 || !is64Bit; }

    // Helpers for tests and machine builders.
    ProgramBehaviour& Program(const std::string& fileName) { return programs[fileName]; }
    // Adds (or extends) a library with an export; the file itself is the file system's business.
    LibraryState& Library(const std::string& fileName) { return libraries[fileName]; }
    void AddExport(const std::string& fileName, const std::string& exportName, ExportAction action = {}) {
        libraries[fileName].exports[exportName] = std::move(action);
    }
    // The directory of the program file with a trailing backslash.
    std::string ProgramDir() const;
};

// Selects a version preset: sets the version record and what differs with it (directories,
// shell folders, architecture, token, memory, mscms/setupapi presence). Throws
// std::invalid_argument for an unknown name.
void SelectVersion(SystemState& s, const std::string& version);

// A fresh machine of that version: the system record is set first, then the other areas
// seed themselves from it, in the same order as Machine::Fresh.
std::unique_ptr<Machine> FreshMachine(const std::string& version);

// CSIDL names used as keys in machine files ("CSIDL_DESKTOP"); -1 for an unknown name.
std::string CsidlName(int csidl);
int CsidlFromName(const std::string& name);

// Parses "S-1-5-32-544"; false when the text is not a SID.
bool ParseSid(const std::string& text, uint8_t& revision, uint64_t& authority, std::vector<uint32_t>& subs);

void to_json(nlohmann::json& j, const SystemState& s);
// Accepts a partial description: "preset" (a version name) is applied first, then the
// fields given; maps (shellFolders, programs, libraries, token groups and privileges)
// are merged, a null entry removes one.
void from_json(const nlohmann::json& j, SystemState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, SystemState& s);

}  // namespace vsim
