// The file system: drives, directories, files with attributes, content and short (8.3)
// names, files held open by other programs, the current directory, and the profile cache.
// Delayed operations live in the registry, where Windows keeps them (below).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace vsim {

struct Machine;

// File attribute bits as Windows reports them.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// One file or directory. The map key in FileSystemState keeps the case the
// name was created with; lookups ignore case.
struct FsEntry {
    bool directory = false;
    // Without the directory bit; 0 is reported as NORMAL for files.
    uint32_t attributes = 0;
    std::string content;
    // Held by another program: "open" (opened without sharing: opening and
    // deleting fail with 32) or "image" (a loaded program or library: writing
    // fails with 32, deleting with 5); "" when free.
    std::string inUse;
    // The short (8.3) name in upper case ("PROGRA~1"); "" when the name is already
    // an 8.3 name, and on volumes without short names.
    std::string shortName;
};

// True when a name is a valid 8.3 name as it stands: a base of 1 to 8 and an
// extension of at most 3 characters, one dot at most, none of the characters that
// 8.3 names cannot hold (blank, + , ; = [ ]). Letter case does not matter.
bool IsShortNameText(const std::string& name);
// The short name Windows makes for a long name: blanks, leading dots and every dot
// but the last go, the characters 8.3 names cannot hold become "_", the base keeps
// its first 6 characters and gets "~1" (or the first free "~n" that taken does not
// hold), the extension its first 3, all in upper case. From "~10" on the base gives
// up a character for every digit more (the FAT form; NTFS switches to an
// undocumented hash after "~4").
std::string MakeShortName(const std::string& longName, const std::vector<std::string>& taken);

// An operation that Windows carries out at its next start (MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT); newPath is "" for a deletion. Paths are the full
// paths as the caller wrote them (Windows keeps their letter case).
struct PendingFileOperation {
    std::string path;
    std::string newPath;
    // MOVEFILE_REPLACE_EXISTING: the rename may replace a file at newPath.
    bool replaceExisting = false;
    bool operator==(const PendingFileOperation& o) const {
        return path == o.path && newPath == o.newPath && replaceExisting == o.replaceExisting;
    }
};

// Where Windows NT keeps the delayed operations: the REG_MULTI_SZ value
// "PendingFileRenameOperations" of this key, two texts per operation, the source
// and the target as NT paths ("\??\C:\a.dll"), an empty target for a deletion and
// "!" before the target of a rename that may replace a file.
extern const char* const kSessionManagerKey;
extern const char* const kPendingRenamesValue;
// The operations recorded in that value, in order (empty when it is missing).
std::vector<PendingFileOperation> PendingFileOperations(const Machine& m);
// Appends one operation to that value, creating it when missing.
void AddPendingFileOperation(Machine& m, const PendingFileOperation& op);

// Sharing classes of an open (the access rights that share modes govern).
constexpr uint32_t kOpenRead = 1;    // reading or executing the data
constexpr uint32_t kOpenWrite = 2;   // writing or appending
constexpr uint32_t kOpenDelete = 4;  // deleting or renaming

// A file or directory the running program holds open (not saved: opens belong to
// the process, not to the machine).
struct FsOpen {
    std::string path;
    uint32_t access = 0;  // kOpen... bits
    uint32_t share = 0;   // FILE_SHARE_READ 1, FILE_SHARE_WRITE 2, FILE_SHARE_DELETE 4
};

struct FileSystemState {
    // Full paths ("C:\windows\win.ini"; a drive root is "C:\") to entries. A
    // drive exists when its root directory is here.
    std::map<std::string, FsEntry, CiLess> entries;
    std::string currentDirectory = "C:\\windows\\system32";
    // Whether the system volume makes short names (NTFS can be set not to); a
    // machine file turns them off with "shortNames": false. Other drives have none.
    bool shortNames = true;
    char systemDrive = 'C';
    // Profile files whose writes the system keeps in memory (WIN.INI on Windows 9x
    // until it is flushed): full path to the content the profile calls see.
    std::map<std::string, std::string, CiLess> profileCache;

    // --- Builders and queries for tests and other areas (drive-letter paths;
    // a relative path is taken against the current directory). ---

    // Creates or replaces a file; missing parent directories are created.
    void PutFile(const std::string& path, const std::string& content, uint32_t attributes = kAttrNormal);
    // Creates a directory with its missing parents.
    void MakeDir(const std::string& path);
    bool Exists(const std::string& path) const;
    bool IsDir(const std::string& path) const;
    // The content of a file; "" when it is missing or a directory.
    std::string Read(const std::string& path) const;
    // The attributes as GetFileAttributesA reports them; kInvalidAttributes when missing.
    uint32_t Attributes(const std::string& path) const;
    void SetAttributes(const std::string& path, uint32_t attributes);
    // Marks a file as held by another program ("open", "image") or free ("").
    void SetInUse(const std::string& path, const std::string& how);
    // Removes a file or a directory with everything below it.
    void Remove(const std::string& path);
    // Gives a just-created (or renamed) entry its short name, as Windows does when
    // it makes the name: the first free "~n" among its directory's names.
    void GiveShortName(const std::string& fullPath);
    // Gives every entry the short name that creating the entries in the order of
    // List would give; entries named in kept keep theirs. A loaded machine gets its
    // short names here.
    void RenameAllShort(const std::vector<std::string>& kept = {});
    // The short name of an existing entry as GetShortPathNameA shows a component:
    // its short name, or its long name when that is already 8.3 or there is none.
    std::string ShortNameOf(const std::string& fullPath) const;
    // Names (not paths) of the entries directly in a directory, in the order
    // FindFirstFileA returns them, without "." and "..".
    std::vector<std::string> List(const std::string& dir) const;

