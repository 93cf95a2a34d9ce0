#include "removal/files.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/dirresolver.h"
#include "core/handles.h"
#include "core/models.h"
#include "core/print_keys.h"
#include "core/windows_parts.h"
#include "removal/delayed_delete.h"

namespace {

// FILE_ATTRIBUTE_REPARSE_POINT: a junction or symbolic link, whose target belongs to
// whoever made the link.
constexpr DWORD kReparsePoint = 0x00000400;
constexpr DWORD kClearedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The search depths below a driver directory and below an OEM directory.
constexpr int kDriverDepth = 2;
constexpr int kOemDepth = 3;

// A path text: at most MAX_PATH - 1 characters.
bool FitsPath(const std::string& path) { return path.size() < MAX_PATH; }

std::string WithBackslash(std::string dir) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// Whether a directory may be searched (and pruned): an absolute path ("C:\x",
// "\\server\share\x") below the root of its drive or share, without "." or ".."
// components. An empty text, a relative path and a root would turn a search for one
// family's file into a search of the current directory or a whole drive.
bool IsSearchableDirectory(const std::string& dir) {
    size_t rest;
    if (dir.size() >= 3 && ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) && dir[1] == ':' &&
        dir[2] == '\\') {
        rest = 3;
    } else if (dir.size() > 2 && dir[0] == '\\' && dir[1] == '\\') {
        // Past the server and the share.
        size_t server = dir.find('\\', 2);
        if (server == std::string::npos || server == 2) return false;
        size_t share = dir.find('\\', server + 1);
        if (share == std::string::npos || share == server + 1) return false;
        rest = share + 1;
    } else {
        return false;
    }
    bool component = false;
    size_t start = rest;
    while (start <= dir.size()) {
        size_t end = dir.find('\\', start);
        if (end == std::string::npos) end = dir.size();
        std::string part = dir.substr(start, end - start);
        if (part == "." || part == "..") return false;
        if (!part.empty()) component = true;
        start = end + 1;
    }
    return component;
}

// The name and extension of a path ("C:\WINDOWS\system32\vlaser.dll" -> "vlaser.dll");
// "" when that is no usable file name ("..", wildcards), which names no single file.
std::string BareName(const char* name) {
    std::string text = name ? name : "";
    size_t cut = text.find_last_of("\\/:");
    if (cut != std::string::npos) text.erase(0, cut + 1);
    if (text == "." || text == ".." || text.find_first_of("*?") != std::string::npos) return std::string();
    return text;
}

// Whether path is one that keep protects: an item equal to the full path, or an item
// without a directory equal to the file name (ignoring case).
bool IsKept(const CTextList* keep, const std::string& path, const char* bareName) {
    if (!keep) return false;
    for (const std::string& item : *keep) {
        if (item.find('\\') == std::string::npos) {
            if (EqualsNoCase(item.c_str(), bareName)) return true;
        } else if (EqualsNoCase(item.c_str(), path.c_str())) {
            return true;
        }
    }
    return false;
}

// A path as the file system compares it: case folded, "/" as "\", no doubled or
// trailing separators (a UNC path keeps its leading pair).
std::string PathKey(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i] == '/' ? '\\' : path[i];
        if (c == '\\' && i > 1 && !out.empty() && out.back() == '\\') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '\\') out.pop_back();
    return FoldCase(out.c_str());
}

// An absolute path: a drive and a backslash, or a server and share.
bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (path.size() > 2 && path[0] == '\\' && path[1] == '\\');
}

// Whether a directory holds nothing but "." and "..".
bool IsEmptyDirectory(const std::string& dir) {
    const std::string pattern = WithBackslash(dir) + "*.*";
    if (!FitsPath(pattern)) return false;
    WIN32_FIND_DATAA fd;
    CFindHandle find(FindFirstFileA(pattern.c_str(), &fd));
    if (!find) return false;
    do {
        if (std::strcmp(fd.cFileName, ".") != 0 && std::strcmp(fd.cFileName, "..") != 0) return false;
    } while (FindNextFileA(find.Get(), &fd));
    return true;
}

