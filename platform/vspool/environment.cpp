#include "platform/vspool/environment.h"

namespace vspool {

const char* NativeEnvironmentFor(bool wow64, WORD nativeArchitecture) {
    if (!wow64) return nullptr;
    switch (nativeArchitecture) {
    case kArchitectureAmd64: return "Windows x64";
    case kArchitectureArm64: return "Windows ARM64";
    default: return nullptr;
    }
}

WORD ArchitectureOfMachine(USHORT machine) {
    switch (machine) {
    case kMachineI386: return kArchitectureIntel;
    case kMachineIa64: return kArchitectureIa64;
    case kMachineAmd64: return kArchitectureAmd64;
    case kMachineArm64: return kArchitectureArm64;
    default: return kArchitectureUnknown;
    }
}

namespace {

// A function of kernel32 by name: IsWow64Process, GetNativeSystemInfo and
// IsWow64Process2 are missing from older systems (9x, NT 4, 2000, early XP), where
// a direct import would keep the library from loading.
template <class Function>
Function Kernel32Function(const char* name) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

const char* AskNativeEnvironment() {
    // IsWow64Process2 names the native machine itself. GetNativeSystemInfo does not
    // always: an x86 process on ARM64 is shown an x86 (or x64) machine, the one it is
    // emulated on, so it serves only where IsWow64Process2 is missing (before
    // Windows 10 version 1709, which runs on no ARM64 machine).
    using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    if (auto isWow64Process2 = Kernel32Function<IsWow64Process2Function>("IsWow64Process2")) {
        USHORT process = kMachineUnknown, native = kMachineUnknown;
        if (isWow64Process2(GetCurrentProcess(), &process, &native))
            return NativeEnvironmentFor(process != kMachineUnknown, ArchitectureOfMachine(native));
    }
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    using GetNativeSystemInfoFunction = void(WINAPI*)(LPSYSTEM_INFO);
    auto isWow64Process = Kernel32Function<IsWow64ProcessFunction>("IsWow64Process");
    auto getNativeSystemInfo = Kernel32Function<GetNativeSystemInfoFunction>("GetNativeSystemInfo");
    BOOL wow64 = FALSE;
    if (!isWow64Process || !getNativeSystemInfo || !isWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return nullptr;
    SYSTEM_INFO info = {};
    getNativeSystemInfo(&info);
    return NativeEnvironmentFor(true, info.wProcessorArchitecture);
}

}  // namespace

const char* DecideNativeEnvironment() {
    // A function the system lacks leaves ERROR_PROC_NOT_FOUND behind; the caller's
    // next call must not see it.
    const DWORD error = GetLastError();
    const char* native = AskNativeEnvironment();
    SetLastError(error);
    return native;
}

const char* NativeEnvironment() {
    static const char* const native = DecideNativeEnvironment();
    return native;
}

}  // namespace vspool