    // --- Opens of the running program (other programs' hold is inUse). ---
    std::map<uint64_t, FsOpen> opens;
    uint64_t nextOpenId = 1;
    // 0 when the file at fullPath may be opened with these kOpen... rights and share
    // bits next to the opens that exist; otherwise the Windows error: 32 for a
    // sharing conflict (also a file "open" in another program, or writing to a
    // loaded image), 5 for deleting a loaded image.
    uint32_t ShareConflict(const std::string& fullPath, uint32_t access, uint32_t share) const;

    // --- Path handling shared by the platform operations. ---

    // The absolute form of a path: relative parts resolved against the current
    // directory, "/" turned into "\", "." and ".." applied, no trailing
    // backslash except on a drive root, the drive letter in upper case and
    // existing components in the case they were created with (a component given
    // by its short name becomes the long name). "" when the path
    // cannot be made absolute (empty, a UNC path).
    std::string FullPath(const std::string& path) const;
    // The entry of a path, or null. The path is made absolute first.
    const FsEntry* Find(const std::string& path) const;
    FsEntry* Find(const std::string& path);
    // The directory part of an absolute path ("C:\a\b" -> "C:\a", "C:\a" -> "C:\");
    // "" for a drive root.
    static std::string ParentOf(const std::string& fullPath);
    // The last component of an absolute path ("" for a drive root).
    static std::string NameOf(const std::string& fullPath);

    // Looks a path text up as the Windows file functions do. Returns 0 with the
    // entry; 2 (ERROR_FILE_NOT_FOUND) when the directory that would hold it exists
    // but the name does not (full is then the path a new entry gets); 3
    // (ERROR_PATH_NOT_FOUND) when a directory on the way is missing or the path is
    // too long; 206 (ERROR_FILENAME_EXCED_RANGE) for a text longer than the
    // ANSI functions take; 123 (ERROR_INVALID_NAME) for characters a name cannot
    // hold and for a trailing backslash after a file name.
    struct Lookup {
        uint32_t error = 0;
        std::string full;
        FsEntry* entry = nullptr;
        bool trailingBackslash = false;
    };
    Lookup LookUp(const char* path);
};

// The absolute form of a path text against a current directory, as
// GetFullPathNameA builds it: "/" becomes "\", repeated separators collapse, "."
// and ".." are applied, trailing dots and blanks of the last name go, the letter
// case is kept and a trailing backslash stays. "C:x" is taken against the current
// directory when that is on drive C, else against "C:\"; "\x" against the current
// drive. "" when the text cannot be made absolute (empty, a UNC or device path).
std::string AbsolutePathText(const std::string& path, const std::string& currentDirectory);

// JSON form (every key of the area's object but the fixed ones is a full path,
// so that differences read "files.C:\windows\system32\vlaser.dll"):
//   "currentDirectory": "C:\\windows\\system32",
//   "C:\\windows\\": true                         a directory (key ends in "\\")
//   "C:\\x\\": {"attributes": 2}                    a directory with attributes
//   "C:\\windows\\win.ini": "text"                 a file with no attributes (NORMAL)
//   "C:\\a.dll": {"content": "text" | "base64": "...", "attributes": 1, "inUse": "image"}
//   "C:\\x.lnk": {"shortcut": "C:\\x.exe", "arguments": "/s"}   a shell link (read only:
//                                                  written back as its bytes)
//   "profileCache": {"C:\\windows\\win.ini": "text"}   (only while not empty)
//   "shortNames": false                            (only when the volume makes none)
// Short names are not written where they are what creating the entries in listing
// order gives; an entry with another one carries it: {"shortName": "VLASER~2.DLL", ...}.
// Content that is not valid UTF-8 is written as base64. Files that CreateFileA
// creates carry ARCHIVE as on Windows; writing to a file leaves its attributes
// alone (Windows would set ARCHIVE, which nothing here reads), so that a rewrite
// shows in a difference as a change of content only. In a description that is
// read, a path whose value is null removes that entry from the fresh machine.
void to_json(nlohmann::json& j, const FileSystemState& s);
void from_json(const nlohmann::json& j, FileSystemState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, FileSystemState& s);

// Machine facts the file and profile services depend on, read from the system
// area (one place to follow that area's fields).
std::string FsWindowsDirectory(const Machine& m);
std::string FsSystemDirectory(const Machine& m);
// The directory of the running program ("C:\Tools" for "C:\Tools\VUINST0N.exe").
std::string FsProgramDirectory(const Machine& m);
// The PATH variable of the program's environment.
std::string FsPathVariable(const Machine& m);
bool FsIsWin9x(const Machine& m);
bool FsIsAdministrator(const Machine& m);

}  // namespace vsim