// Removes an emptied directory of the family's, unless a kept path lies in it; the
// directory then stays, recorded with the kept item when it would have gone.
void PruneDirectory(const std::string& dir, const std::vector<KeptPath>* keptPaths, CRemovalOutcome* outcome) {
    if (const KeptPath* held = keptPaths ? KeptPathWithin(*keptPaths, dir) : nullptr) {
        if (outcome && IsEmptyDirectory(dir))
            outcome->Kept(ItemKind::File, WithBackslash(dir), KeptReason::HoldsOthers, ERROR_SUCCESS, held->item);
        return;
    }
    RemoveDirectoryA(dir.c_str());
}

// The paths the kept items of the run name with a directory: the files the drivers
// still installed use, and kept Files items written with their full path.
std::vector<KeptPath> KeptPathsOfRun(const RemovalContext& ctx) {
    std::vector<KeptPath> kept;
    for (const std::string& file : ctx.UsedDriverFiles())
        if (IsAbsolutePath(file)) kept.push_back({file, file});
    for (const std::string& item : ctx.Database().keep.Files) {
        std::string path = item.substr(0, item.find('='));
        path.erase(0, path.find_first_not_of(" \t"));
        path.erase(path.find_last_not_of(" \t") + 1);
        if (IsAbsolutePath(path)) kept.push_back({path, item});
    }
    return kept;
}

bool IsReparsePoint(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kReparsePoint);
}

// The FILE of the runtime's text streams, closed when the owner ends.
struct StreamCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using CStream = std::unique_ptr<FILE, StreamCloser>;

// Whether the text file's line lineNumber (counted from 1) begins with prefix. A line
// longer than the read buffer is still one line.
bool LineBeginsWith(const std::string& path, int lineNumber, const char* prefix) {
    CStream file(fopen(path.c_str(), "r"));
    if (!file) return false;
    const size_t length = std::strlen(prefix);
    char buffer[TEXT_FIELD];
    int line = 1;
    bool lineStart = true;
    while (fgets(buffer, sizeof buffer, file.get())) {
        if (lineStart && line == lineNumber) return std::strncmp(buffer, prefix, length) == 0;
        size_t got = std::strlen(buffer);
        lineStart = got > 0 && buffer[got - 1] == '\n';
        if (lineStart) ++line;
    }
    return false;
}

// Clears read-only, hidden and system (NORMAL when nothing else stays) and deletes.
bool ClearAndDelete(const std::string& path, DWORD attributes) {
    DWORD kept = attributes & ~kClearedAttributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY);
    SetFileAttributesA(path.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != FALSE;
}

// Whether a found file name has the extension ".inf" (a search for "oem*.inf" also
// finds "oem12.infx" by its short name).
bool HasInfExtension(const char* name) {
    size_t n = std::strlen(name);
    return n > 4 && EqualsNoCase(name + n - 4, ".inf");
}

