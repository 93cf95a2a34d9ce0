// System information, the virtual clock, debugger output and the user32/kernel32 text
// functions, over the simulated machine's system record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

vsim::SystemState& Sys() { return vsim::Current().system; }

// The size protocol of the directory functions: the text and its length when it fits
// (zero included), else the size needed with the zero and the buffer left alone.
DWORD CopyDirectory(const std::string& text, LPSTR buffer, DWORD size) {
    DWORD n = DWORD(text.size());
    if (!buffer || size <= n) return n + 1;
    memcpy(buffer, text.c_str(), n + 1);
    return n;
}

}  // namespace

// ---- version -------------------------------------------------------------------------------

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    const vsim::SystemState& s = Sys();
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const vsim::VersionRecord& v = s.version;
    // The extended record arrived with NT 4.0 Service Pack 6.
    bool exKnown = s.NtAtLeast(5) || (s.NtAtLeast(4) && v.wServicePackMajor >= 6);
    DWORD size = info->dwOSVersionInfoSize;
    bool ex = size == sizeof(OSVERSIONINFOEXA);
    if (size != sizeof(OSVERSIONINFOA) && !(ex && exKnown)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!v.available) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    info->dwMajorVersion = v.dwMajorVersion;
    info->dwMinorVersion = v.dwMinorVersion;
    info->dwBuildNumber = v.dwBuildNumber;
    info->dwPlatformId = v.dwPlatformId;
    vsim::CopyOut(v.szCSDVersion, info->szCSDVersion, sizeof info->szCSDVersion);
    if (ex) {
        auto* x = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        x->wServicePackMajor = v.wServicePackMajor;
        x->wServicePackMinor = v.wServicePackMinor;
        x->wSuiteMask = v.wSuiteMask;
        x->wProductType = v.wProductType;
        x->wReserved = 0;
    }
    return TRUE;
}

DWORD WINAPI GetVersion() {
    const vsim::VersionRecord& v = Sys().version;
    DWORD low = (v.dwMajorVersion & 0xFF) | ((v.dwMinorVersion & 0xFF) << 8);
    // NT puts the build number in the high word; the other platforms set the high bit.
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return low | ((v.dwBuildNumber & 0x7FFF) << 16);
    return low | 0x80000000u;
}

// ---- directories and names --------------------------------------------------------------

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyDirectory(Sys().windowsDir, lpBuffer, uSize); }

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) { return CopyDirectory(Sys().systemDir, lpBuffer, uSize); }

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string temp = Sys().tempDir;
    if (!temp.empty() && temp.back() != '\\') temp += '\\';
    return CopyDirectory(temp, lpBuffer, nBufferLength);
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& name = Sys().computerName;
    DWORD n = DWORD(name.size());
    if (!lpBuffer || *nSize <= n) {
        *nSize = n + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(lpBuffer, name.c_str(), n + 1);
    *nSize = n;
    return TRUE;
}

LPSTR WINAPI GetCommandLineA() {
    // The process keeps one command-line buffer for its lifetime.
    static char buffer[32768];
    vsim::CopyOut(Sys().commandLine, buffer, sizeof buffer);
    return buffer;
}

// ---- processor and memory ----------------------------------------------------------------

namespace {

void FillSystemInfo(LPSYSTEM_INFO info, bool native) {
    if (!info) return;
    const vsim::SystemState& s = Sys();
    memset(info, 0, sizeof *info);
    bool process32 = native ? !s.is64Bit : s.Is32BitProcess();
    WORD arch = s.processorArchitecture;
    if (!native && s.wow64 && s.is64Bit) arch = PROCESSOR_ARCHITECTURE_INTEL;
    info->wProcessorArchitecture = arch;
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(process32 ? uintptr_t(0x7FFEFFFF) : uintptr_t(0x7FFFFFFEFFFFull));
    DWORD cpus = s.numberOfProcessors ? s.numberOfProcessors : 1;
    info->dwNumberOfProcessors = cpus;
    info->dwActiveProcessorMask = cpus >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << cpus) - 1;
    info->dwProcessorType = arch == PROCESSOR_ARCHITECTURE_AMD64 ? PROCESSOR_AMD_X8664 : PROCESSOR_INTEL_PENTIUM;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
    info->wProcessorRevision = 0x9E0A;
}

