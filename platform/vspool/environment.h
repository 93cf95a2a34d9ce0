// The spooler environment that VSPOOL0M.dll passes when the program asks for the
// local default (no environment, or an empty one).
//
// The program names no environment when it means the machine's own drivers. The
// spooler takes a missing environment as the caller's: on 64-bit Windows a 32-bit
// process would see and remove only the "Windows NT x86" drivers and would get
// ...\spool\drivers\w32x86 as the driver directory, while the family's drivers are
// installed for the native environment. So under WOW64 the library passes the
// native environment in place of the default; an environment that the program names
// is passed as it is, and on 32-bit Windows nothing changes.
//
// The host build of the 32-bit program's flavour hands the same calls through this
// mapping over the simulated spooler (platform/host/src/spooler.cpp), so that the
// simulated machine is asked what Windows is asked.
#pragma once

#include "platform/win.h"

namespace vspool {

// Processor architectures as GetNativeSystemInfo reports them.
constexpr WORD kArchitectureIntel = 0;
constexpr WORD kArchitectureIa64 = 6;
constexpr WORD kArchitectureAmd64 = 9;
constexpr WORD kArchitectureArm64 = 12;
constexpr WORD kArchitectureUnknown = 0xFFFF;

// Machine types as IsWow64Process2 reports them.
constexpr USHORT kMachineUnknown = 0;
constexpr USHORT kMachineI386 = 0x014C;
constexpr USHORT kMachineIa64 = 0x0200;
constexpr USHORT kMachineAmd64 = 0x8664;
constexpr USHORT kMachineArm64 = 0xAA64;

// The environment of the native spooler for a 32-bit process, from whether it runs
// under WOW64 and the processor of the machine: "Windows x64" or "Windows ARM64";
// null where the process's own default is right (not under WOW64) or the machine is
// none of those two (the call then goes unchanged).
const char* NativeEnvironmentFor(bool wow64, WORD nativeArchitecture);

// The processor architecture of a machine type; kArchitectureUnknown for others.
WORD ArchitectureOfMachine(USHORT machine);

// NativeEnvironmentFor this process, as the system answers now (IsWow64Process2,
// or IsWow64Process with GetNativeSystemInfo where it is missing). The last error
// is left as it was.
const char* DecideNativeEnvironment();

// DecideNativeEnvironment on the first call, then kept: whether the process runs
// under WOW64 does not change while it runs.
const char* NativeEnvironment();

// True when the program asks for the local default environment.
inline bool IsLocalDefault(LPCSTR environment) { return !environment || !*environment; }

// Makes call(environment) with `native` in place of the local default. When the
// system refuses the native environment as such (ERROR_INVALID_ENVIRONMENT), the
// call is made again with the program's own argument: it then gets what the system
// gives a 32-bit process by default rather than nothing at all. Any other failure
// is the result, with its error.
template <class Call>
BOOL WithNativeEnvironment(LPSTR environment, const char* native, Call call) {
    if (!native || !IsLocalDefault(environment)) return call(environment);
    if (call(const_cast<LPSTR>(native))) return TRUE;
    if (GetLastError() != ERROR_INVALID_ENVIRONMENT) return FALSE;
    return call(environment);
}

}  // namespace vspool