void CollectEnvironment(RemovalContext& ctx, LPSTR environment) {
    // Level 3 names the dependent files too; a spooler without it still tells level 2.
    for (DWORD level : {DWORD(3), DWORD(2)}) {
        DWORD needed = 0, returned = 0;
        SetLastError(ERROR_SUCCESS);
        BOOL listed = EnumPrinterDriversA(nullptr, environment, level, nullptr, 0, &needed, &returned);
        const DWORD error = listed ? ERROR_SUCCESS : GetLastError();
        if (needed == 0) {
            if (error == ERROR_INVALID_LEVEL) continue;
            // No driver there, or no such environment on this system: nothing in use.
            // Any other answer leaves the files in use unknown.
            if (listed || error == ERROR_INVALID_ENVIRONMENT) return;
            ctx.DriverFilesUnknown(error);
            return;
        }
        CHeapBuffer buffer;
        if (!buffer.Allocate(needed) ||
            !EnumPrinterDriversA(nullptr, environment, level, buffer.Data(), buffer.Size(), &needed, &returned)) {
            ctx.DriverFilesUnknown(GetLastError());
            return;
        }
        for (DWORD i = 0; i < returned; ++i) {
            const char* files[4];
            const char* dependent = nullptr;
            if (level == 3) {
                const DRIVER_INFO_3A& d = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.Data())[i];
                files[0] = d.pDriverPath, files[1] = d.pDataFile, files[2] = d.pConfigFile, files[3] = d.pHelpFile;
                dependent = d.pDependentFiles;
            } else {
                const DRIVER_INFO_2A& d = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.Data())[i];
                files[0] = d.pDriverPath, files[1] = d.pDataFile, files[2] = d.pConfigFile, files[3] = nullptr;
            }
            const char* name = level == 3 ? reinterpret_cast<const DRIVER_INFO_3A*>(buffer.Data())[i].pName
                                          : reinterpret_cast<const DRIVER_INFO_2A*>(buffer.Data())[i].pName;
            if (!IsEmptyText(name)) ctx.InstalledDrivers().PushBack(name);
            for (const char* file : files)
                if (!IsEmptyText(file)) ctx.UsedDriverFiles().PushBack(file);
            for (const char* p = dependent; p && *p; p += std::strlen(p) + 1) ctx.UsedDriverFiles().PushBack(p);
        }
        return;
    }
}

// Where installers count the programs that share a file, one value per full path.
const char kSharedDllsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

typedef BOOL(WINAPI* SfcIsFileProtectedFunction)(HANDLE, LPCWSTR);

// Whether Windows File Protection guards the file, where the system has it. Only a path
// of plain ASCII is asked (the others are not widened here); the table of Windows' own
// files holds on every system.
bool ProtectedBySystem(const char* path) {
    std::u16string wide;
    for (const char* p = path; *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
        wide += char16_t(*p);
    }
    CModule sfc(LoadLibraryA("sfc.dll"));
    if (!sfc) return false;
    FARPROC proc = GetProcAddress(sfc.Get(), "SfcIsFileProtected");
    if (!proc) return false;
    auto isProtected = reinterpret_cast<SfcIsFileProtectedFunction>(reinterpret_cast<void (*)()>(proc));
    return isProtected(nullptr, reinterpret_cast<LPCWSTR>(wide.c_str())) != FALSE;
}

// What the shared-file count says of a file that is to go. Counted by other programs
// too (above 1): the count is lowered by one and the file stays. Counted for this one
// only: the count goes, and so may the file. Not counted: the file may go. A count that
// cannot be read or lowered keeps the file.
enum class SharedFile { NotCounted, Released, StillShared };
SharedFile ReleaseSharedFile(const char* path, DWORD* left) {
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return SharedFile::NotCounted;
    DWORD count = 0, type = 0, size = sizeof count;
    LONG read = RegQueryValueExA(key.Get(), path, nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
    if (read == ERROR_FILE_NOT_FOUND) return SharedFile::NotCounted;
    if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof count) return SharedFile::StillShared;
    if (count > 1) {
        --count;
        *left = count;
        if (RegSetValueExA(key.Get(), path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) !=
            ERROR_SUCCESS)
            *left = count + 1;
        return SharedFile::StillShared;
    }
    return RegDeleteValueA(key.Get(), path) == ERROR_SUCCESS ? SharedFile::Released : SharedFile::StillShared;
}