SIZE_T Clamp(uint64_t v) {
    return v > std::numeric_limits<SIZE_T>::max() ? std::numeric_limits<SIZE_T>::max() : SIZE_T(v);
}

}  // namespace

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) { FillSystemInfo(lpSystemInfo, false); }

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) { FillSystemInfo(lpSystemInfo, true); }

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (!lpBuffer) return;
    const vsim::MemoryFigures& m = Sys().memory;
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = m.memoryLoad;
    lpBuffer->dwTotalPhys = Clamp(m.totalPhys);
    lpBuffer->dwAvailPhys = Clamp(m.availPhys);
    lpBuffer->dwTotalPageFile = Clamp(m.totalPageFile);
    lpBuffer->dwAvailPageFile = Clamp(m.availPageFile);
    lpBuffer->dwTotalVirtual = Clamp(m.totalVirtual);
    lpBuffer->dwAvailVirtual = Clamp(m.availVirtual);
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const vsim::MemoryFigures& m = Sys().memory;
    lpBuffer->dwMemoryLoad = m.memoryLoad;
    lpBuffer->ullTotalPhys = m.totalPhys;
    lpBuffer->ullAvailPhys = m.availPhys;
    lpBuffer->ullTotalPageFile = m.totalPageFile;
    lpBuffer->ullAvailPageFile = m.availPageFile;
    lpBuffer->ullTotalVirtual = m.totalVirtual;
    lpBuffer->ullAvailVirtual = m.availVirtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

// ---- version resources ---------------------------------------------------------------------

namespace {

// The data block GetFileVersionInfoA hands out: a marker and the fixed file information
// (string tables are not simulated).
struct VersionBlock {
    char marker[4];
    VS_FIXEDFILEINFO fixed;
};
const char kVersionMarker[4] = {'V', 'S', 'V', 'I'};

// The version text of a file's resource: the file must exist; "" when it has no resource.
bool FileVersionOf(LPCSTR name, std::string& version) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    vsim::Machine& m = vsim::Current();
    std::string path = m.files.FullPath(name);
    const vsim::FsEntry* entry = path.empty() ? nullptr : m.files.Find(path);
    if (!entry || entry->directory) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    auto it = m.system.fileVersions.find(path);
    if (it != m.system.fileVersions.end())
        version = it->second;
    else if (vsim::EqualsCi(path, m.files.FullPath(m.system.modulePath)))
        version = m.system.programFileVersion;
    else
        version.clear();
    if (version.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return true;
}

VersionBlock MakeVersionBlock(const std::string& version) {
    DWORD parts[4] = {0, 0, 0, 0};
    auto pieces = vsim::Split(version, '.');
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) parts[i] = DWORD(strtoul(pieces[i].c_str(), nullptr, 10) & 0xFFFF);
    VersionBlock b;
    memset(&b, 0, sizeof b);
    memcpy(b.marker, kVersionMarker, sizeof kVersionMarker);
    b.fixed.dwSignature = VS_FFI_SIGNATURE;
    b.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    b.fixed.dwFileVersionMS = b.fixed.dwProductVersionMS = (parts[0] << 16) | parts[1];
    b.fixed.dwFileVersionLS = b.fixed.dwProductVersionLS = (parts[2] << 16) | parts[3];
    b.fixed.dwFileFlagsMask = 0x3F;
    b.fixed.dwFileOS = VOS_NT_WINDOWS32;
    b.fixed.dwFileType = VFT_APP;
    return b;
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle) *lpdwHandle = 0;
    std::string version;
    return FileVersionOf(lptstrFilename, version) ? DWORD(sizeof(VersionBlock)) : 0;
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    std::string version;
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!FileVersionOf(lptstrFilename, version)) return FALSE;
    VersionBlock block = MakeVersionBlock(version);
    // A short buffer receives the beginning of the block.
    memcpy(lpData, &block, dwLen < sizeof block ? dwLen : sizeof block);
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
    auto* block = static_cast<const VersionBlock*>(pBlock);
    if (memcmp(block->marker, kVersionMarker, sizeof kVersionMarker) != 0) return FALSE;
    // Only the root block, the fixed file information, is there.
    if (strcmp(lpSubBlock, "\\") != 0 && strcmp(lpSubBlock, "") != 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *lplpBuffer = const_cast<VS_FIXEDFILEINFO*>(&block->fixed);
    if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}

