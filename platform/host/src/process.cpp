// Processes: CreateProcessA over the simulated machine's programs, exit codes and waits on
// the virtual clock. A started program does nothing by itself; its behaviour record says
// how long it runs, what it exits with and what it changes on the machine.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

using vhost::M;

namespace {

// What a started process has left to do: shared by its process and thread handles.
struct ProcessRun {
    uint32_t remainingChecks = 0;
    uint32_t exitCode = 0;
    uint32_t processId = 0;

    bool Running() const { return remainingChecks > 0; }
    // One observation of a running process: it is seen running, and then gets on with it.
    bool Check() {
        if (!remainingChecks) return false;
        --remainingChecks;
        return true;
    }
};

struct ProcessObject : vsim::KernelObject {
    std::shared_ptr<ProcessRun> run;
};
struct ThreadObject : vsim::KernelObject {
    std::shared_ptr<ProcessRun> run;
};

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(LONG_PTR(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(LONG_PTR(-2));

std::shared_ptr<ProcessRun> RunOf(HANDLE h) {
    auto& handles = M().handles;
    uintptr_t value = reinterpret_cast<uintptr_t>(h);
    if (auto* p = handles.Get<ProcessObject>(value)) return p->run;
    if (auto* t = handles.Get<ThreadObject>(value)) return t->run;
    return nullptr;
}

std::string FileNameOf(const std::string& path) {
    size_t pos = path.find_last_of("\\/:");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool HasExtension(const std::string& path) { return FileNameOf(path).find('.') != std::string::npos; }

bool HasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// An existing file (not a directory) at that path, as an absolute path; "" otherwise.
std::string ExistingFile(const std::string& path) {
    const vsim::FileSystemState& fs = M().files;
    std::string full = fs.FullPath(path);
    if (full.empty()) return "";
    const vsim::FsEntry* e = fs.Find(full);
    return e && !e->directory ? full : "";
}

const vsim::ProgramBehaviour* BehaviourOf(const std::string& path) {
    const auto& programs = M().system.programs;
    auto it = programs.find(FileNameOf(path));
    return it == programs.end() ? nullptr : &it->second;
}

// Where CreateProcessA looks for a program named without a directory.
std::vector<std::string> ProgramSearchOrder() {
    const vsim::SystemState& s = M().system;
    std::vector<std::string> dirs{s.ProgramDir(), M().files.currentDirectory, s.systemDir};
    if (s.IsNT()) dirs.push_back(s.windowsDir + "\\system");
    dirs.push_back(s.windowsDir);
    dirs.insert(dirs.end(), s.path.begin(), s.path.end());
    return dirs;
}

struct Found {
    std::string path;  // the program file (absolute)
    DWORD error = ERROR_SUCCESS;
};

// Looks up one candidate module name. A name with a directory is taken as it is (against
// the current directory); a bare name is searched for. A program whose behaviour says it
// exists starts even without a file.
Found Locate(std::string name, bool addExtension) {
    if (addExtension && !HasExtension(name)) name += ".exe";
    const vsim::FileSystemState& fs = M().files;
    if (HasDirectory(name)) {
        std::string full = fs.FullPath(name);
        if (!full.empty()) {
            if (const vsim::FsEntry* e = fs.Find(full)) {
                if (e->directory) return {"", ERROR_ACCESS_DENIED};
                return {full, ERROR_SUCCESS};
            }
            if (const auto* b = BehaviourOf(full); b && b->exists) return {full, ERROR_SUCCESS};
            std::string parent = vsim::FileSystemState::ParentOf(full);
            if (!parent.empty() && !fs.IsDir(parent)) return {"", ERROR_PATH_NOT_FOUND};
        }
        return {"", ERROR_FILE_NOT_FOUND};
    }
    for (const auto& dir : ProgramSearchOrder()) {
        if (dir.empty()) continue;
        std::string found = ExistingFile(Join(dir, name));
        if (!found.empty()) return {found, ERROR_SUCCESS};
    }
    if (const auto* b = BehaviourOf(name); b && b->exists)
        return {fs.FullPath(Join(M().system.systemDir, name)), ERROR_SUCCESS};
    return {"", ERROR_FILE_NOT_FOUND};
}

// The module of a command line without application name: a quoted first word, or else the
// words tried one more at a time ("C:\Program Files\x.exe" first tries "C:\Program").
Found LocateFromCommandLine(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {"", ERROR_FILE_NOT_FOUND};
    if (line[start] == '"') {
        size_t end = line.find('"', start + 1);
        std::string name = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        return Locate(name, true);
    }
    // When no candidate exists, the failure of the first one (the first word) is reported.
    Found first;
    size_t pos = start;
    for (;;) {
        size_t end = line.find_first_of(" \t", pos);
        std::string candidate = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        Found f = Locate(candidate, true);
        if (f.error == ERROR_SUCCESS) return f;
        if (pos == start) first = f;
        if (end == std::string::npos) return first;
        pos = line.find_first_not_of(" \t", end);
        if (pos == std::string::npos) return first;
    }
}

}  // namespace

HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }
HANDLE WINAPI GetCurrentThread() { return kCurrentThread; }
DWORD WINAPI GetCurrentProcessId() { return M().system.processId; }
DWORD WINAPI GetCurrentThreadId() { return M().system.processId + 4; }

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD dwCreationFlags, LPVOID, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    vsim::Machine& m = M();
    std::string directory;
    if (lpCurrentDirectory) {
        directory = m.files.FullPath(lpCurrentDirectory);
        if (directory.empty() || !m.files.IsDir(directory)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    // The application name is used as given (no search, no default extension).
    Found found = lpApplicationName ? Locate(lpApplicationName, false) : LocateFromCommandLine(lpCommandLine);
    if (found.error != ERROR_SUCCESS) {
        SetLastError(found.error);
        return FALSE;
    }

    vsim::SystemState& s = m.system;
    vsim::ProcessStart record;
    if (lpApplicationName) record.applicationName = lpApplicationName;
    if (lpCommandLine) record.commandLine = lpCommandLine;
    if (lpCurrentDirectory) record.currentDirectory = lpCurrentDirectory;
    record.program = found.path;
    record.creationFlags = dwCreationFlags;
    s.processesStarted.push_back(record);

    auto run = std::make_shared<ProcessRun>();
    run->processId = s.processId + 100 + 8 * DWORD(s.processesStarted.size());
    std::function<void(vsim::Machine&)> onStart;
    if (const vsim::ProgramBehaviour* b = BehaviourOf(found.path)) {
        run->remainingChecks = b->runningChecks;
        run->exitCode = b->exitCode;
        onStart = b->onStart;  // a copy: the action may change the behaviour table
    }
    auto process = std::make_unique<ProcessObject>();
    process->run = run;
    auto thread = std::make_unique<ThreadObject>();
    thread->run = run;
    lpProcessInformation->hProcess = reinterpret_cast<HANDLE>(m.handles.Add(std::move(process)));
    lpProcessInformation->hThread = reinterpret_cast<HANDLE>(m.handles.Add(std::move(thread)));
    lpProcessInformation->dwProcessId = run->processId;
    lpProcessInformation->dwThreadId = run->processId + 4;
    if (onStart) onStart(m);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess == kCurrentProcess) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto* p = M().handles.Get<ProcessObject>(reinterpret_cast<uintptr_t>(hProcess));
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = p->run->Check() ? STILL_ACTIVE : p->run->exitCode;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    vsim::SystemState& s = M().system;
    if (hHandle == kCurrentProcess || hHandle == kCurrentThread) {
        // Waiting for oneself never ends; a finite wait times out.
        s.tickCount += dwMilliseconds == INFINITE ? 0 : dwMilliseconds;
        return WAIT_TIMEOUT;
    }
    std::shared_ptr<ProcessRun> run = RunOf(hHandle);
    if (!run) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!run->Running()) return WAIT_OBJECT_0;
    if (dwMilliseconds == INFINITE) {
        // The process runs to its end; the clock moves on by one step per outstanding check.
        s.tickCount += uint64_t(s.tickStep) * run->remainingChecks;
        run->remainingChecks = 0;
        return WAIT_OBJECT_0;
    }
    s.tickCount += dwMilliseconds;
    run->Check();
    if (dwMilliseconds > 0 && !run->Running()) return WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
}

BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process) {
    if (!Wow64Process) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess != kCurrentProcess && !M().handles.Get<ProcessObject>(reinterpret_cast<uintptr_t>(hProcess))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const vsim::SystemState& s = M().system;
    // Started programs are taken to be of the same kind as the program itself.
    *Wow64Process = s.is64Bit && s.wow64 ? TRUE : FALSE;
    return TRUE;
}