// A folder path read from the system's own record of it ("" when it has none).
std::string SystemFolderValue(const char* key, const char* value) {
    CRegKey k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, k.Receive()) != ERROR_SUCCESS) return "";
    char data[MAX_PATH] = "";
    DWORD type = 0, size = sizeof data - 1;
    if (RegQueryValueExA(k.Get(), value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    data[size < sizeof data ? size : sizeof data - 1] = '\0';
    return data;
}

// The machine's folders that no OEM directory may be: the Windows directory, the
// Program Files folders with their Common Files, and the profiles' directory.
SystemFolders MachineSystemFolders() {
    SystemFolders folders;
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    if (n > 0 && n < MAX_PATH) folders.windows = windows;
    const char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    folders.programFiles[0] = SystemFolderValue(kCurrentVersion, "ProgramFilesDir");
    if (folders.programFiles[0].empty()) {
        CFileSpec programs;
        programs.Resolve(DIR_PROGRAM_FILES);
        if (programs.szDrive[0] || programs.szDir[0]) folders.programFiles[0] = programs.MakeDirPath();
    }
    folders.programFiles[1] = SystemFolderValue(kCurrentVersion, "ProgramFilesDir (x86)");
    folders.commonFiles[0] = SystemFolderValue(kCurrentVersion, "CommonFilesDir");
    if (folders.commonFiles[0].empty() && !folders.programFiles[0].empty())
        folders.commonFiles[0] = WithBackslash(folders.programFiles[0]) + "Common Files";
    folders.commonFiles[1] = SystemFolderValue(kCurrentVersion, "CommonFilesDir (x86)");
    return folders;
}

}  // namespace

bool DeleteOrScheduleFile(const COSVersion& os, const char* path, CRemovalOutcome* outcome, ItemKind kind) {
    if (IsEmptyText(path)) return false;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // A file of the family's own list is asked about before it goes: Windows' own, and
    // one that other programs share, stay.
    if (kind == ItemKind::File && outcome && attributes != INVALID_FILE_ATTRIBUTES) {
        if (IsWindowsFile(path) || ProtectedBySystem(path)) {
            outcome->Kept(kind, path, KeptReason::PartOfWindows);
            return false;
        }
        DWORD left = 0;
        if (ReleaseSharedFile(path, &left) == SharedFile::StillShared) {
            outcome->Kept(kind, path, KeptReason::HoldsOthers, ERROR_SUCCESS,
                          "shared by " + std::to_string(left) + " more");
            return false;
        }
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        DWORD kept = attributes & ~kClearedAttributes;
        SetFileAttributesA(path, kept ? kept : FILE_ATTRIBUTE_NORMAL);
    }
    if (DeleteFileA(path)) {
        if (outcome) outcome->Removed(kind, path);
        return false;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    ScheduleDeleteAtRestart(os, path);
    if (outcome) outcome->Scheduled(kind, path);
    return true;
}

bool DeleteOneFile(RemovalContext& ctx, const char* path, ItemKind kind) {
    return DeleteOrScheduleFile(ctx.Os(), path, &ctx.Outcome(), kind);
}

const KeptPath* KeptPathWithin(const std::vector<KeptPath>& kept, const std::string& path) {
    const std::string key = PathKey(path);
    if (key.empty()) return nullptr;
    for (const KeptPath& k : kept) {
        const std::string other = PathKey(k.path);
        if (other == key ||
            (other.size() > key.size() && other.compare(0, key.size(), key) == 0 && other[key.size()] == '\\'))
            return &k;
    }
    return nullptr;
}

bool DeleteFileInTree(const COSVersion& os, const char* directory, const char* name, int depth,
                      bool removeDirectories, const CTextList* keep, CRemovalOutcome* outcome,
                      const std::vector<KeptPath>* keptPaths) {
    if (IsEmptyText(name) || !directory) return false;
    const std::string dir = WithBackslash(directory);
    if (!IsSearchableDirectory(dir)) return false;
    const std::string pattern = dir + "*.*";
    if (!FitsPath(pattern)) return false;

    WIN32_FIND_DATAA fd;
    CFindHandle find(FindFirstFileA(pattern.c_str(), &fd));
    if (!find) return false;
    bool scheduled = false;
    do {
        const std::string path = dir + fd.cFileName;
        if (!FitsPath(path)) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link's target is not the family's to search or prune.
            if (fd.cFileName[0] == '.' || depth <= 0 || (fd.dwFileAttributes & kReparsePoint)) continue;
            if (DeleteFileInTree(os, path.c_str(), name, depth - 1, removeDirectories, keep, outcome, keptPaths))
                scheduled = true;
            if (removeDirectories) PruneDirectory(path, keptPaths, outcome);
        } else if (EqualsNoCase(fd.cFileName, name)) {
            if (IsKept(keep, path, name)) {
                if (outcome) outcome->Kept(ItemKind::File, path, KeptReason::InUse);
            } else if (DeleteOrScheduleFile(os, path.c_str(), outcome)) {
                scheduled = true;
            }
        }
    } while (FindNextFileA(find.Get(), &fd));
    return scheduled;
}