// ---- virtual clock and debugger output ---------------------------------------------------

DWORD WINAPI GetTickCount() { return DWORD(GetTickCount64()); }

ULONGLONG WINAPI GetTickCount64() {
    vsim::SystemState& s = Sys();
    uint64_t now = s.tickCount;
    s.tickCount += s.tickStep;
    return now;
}

void WINAPI Sleep(DWORD dwMilliseconds) { Sys().tickCount += dwMilliseconds; }

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString) Sys().debugOutput.push_back(lpOutputString);
}

// ---- text functions ----------------------------------------------------------------------

namespace {

bool IsLeadByte(UINT codePage, unsigned char b) {
    switch (codePage) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

bool IsDbcs(UINT codePage) { return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950; }

// Letter case of one single-byte character: ASCII everywhere, the Western letters of
// code page 1252 too.
unsigned char LowerChar(UINT codePage, unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (codePage == 1252) {
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
        if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
        if (c == 0x9F) return 0xFF;
    }
    return c;
}

unsigned char UpperChar(UINT codePage, unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (codePage == 1252) {
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
        if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
        if (c == 0xFF) return 0x9F;
    }
    return c;
}

template <class F>
DWORD MapBuffer(LPSTR text, DWORD length, bool zeroEnds, F map) {
    UINT cp = GetACP();
    DWORD i = 0;
    for (; zeroEnds ? text[i] != 0 : i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsLeadByte(cp, c) && (zeroEnds ? text[i + 1] != 0 : i + 1 < length)) {
            ++i;  // a double-byte character keeps its case
            continue;
        }
        text[i] = char(map(cp, c));
    }
    return i;
}

}  // namespace

UINT WINAPI GetACP() { return Sys().ansiCodePage; }

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return IsLeadByte(GetACP(), TestChar) ? TRUE : FALSE; }

LPSTR WINAPI CharLowerA(LPSTR lpsz) {
    // A value below 64 K is one character in the low word, not a pointer.
    if ((reinterpret_cast<uintptr_t>(lpsz) >> 16) == 0)
        return reinterpret_cast<LPSTR>(uintptr_t(LowerChar(GetACP(), uint8_t(reinterpret_cast<uintptr_t>(lpsz)))));
    MapBuffer(lpsz, 0, true, LowerChar);
    return lpsz;
}

LPSTR WINAPI CharUpperA(LPSTR lpsz) {
    if ((reinterpret_cast<uintptr_t>(lpsz) >> 16) == 0)
        return reinterpret_cast<LPSTR>(uintptr_t(UpperChar(GetACP(), uint8_t(reinterpret_cast<uintptr_t>(lpsz)))));
    MapBuffer(lpsz, 0, true, UpperChar);
    return lpsz;
}

DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
    return lpsz ? MapBuffer(lpsz, cchLength, false, LowerChar) : 0;
}

DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    return lpsz ? MapBuffer(lpsz, cchLength, false, UpperChar) : 0;
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    if (!lpsz || *lpsz == 0) return const_cast<LPSTR>(lpsz);
    if (GetACP() == 65001) {
        // A UTF-8 character: its lead byte and up to three continuation bytes.
        LPCSTR p = lpsz + 1;
        if (static_cast<unsigned char>(lpsz[0]) >= 0xC0)
            while (p < lpsz + 4 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
        return const_cast<LPSTR>(p);
    }
    if (IsLeadByte(GetACP(), static_cast<unsigned char>(lpsz[0])) && lpsz[1] != 0) return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
    if (GetACP() == 65001) {
        LPCSTR p = lpszCurrent - 1;
        while (p > lpszStart && p > lpszCurrent - 4 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) --p;
        return const_cast<LPSTR>(p);
    }
    if (!IsDbcs(GetACP())) return const_cast<LPSTR>(lpszCurrent - 1);
    // Double-byte text can only be walked forwards from its start.
    LPCSTR p = lpszStart;
    for (;;) {
        LPCSTR next = CharNextA(p);
        if (next >= lpszCurrent || next == p) return const_cast<LPSTR>(p);
        p = next;
    }
}

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? int(strlen(lpString)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    memmove(lpString1, lpString2, strlen(lpString2) + 1);
    return lpString1;
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2) return nullptr;
    if (iMaxLength <= 0) return lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    memmove(lpString1 + strlen(lpString1), lpString2, strlen(lpString2) + 1);
    return lpString1;
}

namespace {

// The user locale's word sort, as far as programs notice it: symbols before digits before
// letters, letters alphabetical with lower case before upper case as the last difference,
// hyphens and apostrophes ignored unless nothing else differs.
int WordCompare(LPCSTR a, LPCSTR b, bool ignoreCase) {
    if (!a) a = "";
    if (!b) b = "";
    auto primary = [](const char* s, std::vector<int>& keys, std::vector<int>& cases, int& ignored) {
        for (; *s; ++s) {
            unsigned char c = static_cast<unsigned char>(*s);
            if (c == '-' || c == '\'') {
                ++ignored;
                continue;
            }
            int key, lower = 0;
            if (c >= '0' && c <= '9') key = 0x200 + c;
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') key = 0x300 + (c | 0x20), lower = c >= 'a' ? 0 : 1;
            else if (c < 0x80) key = 0x100 + c;
            else key = 0x400 + c;
            keys.push_back(key);
            cases.push_back(lower);
        }
    };
    std::vector<int> ka, kb, ca, cb;
    int ia = 0, ib = 0;
    primary(a, ka, ca, ia);
    primary(b, kb, cb, ib);
    if (ka != kb) return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end()) ? -1 : 1;
    if (!ignoreCase && ca != cb) return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end()) ? -1 : 1;
    if (ia != ib) return ia < ib ? -1 : 1;
    int r = ignoreCase ? vsim::ToLower(a).compare(vsim::ToLower(b)) : strcmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) { return WordCompare(lpString1, lpString2, false); }

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) { return WordCompare(lpString1, lpString2, true); }

// ---- wsprintfA -----------------------------------------------------------------------------

namespace {

constexpr size_t kWsprintfLimit = 1024;

struct Out {
    std::string text;
    void Put(const std::string& piece, bool left, size_t width, char pad) {
        if (!left && piece.size() < width) {
            // Zero padding goes after a sign or a 0x prefix.
            size_t prefix = 0;
            if (pad == '0') {
                if (!piece.empty() && piece[0] == '-') prefix = 1;
                else if (piece.size() > 1 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) prefix = 2;
            }
            text += piece.substr(0, prefix);
            text.append(width - piece.size(), pad);
            text += piece.substr(prefix);
        } else {
            text += piece;
            if (piece.size() < width) text.append(width - piece.size(), ' ');
        }
    }
};

std::string Digits(uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), set[v % base]);
        v /= base;
    } while (v);
    return s;
}

