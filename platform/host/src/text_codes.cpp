// Code-page conversion, system error texts and the system time of the simulated
// machine.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/host/src/common.h"
#include "platform/win.h"

using vhost::Fail;

namespace {

vsim::SystemState& Sys() { return vhost::M().system; }

UINT Resolve(UINT codePage) { return codePage == CP_ACP ? Sys().ansiCodePage : codePage; }

// The iconv name of a code page; null for one the machine does not know.
const char* IconvName(UINT codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1252: return "CP1252";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 437: return "CP437";
    case 20127: return "ASCII";
    default: return nullptr;
    }
}

// Converts bytes between two iconv encodings; false when a character has no
// counterpart (or the input is not valid in its encoding).
bool Convert(const char* from, const char* to, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.assign(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = &out[0];
    size_t dstLeft = out.size();
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return ok;
}

// A result of n units into a caller's buffer of size units (0: the size needed).
int Deliver(const void* data, int n, size_t unit, void* buffer, int size) {
    if (size == 0) return n;
    if (n > size) return Fail(ERROR_INSUFFICIENT_BUFFER), 0;
    std::memcpy(buffer, data, size_t(n) * unit);
    return n;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    const char* name = IconvName(Resolve(CodePage));
    if (!name || !lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
        return Fail(ERROR_INVALID_PARAMETER), 0;
    // -1: the text and its terminating zero.
    const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    std::string wide;
    if (!Convert(name, "UTF-16LE", std::string(lpMultiByteStr, length), wide)) {
        if (dwFlags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION), 0;
    }
    std::u16string units(wide.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(static_cast<unsigned char>(wide[2 * i]) | static_cast<unsigned char>(wide[2 * i + 1]) << 8);
    return Deliver(units.data(), int(units.size()), sizeof(char16_t), lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                               int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    const UINT codePage = Resolve(CodePage);
    const char* name = IconvName(codePage);
    if (!name || !lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr))
        return Fail(ERROR_INVALID_PARAMETER), 0;
    // UTF-8 takes neither a default character nor its flag.
    if (codePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER), 0;
    size_t length = 0;
    if (cchWideChar < 0)
        while (lpWideCharStr[length++]) {
        }
    else
        length = size_t(cchWideChar);
    // One character at a time, so that one without a counterpart becomes the default.
    const std::string fallback = lpDefaultChar ? std::string(lpDefaultChar, 1) : std::string("?");
    std::string out;
    bool usedDefault = false;
    for (size_t i = 0; i < length; ++i) {
        std::string unit;
        size_t count = 1;
        if (lpWideCharStr[i] >= 0xD800 && lpWideCharStr[i] < 0xDC00 && i + 1 < length) count = 2;
        for (size_t k = 0; k < count; ++k) {
            unit += char(lpWideCharStr[i + k] & 0xFF);
            unit += char(lpWideCharStr[i + k] >> 8);
        }
        i += count - 1;
        std::string bytes;
        if (Convert("UTF-16LE", name, unit, bytes)) {
            out += bytes;
        } else {
            out += fallback;
            usedDefault = true;
        }
    }
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return Deliver(out.data(), int(out.size()), 1, lpMultiByteStr, cbMultiByte);
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                            va_list*) {
    // The texts Windows gives in English for the codes the program records.
    struct Text {
        DWORD code;
        const char* text;
    };
    static const Text kTexts[] = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {32, "The process cannot access the file because it is being used by another process."},
        {87, "The parameter is incorrect."},
        {122, "The data area passed to a system call is too small."},
        {145, "The directory is not empty."},
        {183, "Cannot create a file when that file already exists."},
        {1051, "A stop control has been sent to a service that other running services are dependent on."},
        {1053, "The service did not respond to the start or control request in a timely fashion."},
        {1056, "An instance of the service is already running."},
        {1060, "The specified service does not exist as an installed service."},
        {1061, "The service cannot accept control messages at this time."},
        {1062, "The service has not been started."},
        {1072, "The specified service has been marked for deletion."},
        {1722, "The RPC server is unavailable."},
        {1797, "The printer driver is unknown."},
        {1798, "The print processor is unknown."},
        {1801, "The printer name is invalid."},
        {3001, "The specified printer driver is currently in use."},
    };
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) return Fail(ERROR_INVALID_PARAMETER), 0;
    for (const Text& t : kTexts) {
        if (t.code != dwMessageId) continue;
        // The system's texts end with a line break, unless a width is asked for.
        std::string text = t.text;
        if (!(dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK)) text += "\r\n";
        if (text.size() + 1 > nSize) return Fail(ERROR_INSUFFICIENT_BUFFER), 0;
        std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
        return DWORD(text.size());
    }
    return Fail(ERROR_MR_MID_NOT_FOUND), 0;
}

VOID WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime) return;
    const uint64_t ms = Sys().bootTimeMs + Sys().tickCount;
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    lpSystemTime->wYear = WORD(utc.tm_year + 1900);
    lpSystemTime->wMonth = WORD(utc.tm_mon + 1);
    lpSystemTime->wDayOfWeek = WORD(utc.tm_wday);
    lpSystemTime->wDay = WORD(utc.tm_mday);
    lpSystemTime->wHour = WORD(utc.tm_hour);
    lpSystemTime->wMinute = WORD(utc.tm_min);
    lpSystemTime->wSecond = WORD(utc.tm_sec);
    lpSystemTime->wMilliseconds = WORD(ms % 1000);
}