void RemoveFileEverywhere(RemovalContext& ctx, const char* name) {
    const std::string bare = BareName(name);
    if (bare.empty()) return;
    // Windows' own files stay wherever they are, whatever the script says.
    if (IsWindowsFile(bare.c_str())) {
        ctx.Outcome().Kept(ItemKind::File, bare, KeptReason::PartOfWindows);
        return;
    }
    // A file that a kept item names stays wherever it is, whoever asks for it.
    const std::string key = CComponentProfile::ItemKey(LIST_FILES, bare.c_str());
    for (const std::string& item : ctx.Database().keep.Files) {
        if (CComponentProfile::ItemKey(LIST_FILES, item.c_str()) != key) continue;
        ctx.Outcome().Kept(ItemKind::File, bare, KeptReason::HoldsOthers, ERROR_SUCCESS, item);
        return;
    }
    const CTextList* keep = &ctx.UsedDriverFiles();
    const std::vector<KeptPath> keptPaths = KeptPathsOfRun(ctx);
    CRemovalOutcome* outcome = &ctx.Outcome();

    for (const std::string& item : ctx.SystemDirs()) {
            const std::string dir = WithBackslash(item);
            if (!IsSearchableDirectory(dir)) continue;
            const std::string path = dir + bare;
            if (!FitsPath(path)) continue;
            if (IsKept(keep, path, bare.c_str())) {
                if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                    outcome->Kept(ItemKind::File, path, KeptReason::InUse);
                continue;
            }
            DeleteOrScheduleFile(ctx.Os(), path.c_str(), outcome);
        }

    // Without knowing what the drivers still installed use, the driver directories are
    // not searched at all.
    for (const std::string& dir : ctx.DriverDirs())
        if (!ctx.DriverFilesKnown())
            outcome->Failed(ItemKind::File, WithBackslash(dir), ctx.DriverFilesError());
        else
            DeleteFileInTree(ctx.Os(), dir.c_str(), bare.c_str(), kDriverDepth, false, keep, outcome);

    // Each value of the OEM paths key names a directory of the family itself, unless it
    // names a folder of the system or a link to somewhere else: those are neither
    // searched nor pruned.
    const SystemFolders system = MachineSystemFolders();
    for (const std::string& item : ctx.Plan().OemPaths) {
        const std::string dir = WithBackslash(item);
        if (IsSystemFolder(item.c_str(), system)) {
            outcome->Kept(ItemKind::File, dir, KeptReason::PartOfWindows);
            continue;
        }
        if (IsReparsePoint(item)) {
            outcome->Kept(ItemKind::File, dir, KeptReason::HoldsOthers);
            continue;
        }
        if (!IsSearchableDirectory(dir)) continue;
        DeleteFileInTree(ctx.Os(), dir.c_str(), bare.c_str(), kOemDepth, true, keep, outcome, &keptPaths);
        PruneDirectory(dir, &keptPaths, outcome);
    }
}

