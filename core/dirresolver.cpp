#include "core/dirresolver.h"

#include <cstring>
#include <string>

#include "core/handles.h"
#include "core/print_keys.h"
#include "core/version.h"

namespace {

// Copies with a limit; a text that does not fit is not copied at all, so a cut-off
// path never names another file.
bool CopyIfFits(char* field, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n >= size) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

bool EndsWithBackslash(const char* text) {
    size_t n = std::strlen(text);
    return n > 0 && text[n - 1] == '\\';
}

// Adds the backslash only to a text the source actually produced.
void TerminateDirectory(char* text, size_t size) {
    size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] == '\\') return;
    if (n + 1 < size) {
        text[n] = '\\';
        text[n + 1] = 0;
    } else {
        text[0] = 0;  // no room for a directory path: treat as unavailable
    }
}

struct ShellFolderCode {
    int code;
    int csidl;
};

const ShellFolderCode kShellFolders[] = {
    {DIR_DESKTOP, CSIDL_DESKTOP},
    {DIR_FAVORITES, CSIDL_FAVORITES},
    {DIR_APPDATA, CSIDL_APPDATA},
    {DIR_INTERNET_CACHE, CSIDL_INTERNET_CACHE},
    {DIR_COOKIES, CSIDL_COOKIES},
    {DIR_FONTS, CSIDL_FONTS},
    {DIR_HISTORY, CSIDL_HISTORY},
    {DIR_NETHOOD, CSIDL_NETHOOD},
    {DIR_PERSONAL, CSIDL_PERSONAL},
    {DIR_PRINTHOOD, CSIDL_PRINTHOOD},
    {DIR_PROGRAMS, CSIDL_PROGRAMS},
    {DIR_RECENT, CSIDL_RECENT},
    {DIR_SENDTO, CSIDL_SENDTO},
    {DIR_STARTMENU, CSIDL_STARTMENU},
    {DIR_STARTUP, CSIDL_STARTUP},
    {DIR_ALTSTARTUP, CSIDL_ALTSTARTUP},
    {DIR_COMMON_STARTUP, CSIDL_COMMON_STARTUP},
    {DIR_COMMON_ALTSTARTUP, CSIDL_COMMON_ALTSTARTUP},
    {DIR_TEMPLATES, CSIDL_TEMPLATES},
    {DIR_PROGRAM_FILES, CSIDL_PROGRAM_FILES},
    {DIR_PRINTERS, CSIDL_PRINTERS},
    {DIR_COMMON_PROGRAMS, CSIDL_COMMON_PROGRAMS},
};

typedef BOOL(WINAPI* GetColorDirectoryProc)(LPCSTR, LPSTR, LPDWORD);

bool IsWin32s() { return COSVersion().IsWin32s(); }

}  // namespace

CFileSpec::CFileSpec() { Clear(); }

void CFileSpec::Clear() {
    szDrive[0] = szDir[0] = szFName[0] = szExt[0] = szFullPath[0] = 0;
}

void CFileSpec::SetPath(const char* path) {
    Clear();
    if (!path || !*path || std::strlen(path) >= FIELD) return;
    _splitpath(path, szDrive, szDir, szFName, szExt);
}

bool CFileSpec::Resolve(int code) {
    Clear();
    char text[FIELD];
    text[0] = 0;
    DWORD n = 0;
    switch (code) {
    case DIR_MODULE_FILE:
    case DIR_MODULE:
        n = GetModuleFileNameA(nullptr, text, FIELD);
        if (n == 0 || n >= FIELD) text[0] = 0;
        SetPath(text);
        if (code == DIR_MODULE) szFName[0] = szExt[0] = 0;
        return true;
    case DIR_WINDOWS:
    case DIR_WINDOWS_INF:
        n = GetWindowsDirectoryA(text, FIELD);
        if (n == 0 || n >= FIELD) text[0] = 0;
        TerminateDirectory(text, FIELD);
        if (code == DIR_WINDOWS_INF && text[0]) {
            if (std::strlen(text) + 4 < FIELD)
                std::strcat(text, "INF\\");
            else
                text[0] = 0;
        }
        break;
    case DIR_SYSTEM:
        n = GetSystemDirectoryA(text, FIELD);
        if (n == 0 || n >= FIELD) text[0] = 0;
        TerminateDirectory(text, FIELD);
        break;
    case DIR_TEMP:
        n = GetTempPathA(FIELD, text);
        if (n == 0 || n >= FIELD) text[0] = 0;
        TerminateDirectory(text, FIELD);
        break;
    case DIR_TEMP_FILE: {
        char temp[FIELD];
        n = GetTempPathA(FIELD, temp);
        if (n == 0 || n >= FIELD || GetTempFileNameA(temp, "~~", 0, text) == 0) text[0] = 0;
        break;
    }
    case DIR_PRINTER_DRIVERS:
    case DIR_PRINTER_DRIVERS_WIN40: {
        DWORD needed = 0;
        // The spooler takes the environment's name as writable text.
        std::string env40 = print_keys::kEnvironmentWin40;
        if (!GetPrinterDriverDirectoryA(nullptr, code == DIR_PRINTER_DRIVERS ? nullptr : &env40[0], 1,
                                        reinterpret_cast<LPBYTE>(text), FIELD, &needed))
            text[0] = 0;
        text[FIELD - 1] = 0;
        TerminateDirectory(text, FIELD);
        break;
    }
    case DIR_PRINT_PROCESSORS:
    case DIR_PRINT_PROCESSORS_2: {
        DWORD needed = 0;
        if (!GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(text), FIELD, &needed))
            text[0] = 0;
        text[FIELD - 1] = 0;
        TerminateDirectory(text, FIELD);
        break;
    }
    case DIR_COLOR:
        if (!GetColorDirectory(text, FIELD)) text[0] = 0;
        TerminateDirectory(text, FIELD);
        break;
    case DIR_CURRENT:
        n = GetCurrentDirectoryA(FIELD, text);
        if (n == 0 || n >= FIELD) text[0] = 0;
        TerminateDirectory(text, FIELD);
        break;
    default:
        for (const auto& folder : kShellFolders)
            if (folder.code == code) GetSpecialFolder(folder.csidl, text, FIELD);
        break;
    }
    SetPath(text);
    return true;
}