namespace {

USHORT MachineOfArchitecture(uint16_t architecture) {
    switch (architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return IMAGE_FILE_MACHINE_I386;
    case PROCESSOR_ARCHITECTURE_ARM: return IMAGE_FILE_MACHINE_ARMNT;
    case PROCESSOR_ARCHITECTURE_IA64: return IMAGE_FILE_MACHINE_IA64;
    case PROCESSOR_ARCHITECTURE_AMD64: return IMAGE_FILE_MACHINE_AMD64;
    case PROCESSOR_ARCHITECTURE_ARM64: return IMAGE_FILE_MACHINE_ARM64;
    default: return IMAGE_FILE_MACHINE_UNKNOWN;
    }
}

}  // namespace

BOOL WINAPI IsWow64Process2(HANDLE hProcess, USHORT* pProcessMachine, USHORT* pNativeMachine) {
    if (!pProcessMachine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hProcess != kCurrentProcess && !M().handles.Get<ProcessObject>(reinterpret_cast<uintptr_t>(hProcess))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const vsim::SystemState& s = M().system;
    // A 32-bit program under WOW64 is an x86 process, on x64 and on ARM64 alike.
    *pProcessMachine = s.is64Bit && s.wow64 ? USHORT(IMAGE_FILE_MACHINE_I386) : USHORT(IMAGE_FILE_MACHINE_UNKNOWN);
    if (pNativeMachine) *pNativeMachine = MachineOfArchitecture(s.processorArchitecture);
    return TRUE;
}