std::string Narrow(const WCHAR* w, long max) {
    std::string s;
    if (!w) return "(null)";
    for (long i = 0; w[i] && (max < 0 || i < max); ++i) s += w[i] < 0x100 ? char(w[i]) : '?';
    return s;
}

}  // namespace

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list args) {
    if (!lpOut) return 0;
    if (!lpFmt) {
        lpOut[0] = 0;
        return 0;
    }
    Out out;
    for (const char* p = lpFmt; *p && out.text.size() < kWsprintfLimit; ++p) {
        if (*p != '%') {
            out.text += *p;
            continue;
        }
        const char* start = p++;
        bool left = false, alt = false;
        char pad = ' ';
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '#') alt = true;
            else if (*p == '0') pad = '0';
            else break;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + size_t(*p++ - '0');
        long precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
        }
        if (width > kWsprintfLimit) width = kWsprintfLimit;
        char size = 0;  // 'h' narrow, 'l' wide or long, 'I' 64-bit
        if (*p == 'h' || *p == 'l') size = *p++;
        else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') size = 'I', p += 3;
        if (left) pad = ' ';
        char type = *p;
        std::string piece;
        switch (type) {
            case 'c':
            case 'C': {
                int c = va_arg(args, int);
                bool wide = type == 'C' ? size != 'h' : size == 'l';
                piece = std::string(1, wide ? (c < 0x100 ? char(c) : '?') : char(c));
                if (piece[0] == 0) piece.clear();
                pad = ' ';
                break;
            }
            case 's':
            case 'S': {
                bool wide = type == 'S' ? size != 'h' : size == 'l';
                if (wide) {
                    piece = Narrow(va_arg(args, const WCHAR*), precision);
                } else {
                    const char* s = va_arg(args, const char*);
                    if (!s) s = "(null)";
                    size_t n = strlen(s);
                    if (precision >= 0 && size_t(precision) < n) n = size_t(precision);
                    piece.assign(s, n);
                }
                pad = ' ';
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                uint64_t v;
                bool negative = false;
                if (size == 'I') {
                    v = va_arg(args, uint64_t);
                    if ((type == 'd' || type == 'i') && int64_t(v) < 0) negative = true, v = uint64_t(-int64_t(v));
                } else if (type == 'd' || type == 'i') {
                    int n = va_arg(args, int);
                    if (size == 'h') n = short(n);
                    if (n < 0) negative = true, v = uint64_t(-int64_t(n));
                    else v = uint64_t(n);
                } else {
                    unsigned n = va_arg(args, unsigned);
                    if (size == 'h') n = unsigned(n & 0xFFFF);
                    v = n;
                }
                std::string digits = type == 'x' || type == 'X' ? Digits(v, 16, type == 'X') : Digits(v, 10, false);
                if (precision >= 0 && digits.size() < size_t(precision)) digits.insert(0, size_t(precision) - digits.size(), '0');
                if (alt && (type == 'x' || type == 'X')) digits.insert(0, type == 'x' ? "0x" : "0X");
                piece = (negative ? "-" : "") + digits;
                break;
            }
            case 'p': {
                void* v = va_arg(args, void*);
                std::string digits = Digits(reinterpret_cast<uintptr_t>(v), 16, true);
                piece = std::string(sizeof(void*) * 2 - digits.size(), '0') + digits;
                break;
            }
            case '\0':
                p = start + strlen(start) - 1;  // a lone % at the end: nothing more
                continue;
            default:
                // An unknown type character is written as it is (this is how "%%" gives "%").
                piece = std::string(1, type);
                break;
        }
        out.Put(piece, left, width, pad);
    }
    size_t n = std::min(out.text.size(), kWsprintfLimit - 1);
    memcpy(lpOut, out.text.data(), n);
    lpOut[n] = 0;
    return int(n);
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    int n = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return n;
}
