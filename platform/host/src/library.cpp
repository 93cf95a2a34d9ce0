// Libraries: LoadLibraryA, GetProcAddress, FreeLibrary, GetModuleHandleA and
// GetModuleFileNameA over the simulated machine.
//
// A library of the machine (SystemState::libraries) loads when its file is present: given by
// path, or found by the documented search order. Its exports are hook functions with the
// platform's callback convention; GetProcAddress hands out a real function pointer from a
// fixed pool of trampolines, each bound to one library and export, which records the call's
// four arguments and runs the export's action. The system's own libraries (kernel32,
// setupapi, mscms, ...) need no file; their exports are this build's implementations.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

using vhost::M;

namespace {

// The program's own module handle (the instance the host runner passes to WinMain).
const uintptr_t kProgramInstance = 0x400000;

enum class Builtin { None, Kernel, Setupapi, Mscms, Other };

struct ModuleObject : vsim::HandleObject {
    std::string name;  // file name, "vhook.dll"
    std::string path;  // full path
    Builtin builtin = Builtin::None;
    int references = 0;
    bool pinned = false;  // loaded with the process: FreeLibrary does not unload it
};

// ---- hook trampolines ------------------------------------------------------------------

typedef void(CALLBACK* HookFunction)(HWND, HINSTANCE, LPCSTR, int);

struct Binding {
    std::string library;
    std::string exportName;
};

constexpr size_t kTrampolines = 64;

std::vector<Binding>& Bindings() {
    static std::vector<Binding> bindings;
    return bindings;
}

void Dispatch(size_t slot, HWND window, HINSTANCE instance, LPCSTR text, int value) {
    const Binding binding = Bindings()[slot];
    vsim::Machine& m = M();
    vsim::LibraryState& library = m.system.libraries[binding.library];
    vsim::LibraryCall call;
    call.exportName = binding.exportName;
    call.window = reinterpret_cast<uintptr_t>(window);
    call.instance = reinterpret_cast<uintptr_t>(instance);
    if (text) call.text = text;
    call.value = value;
    library.calls.push_back(call);
    auto it = library.exports.find(binding.exportName);
    vsim::ExportAction action = it == library.exports.end() ? vsim::ExportAction{} : it->second;
    if (action) action(m, call);
}

template <size_t N>
void CALLBACK Trampoline(HWND window, HINSTANCE instance, LPCSTR text, int value) {
    Dispatch(N, window, instance, text, value);
}

template <size_t... I>
constexpr std::array<HookFunction, sizeof...(I)> MakePool(std::index_sequence<I...>) {
    return {&Trampoline<I>...};
}

constexpr std::array<HookFunction, kTrampolines> kPool = MakePool(std::make_index_sequence<kTrampolines>{});

template <class F>
FARPROC AsFarProc(F* function) {
    // Through the generic function type, which every function pointer converts to and from.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

FARPROC BindExport(const std::string& library, const std::string& exportName) {
    auto& bindings = Bindings();
    for (size_t i = 0; i < bindings.size(); ++i)
        if (vsim::EqualsCi(bindings[i].library, library) && bindings[i].exportName == exportName)
            return AsFarProc(kPool[i]);
    if (bindings.size() == kTrampolines) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bindings.push_back({library, exportName});
    return AsFarProc(kPool[bindings.size() - 1]);
}

// ---- mscms.dll -------------------------------------------------------------------------

BOOL WINAPI ColorDirectoryA(PCSTR pMachineName, PSTR pBuffer, PDWORD pdwSize) {
    if (pMachineName || !pdwSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string dir = M().system.systemDir + "\\spool\\drivers\\color";
    DWORD needed = DWORD(dir.size() + 1);
    if (!pBuffer || *pdwSize < needed) {
        *pdwSize = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pBuffer, dir.c_str(), needed);
    *pdwSize = needed;
    return TRUE;
}

// ---- the system's libraries ------------------------------------------------------------

struct SystemLibrary {
    const char* name;
    Builtin kind;
    bool loadedAtStart;
};

const SystemLibrary kSystemLibraries[] = {
    {"ntdll.dll", Builtin::Other, true},     {"kernel32.dll", Builtin::Kernel, true},
    {"user32.dll", Builtin::Other, true},    {"gdi32.dll", Builtin::Other, true},
    {"advapi32.dll", Builtin::Other, true},  {"shell32.dll", Builtin::Other, true},
    {"comctl32.dll", Builtin::Other, true},  {"ole32.dll", Builtin::Other, true},
    {"version.dll", Builtin::Other, true},   {"winspool.drv", Builtin::Other, true},
    {"setupapi.dll", Builtin::Setupapi, true}, {"mscms.dll", Builtin::Mscms, false},
};

const SystemLibrary* SystemLibraryNamed(const std::string& fileName) {
    const vsim::SystemState& s = M().system;
    for (const auto& lib : kSystemLibraries) {
        if (!vsim::EqualsCi(fileName, lib.name)) continue;
        if (lib.kind == Builtin::Setupapi && !s.setupapi.available) return nullptr;
        if (lib.kind == Builtin::Mscms && !s.mscmsAvailable) return nullptr;
        return &lib;
    }
    return nullptr;
}

FARPROC SystemExport(Builtin kind, const std::string& name) {
    const vsim::SystemState& s = M().system;
    switch (kind) {
        case Builtin::Setupapi:
            if (name == "SetupGetInfFileListA") return AsFarProc(&SetupGetInfFileListA);
            // SetupUninstallOEMInfA arrived with Windows XP.
            if (name == "SetupUninstallOEMInfA" && s.NtAtLeast(5, 1)) return AsFarProc(&SetupUninstallOEMInfA);
            break;
        case Builtin::Mscms:
            if (name == "GetColorDirectoryA") return AsFarProc(&ColorDirectoryA);
            break;
        case Builtin::Kernel:
            if (name == "GetVersionExA") return AsFarProc(&GetVersionExA);
            if (name == "GetTickCount") return AsFarProc(&GetTickCount);
            if (name == "Sleep") return AsFarProc(&Sleep);
            if (name == "GlobalMemoryStatus") return AsFarProc(&GlobalMemoryStatus);
            if (name == "GlobalMemoryStatusEx" && s.NtAtLeast(5)) return AsFarProc(&GlobalMemoryStatusEx);
            if (name == "GetNativeSystemInfo" && s.NtAtLeast(5, 1)) return AsFarProc(&GetNativeSystemInfo);
            if (name == "IsWow64Process" && s.NtAtLeast(5, 1)) return AsFarProc(&IsWow64Process);
            if (name == "IsWow64Process2" && s.NtAtLeast(10) && s.version.dwBuildNumber >= 16299)
                return AsFarProc(&IsWow64Process2);
            break;
        default:
            break;
    }
    return nullptr;
}

// ---- modules ---------------------------------------------------------------------------

std::string FileNameOf(const std::string& path) {
    size_t pos = path.find_last_of("\\/:");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool HasDirectory(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// A module name without extension means a ".dll"; a trailing dot means no extension.
std::string WithDefaultExtension(std::string name) {
    std::string file = FileNameOf(name);
    if (!file.empty() && file.back() == '.') {
        name.pop_back();
        return name;
    }
    if (file.find('.') == std::string::npos) name += ".dll";
    return name;
}

ModuleObject* ModuleAt(uintptr_t handle) { return M().handles.Get<ModuleObject>(handle); }

// The loaded module with that file name (bare names) or that full path.
uintptr_t FindLoaded(const std::string& name, bool byPath) {
    auto& list = M().system.loadedModules;
    for (size_t i = 0; i < list.size(); ++i) {
        ModuleObject* mod = ModuleAt(list[i]);
        if (!mod) {
            list.erase(list.begin() + long(i--));
            continue;
        }
        if (vsim::EqualsCi(byPath ? mod->path : mod->name, name)) return list[i];
    }
    return 0;
}

uintptr_t AddModule(const std::string& path, Builtin builtin, bool pinned) {
    auto mod = std::make_unique<ModuleObject>();
    mod->name = FileNameOf(path);
    mod->path = path;
    mod->builtin = builtin;
    mod->pinned = pinned;
    uintptr_t h = M().handles.Add(std::move(mod));
    M().system.loadedModules.push_back(h);
    return h;
}

// A system library as a module, loaded once.
uintptr_t SystemModule(const SystemLibrary& lib) {
    uintptr_t h = FindLoaded(lib.name, false);
    if (h && ModuleAt(h)->builtin != Builtin::None) return h;
    return AddModule(Join(M().system.systemDir, lib.name), lib.kind, lib.loadedAtStart);
}

std::vector<std::string> LibrarySearchOrder() {
    const vsim::SystemState& s = M().system;
    std::vector<std::string> dirs{s.ProgramDir(), s.systemDir};
    if (s.IsNT()) dirs.push_back(s.windowsDir + "\\system");
    dirs.push_back(s.windowsDir);
    dirs.push_back(M().files.currentDirectory);
    dirs.insert(dirs.end(), s.path.begin(), s.path.end());
    return dirs;
}

std::string ExistingFile(const std::string& path) {
    const vsim::FileSystemState& fs = M().files;
    std::string full = fs.FullPath(path);
    if (full.empty()) return "";
    const vsim::FsEntry* e = fs.Find(full);
    return e && !e->directory ? full : "";
}

HMODULE AsModule(uintptr_t h) { return reinterpret_cast<HMODULE>(h); }

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = WithDefaultExtension(lpLibFileName);
    if (FileNameOf(name).empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    vsim::SystemState& s = M().system;
    std::string path;
    if (HasDirectory(name)) {
        std::string full = M().files.FullPath(name);
        // A system library named by its place in the system directory.
        const SystemLibrary* lib = SystemLibraryNamed(FileNameOf(full));
        if (lib && vsim::EqualsCi(vsim::FileSystemState::ParentOf(full), M().files.FullPath(s.systemDir))) {
            uintptr_t h = SystemModule(*lib);
            ++ModuleAt(h)->references;
            return AsModule(h);
        }
        path = ExistingFile(full);
    } else {
        if (const SystemLibrary* lib = SystemLibraryNamed(name)) {
            uintptr_t h = SystemModule(*lib);
            ++ModuleAt(h)->references;
            return AsModule(h);
        }
        // A module of that name that is loaded already is used again.
        if (uintptr_t h = FindLoaded(name, false)) {
            ++ModuleAt(h)->references;
            return AsModule(h);
        }
        for (const auto& dir : LibrarySearchOrder()) {
            if (dir.empty()) continue;
            path = ExistingFile(Join(dir, name));
            if (!path.empty()) break;
        }
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    uintptr_t h = FindLoaded(path, true);
    if (!h) h = AddModule(path, Builtin::None, false);
    ++ModuleAt(h)->references;
    return AsModule(h);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hLibModule);
    if (h == kProgramInstance) return TRUE;
    ModuleObject* mod = ModuleAt(h);
    if (!mod) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mod->references > 0) --mod->references;
    if (mod->references == 0 && !mod->pinned) {
        auto& list = M().system.loadedModules;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == h) list.erase(list.begin() + long(i--));
        M().handles.Close(h);
    }
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hModule);
    ModuleObject* mod = nullptr;
    if (h && h != kProgramInstance) {
        mod = ModuleAt(h);
        if (!mod) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    // Exports by ordinal are not simulated; the program itself exports nothing.
    if (!lpProcName || IS_INTRESOURCE(lpProcName) || !mod) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::string name = lpProcName;
    if (mod->builtin != Builtin::None) {
        if (FARPROC f = SystemExport(mod->builtin, name)) return f;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto& libraries = M().system.libraries;
    auto lib = libraries.find(mod->name);
    if (lib == libraries.end() || lib->second.exports.find(name) == lib->second.exports.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return BindExport(lib->first, name);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName) return AsModule(kProgramInstance);
    std::string name = WithDefaultExtension(lpModuleName);
    bool byPath = HasDirectory(name);
    if (byPath) name = M().files.FullPath(name);
    if (uintptr_t h = FindLoaded(name, byPath)) return AsModule(h);
    if (vsim::EqualsCi(byPath ? M().system.modulePath : FileNameOf(M().system.modulePath), name))
        return AsModule(kProgramInstance);
    // The system libraries the program was started with count as loaded.
    if (const SystemLibrary* lib = SystemLibraryNamed(FileNameOf(name)); lib && lib->loadedAtStart) {
        if (!byPath || vsim::EqualsCi(vsim::FileSystemState::ParentOf(name), M().files.FullPath(M().system.systemDir)))
            return AsModule(SystemModule(*lib));
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hModule);
    std::string path;
    if (!h || h == kProgramInstance) {
        path = M().system.modulePath;
    } else if (ModuleObject* mod = ModuleAt(h)) {
        path = mod->path;
    } else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename) nSize = 0;
    DWORD n = DWORD(path.size());
    if (nSize > n) {
        memcpy(lpFilename, path.c_str(), n + 1);
        return n;
    }
    // A short buffer: since Vista the text is cut to nSize - 1 characters with a zero and the
    // error is set; earlier systems fill the buffer without a zero and report success.
    if (M().system.NtAtLeast(6)) {
        if (nSize > 0) {
            memcpy(lpFilename, path.data(), nSize - 1);
            lpFilename[nSize - 1] = 0;
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    if (nSize > 0) memcpy(lpFilename, path.data(), nSize);
    SetLastError(ERROR_SUCCESS);
    return nSize;
}