char* CFileSpec::Join(const char* drive, const char* dir, const char* fname, const char* ext) {
    // Built by hand with a length check: the four parts may together exceed the field.
    char path[4 * FIELD + 4];
    path[0] = 0;
    if (*drive) {
        std::strcat(path, drive);
        if (drive[std::strlen(drive) - 1] != ':') std::strcat(path, ":");
    }
    if (*dir) {
        std::strcat(path, dir);
        if (!EndsWithBackslash(dir) && dir[std::strlen(dir) - 1] != '/') std::strcat(path, "\\");
    }
    std::strcat(path, fname);
    if (*ext) {
        if (ext[0] != '.') std::strcat(path, ".");
        std::strcat(path, ext);
    }
    if (!CopyIfFits(szFullPath, FIELD, path)) szFullPath[0] = 0;
    return szFullPath;
}

char* CFileSpec::MakeDirPath() { return Join(szDrive, szDir, "", ""); }

char* CFileSpec::MakeFullPath(const char* subDir) {
    // A subdirectory of no directory would be one at the root of the current drive.
    if (subDir && *subDir && szDir[0]) {
        char dir[2 * FIELD + 2];
        std::strcpy(dir, szDir);
        if (!EndsWithBackslash(dir)) std::strcat(dir, "\\");
        std::strcat(dir, subDir);
        if (!EndsWithBackslash(dir)) std::strcat(dir, "\\");
        if (!CopyIfFits(szDir, FIELD, dir)) {
            szFullPath[0] = 0;
            return szFullPath;
        }
    }
    return Join(szDrive, szDir, szFName, szExt);
}

bool CFileSpec::FileExists() {
    MakeFullPath();
    if (!szFullPath[0]) return false;
    CFileHandle file(CreateFileA(szFullPath, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.IsValid();
}

bool CFileSpec::SearchFile(const char* searchPath) {
    char name[2 * FIELD];
    std::strcpy(name, szFName);
    std::strcat(name, szExt);
    if (!name[0] || std::strlen(name) >= FIELD) return false;
    char found[FIELD];
    LPSTR filePart = nullptr;
    DWORD n = SearchPathA(searchPath, name, nullptr, FIELD, found, &filePart);
    if (n == 0 || n >= FIELD) return false;
    SetPath(found);
    std::strcpy(szFullPath, found);
    return true;
}

char* CFileSpec::AppendBackslash(char* text) {
    // An empty text names no directory, and a lone backslash would be the root.
    if (text[0] && !EndsWithBackslash(text)) std::strcat(text, "\\");
    return text;
}

BOOL CFileSpec::GetSpecialFolder(int csidl, char* buffer, int size) {
    if (!buffer || size <= 0 || IsWin32s()) return FALSE;
    IMalloc* malloc = nullptr;
    if (FAILED(SHGetMalloc(&malloc)) || !malloc) return FALSE;
    BOOL found = FALSE;
    LPITEMIDLIST items = nullptr;
    char path[MAX_PATH];
    path[0] = 0;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) && items) {
        if (SHGetPathFromIDListA(items, path) && std::strlen(path) + 1 < size_t(size)) {
            std::strcpy(buffer, path);
            AppendBackslash(buffer);
            found = TRUE;
        }
        malloc->Free(items);
    }
    malloc->Release();
    return found;
}

BOOL CFileSpec::GetColorDirectory(char* buffer, int size) {
    if (!buffer || size <= 0) return FALSE;
    if (!IsWin32s()) {
        CModule mscms(LoadLibraryA("mscms.dll"));
        if (mscms) {
            auto proc = reinterpret_cast<GetColorDirectoryProc>(
                reinterpret_cast<void*>(GetProcAddress(mscms.Get(), "GetColorDirectoryA")));
            // The caller's own size, so a smaller buffer is never overrun.
            DWORD bytes = DWORD(size);
            BOOL ok = proc ? proc(nullptr, buffer, &bytes) : FALSE;
            mscms.Reset();
            if (ok) return TRUE;
        }
    }
    char dir[MAX_PATH + 8];
    DWORD n = GetSystemDirectoryA(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    AppendBackslash(dir);
    std::strcat(dir, "Color");
    if (!CopyIfFits(buffer, size_t(size), dir)) return FALSE;
    // Tested by its attributes, so the current directory stays as it was.
    DWORD attributes = GetFileAttributesA(buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryA(buffer, nullptr);
    return TRUE;
}
