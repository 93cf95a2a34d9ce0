// Path texts: the current directory, full paths, the search path, temporary file
// names, and the C runtime's path splitting and joining.
#include <cstring>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

vsim::FileSystemState& Fs() { return vsim::Current().files; }

DWORD FailWith(DWORD error) {
    SetLastError(error);
    return 0;
}

// The size protocol of the path functions: the length without the zero when the
// text fits, otherwise the size needed including the zero (the buffer untouched).
DWORD CopyPath(const std::string& path, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (!buffer || size <= path.size()) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    if (filePart) {
        size_t cut = path.find_last_of('\\');
        *filePart = (cut == std::string::npos || cut + 1 == path.size()) ? nullptr : buffer + cut + 1;
    }
    return DWORD(path.size());
}

}  // namespace

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    vsim::FileSystemState& fs = Fs();
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    vsim::FileSystemState::Lookup l = fs.LookUp(lpPathName);
    if (l.error) {
        SetLastError(l.error);
        return FALSE;
    }
    if (!l.entry->directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    std::string path = vsim::AbsolutePathText(lpPathName, fs.currentDirectory);
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    // The directory is kept with a trailing backslash in MAX_PATH characters.
    if (path.size() + 1 > MAX_PATH - 1) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    fs.currentDirectory = path;
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyPath(Fs().currentDirectory, nBufferLength, lpBuffer, nullptr);
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
    if (!*lpFileName) return FailWith(ERROR_INVALID_NAME);
    if (std::strlen(lpFileName) > MAX_PATH) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    std::string full = vsim::AbsolutePathText(lpFileName, Fs().currentDirectory);
    if (full.empty()) return FailWith(ERROR_INVALID_NAME);
    return CopyPath(full, nBufferLength, lpBuffer, lpFilePart);
}

DWORD WINAPI SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                         LPSTR* lpFilePart) {
    vsim::Machine& m = vsim::Current();
    vsim::FileSystemState& fs = m.files;
    if (!lpFileName || !*lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
    std::string name = lpFileName;
    if (name.size() > MAX_PATH) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    // The extension is added only to a name that has none.
    size_t lastSep = name.find_last_of("\\/");
    std::string last = lastSep == std::string::npos ? name : name.substr(lastSep + 1);
    if (lpExtension && *lpExtension && last.find('.') == std::string::npos) name += lpExtension;

    std::vector<std::string> dirs;
    bool absolute = (name.size() >= 2 && name[1] == ':') || name[0] == '\\' || name[0] == '/';
    bool explicitRelative = name.rfind(".\\", 0) == 0 || name.rfind("./", 0) == 0 || name.rfind("..\\", 0) == 0 ||
                            name.rfind("../", 0) == 0;
    if (absolute || explicitRelative) {
        dirs.push_back("");
    } else if (lpPath) {
        for (const std::string& d : vsim::Split(lpPath, ';'))
            if (!d.empty()) dirs.push_back(d);
    } else {
        // The standard order of the safe search mode: the program's directory, the
        // system directories, the Windows directory, the current directory, PATH.
        dirs.push_back(vsim::FsProgramDirectory(m));
        dirs.push_back(vsim::FsSystemDirectory(m));
        dirs.push_back(vsim::FsWindowsDirectory(m) + "\\system");
        dirs.push_back(vsim::FsWindowsDirectory(m));
        dirs.push_back(fs.currentDirectory);
        for (const std::string& d : vsim::Split(vsim::FsPathVariable(m), ';'))
            if (!d.empty()) dirs.push_back(d);
    }
    for (const std::string& dir : dirs) {
        std::string candidate = dir.empty() ? name : (dir.back() == '\\' || dir.back() == '/' ? dir : dir + "\\") + name;
        vsim::FileSystemState::Lookup l = fs.LookUp(candidate.c_str());
        if (l.error) continue;
        std::string full = vsim::AbsolutePathText(candidate, fs.currentDirectory);
        if (full.size() > 3 && full.back() == '\\') full.pop_back();
        return CopyPath(full, nBufferLength, lpBuffer, lpFilePart);
    }
    return FailWith(ERROR_FILE_NOT_FOUND);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) return FailWith(ERROR_INVALID_PARAMETER);
    std::string base = lpPathName;
    if (base.size() > MAX_PATH - 14) return FailWith(ERROR_BUFFER_OVERFLOW);
    if (base.empty() || base.back() != '\\') base += '\\';
    if (lpPrefixString) base += std::string(lpPrefixString).substr(0, 3);
    auto nameOf = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X.tmp", n);
        return base + hex;
    };
    UINT unique = uUnique & 0xFFFF;
    if (unique) {
        vsim::CopyOut(nameOf(unique), lpTempFileName, MAX_PATH);
        return unique;
    }
    // Windows starts from the clock; the simulation starts from 1 so that runs repeat.
    for (UINT n = 1; n <= 0xFFFF; ++n) {
        std::string name = nameOf(n);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            vsim::CopyOut(name, lpTempFileName, MAX_PATH);
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ACCESS_DENIED) return 0;
    }
    return FailWith(ERROR_FILE_EXISTS);
}

// ---------------------------------------------------------------------------
// The C runtime's _splitpath and _makepath

namespace {

void CopyPart(char* out, const char* from, size_t len, size_t max) {
    if (!out) return;
    if (len > max - 1) len = max - 1;
    std::memcpy(out, from, len);
    out[len] = 0;
}

}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) path = "";
    const char* p = path;
    if (p[0] && p[1] == ':') {
        CopyPart(drive, p, 2, _MAX_DRIVE);
        p += 2;
    } else if (drive) {
        *drive = 0;
    }
    // The directory runs to the last separator; the extension from the last dot after it.
    const char* lastSlash = nullptr;
    const char* dot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (*q == '\\' || *q == '/')
            lastSlash = q + 1;
        else if (*q == '.')
            dot = q;
    }
    if (lastSlash) {
        CopyPart(dir, p, size_t(lastSlash - p), _MAX_DIR);
        p = lastSlash;
    } else if (dir) {
        *dir = 0;
    }
    const char* end = p + std::strlen(p);
    if (dot && dot >= p) {
        CopyPart(fname, p, size_t(dot - p), _MAX_FNAME);
        CopyPart(ext, dot, size_t(end - dot), _MAX_EXT);
    } else {
        CopyPart(fname, p, size_t(end - p), _MAX_FNAME);
        if (ext) *ext = 0;
    }
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path) return;
    std::string out;
    if (drive && *drive) {
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (out.back() != '\\' && out.back() != '/') out += '\\';
    }
    if (fname) out += fname;
    if (ext && *ext) {
        if (*ext != '.') out += '.';
        out += ext;
    }
    // The callers' buffers are _MAX_PATH bytes.
    vsim::CopyOut(out, path, _MAX_PATH);
}