namespace {

// Whether the INF's printer names name a driver that is still installed (one the
// spooler refused to delete because a printer still uses it): its INF must stay.
bool NamesInstalledDriver(const RemovalContext& ctx, const std::string& path) {
    for (const char* key : kInfNameKeys) {
        char entry[1024] = "";
        if (GetPrivateProfileStringA("Strings", key, "", entry, sizeof entry, path.c_str()) == 0) continue;
        for (const std::string& driver : ctx.InstalledDrivers())
            if (ContainsNoCase(entry, driver.c_str())) return true;
    }
    return false;
}

}  // namespace

void RemoveOemInfIfMatching(RemovalContext& ctx, const WIN32_FIND_DATAA& findData, const char* infDirectory) {
    const CUninstallDatabase& db = ctx.Database();
    if (IsEmptyText(db.szOemInfMatchText) || db.nOemInfMatchLine < 1 || IsEmptyText(infDirectory)) return;
    if ((findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !HasInfExtension(findData.cFileName)) return;
    const std::string path = std::string(infDirectory) + findData.cFileName;
    if (!FitsPath(path)) return;
    if (!LineBeginsWith(path, db.nOemInfMatchLine, db.szOemInfMatchText)) return;
    if (NamesInstalledDriver(ctx, path)) return;

    if (ClearAndDelete(path, findData.dwFileAttributes))
        ctx.Outcome().Removed(ItemKind::OemInf, findData.cFileName);
    else
        ctx.Outcome().Failed(ItemKind::OemInf, findData.cFileName, GetLastError());
    const std::string companion = path.substr(0, path.size() - 3) + "PNF";
    DWORD attributes = GetFileAttributesA(companion.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        ClearAndDelete(companion, attributes);
}

void RemoveFiles(RemovalContext& ctx) {
    const CUninstallDatabase& db = ctx.Database();
    CTextList& files = ctx.Plan().Files;
    files.Sort();
    files.Unique();

    bool listsQreg = false;
    for (const std::string& item : files) {
        const std::string name = item.substr(0, item.find('='));
        if (name.empty()) continue;
        RemoveFileEverywhere(ctx, name.c_str());
        if (EqualsNoCase(name.c_str(), "qreg32s.ini")) listsQreg = true;
    }

    if (db.nKeptPrinters == 0 && !ctx.Os().IsWin32s() && !ctx.Outcome().RestartNeeded())
        RemoveFileEverywhere(ctx, "QRESTART.EXE");

    if (db.nKeptPrinters == 0 && ctx.Os().IsWin32s() && listsQreg) {
        CFileSpec windows;
        windows.Resolve(DIR_WINDOWS);
        const std::string dir = WithBackslash(windows.MakeDirPath());
        const std::string path = dir + "qreg32s.ini";
        if (IsSearchableDirectory(dir) && FitsPath(path) && ScheduleDeleteRenameList(path.c_str()))
            ctx.Outcome().Scheduled(ItemKind::File, path);
    }

    if (db.bRemoveOemInf) {
        char windows[MAX_PATH];
        UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return;
        const std::string infDirectory = WithBackslash(windows) + "inf\\";
        const std::string pattern = infDirectory + "oem*.inf";
        if (!IsSearchableDirectory(infDirectory) || !FitsPath(pattern)) return;
        WIN32_FIND_DATAA fd;
        CFindHandle find(FindFirstFileA(pattern.c_str(), &fd));
        if (!find) return;
        do {
            RemoveOemInfIfMatching(ctx, fd, infDirectory.c_str());
        } while (FindNextFileA(find.Get(), &fd));
    }
}

void CollectUsedDriverFiles(RemovalContext& ctx) {
    ctx.UsedDriverFiles().Clear();
    ctx.InstalledDrivers().Clear();
    for (const char* environment : print_keys::kRemovalEnvironments) {
        // The spooler takes the name as writable text.
        std::string name = environment ? environment : "";
        CollectEnvironment(ctx, environment ? &name[0] : nullptr);
    }
    ctx.UsedDriverFiles().Sort();
    ctx.UsedDriverFiles().Unique();
    ctx.InstalledDrivers().Sort();
    ctx.InstalledDrivers().Unique();
}
