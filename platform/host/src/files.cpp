// File handles, directories and names over the simulated file system.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/sim/machine.h"
#include "platform/win.h"
#include "common.h"

using vhost::Fail;

#undef fopen

namespace {

using vsim::FileSystemState;
using vsim::FsEntry;

// Every call below works on the current machine's file state, fetched anew each time and not kept,
// so a change of machine takes effect at the next call. Entries, open records and the current
// directory live there; the file objects and searches add only what belongs to one handle.
FileSystemState& Fs() { return vsim::Current().files; }

// The kOpen... sharing classes of a desired access mask.
uint32_t SharingClasses(DWORD access) {
    // Generic and specific rights fold into the same classes, so GENERIC_READ | FILE_APPEND_DATA
    // gives kOpenRead | kOpenWrite. A mask with none of these bits gives 0, a handle that can
    // neither read nor write.
    uint32_t c = 0;
    if (access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE)) c |= vsim::kOpenRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) c |= vsim::kOpenWrite;
    if (access & (GENERIC_ALL | DELETE)) c |= vsim::kOpenDelete;
    return c;
}

struct FileObject;
// The live file objects, so that deleting or renaming a name can reach its handles.
std::vector<FileObject*>& LiveFiles() {
    // One list serves all machines, which is why HandlesOn compares the file state pointer before
    // it takes an object.
    static std::vector<FileObject*> live;
    return live;
}

// An open file or directory. It takes part in the sharing checks while it lives.
struct FileObject : vsim::KernelObject {
    // Not owned. The state must outlive the object, because the destructor still erases its record
    // from it.
    FileSystemState* fs;
    // Key of this handle's record in fs->opens. It comes from a counter, so two handles on one
    // path have separate records.
    uint64_t openId;
    // Full path of the name, and the key Data looks up. RenameTree changes it together with the
    // record in fs->opens; the two must stay equal.
    std::string path;
    // The mask as the caller asked for it. WriteFile needs the exact bits to tell append rights
    // from full write rights, which the sharing classes no longer show.
    DWORD access;
    bool directory;
    bool deleteOnClose;
    // May lie beyond the end of the data. Moving it there does not grow the file; a later
    // non-empty write or SetEndOfFile does.
    uint64_t position = 0;
    // Once the name is deleted while the handle stays open, the data lives on here.
    bool detached = false;
    // Filled by DeleteFileA just before the entry goes, and used only while detached is set.
    std::string detachedContent;

    FileObject(FileSystemState* state, const std::string& full, DWORD desired, DWORD share, bool dir, bool doc)
        : fs(state), openId(state->nextOpenId++), path(full), access(desired), directory(dir), deleteOnClose(doc) {
        // Delete-on-close counts as an open for deletion even when DELETE was not requested. The
        // mask 7 keeps the read, write and delete share bits (1, 2 and 4). Since this line makes
        // the open visible to ShareConflict, callers must check for conflicts before they build
        // the object.
        fs->opens[openId] = {full, SharingClasses(desired) | (doc ? vsim::kOpenDelete : 0), share & 7};
        LiveFiles().push_back(this);
    }
    ~FileObject() override {
        // For a detached object the record is already gone and the erase finds nothing.
        fs->opens.erase(openId);
        auto& live = LiveFiles();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }

    bool CanRead() const { return SharingClasses(access) & vsim::kOpenRead; }
    bool CanWrite() const { return SharingClasses(access) & vsim::kOpenWrite; }

    // The file's data as this handle sees it; null when it vanished.
    std::string* Data() {
        // This test must come before the lookup: after a deletion the same path may belong to a
        // new file, which this handle must not reach.
        if (detached) return &detachedContent;
        // The entry is looked up on each call and not cached, because a rename moves it to another
        // key. Callers use the returned pointer at once and do not keep it.
        FsEntry* e = fs->Find(path);
        return e && !e->directory ? &e->content : nullptr;
    }
};

// The open handles of this machine on a path, and below it when below is set.
std::vector<FileObject*> HandlesOn(FileSystemState& fs, const std::string& full, bool below) {
    // The result is a separate list, so callers may change paths and detach objects while they
    // walk it.
    std::vector<FileObject*> out;
    for (FileObject* f : LiveFiles()) {
        if (f->fs != &fs || f->detached) continue;
        // The added backslash keeps the match to whole names: below "C:\data" comes
        // "C:\data\a.txt" but not "C:\database".
        if (vsim::EqualsCi(f->path, full) || (below && vsim::StartsWithCi(f->path, full + "\\"))) out.push_back(f);
    }
    return out;
}

// A directory listing taken when the search starts.
struct FindObject : vsim::HandleObject {
    // Complete records, copied at the start, so files created or deleted during the search do not
    // change what it returns.
    std::vector<WIN32_FIND_DATAA> found;
    // Index of the record FindNextFileA hands out next. FindFirstFileA delivers record 0 itself
    // and sets this to 1.
    size_t next = 0;
};

HANDLE ToHandle(uintptr_t h) { return reinterpret_cast<HANDLE>(h); }
uintptr_t FromHandle(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

// Gives null when the handle does not lead to a file object, and callers turn that into
// ERROR_INVALID_HANDLE.
FileObject* GetFile(HANDLE h) { return vsim::Current().handles.Get<FileObject>(FromHandle(h)); }

// Attributes a new file gets from CreateFileA's flags: Windows adds ARCHIVE.
uint32_t NewFileAttributes(DWORD flagsAndAttributes) {
    // The argument also carries FILE_FLAG_ bits, which must not reach the stored attributes.
    // Hidden (0x02) with FILE_FLAG_DELETE_ON_CLOSE gives 0x02 here and 0x22 once archive (0x20) is
    // added.
    uint32_t a = flagsAndAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return a | FILE_ATTRIBUTE_ARCHIVE;
}

void FillFindData(const std::string& name, const FsEntry& e, WIN32_FIND_DATAA* fd) {
    // Fields not set below, such as the file times, read as zero.
    std::memset(fd, 0, sizeof *fd);
    // The directory bit is added from the entry's own flag. A file with no attributes stored
    // reports FILE_ATTRIBUTE_NORMAL, since 0 is not a value callers expect.
    fd->dwFileAttributes = e.directory ? (e.attributes | FILE_ATTRIBUTE_DIRECTORY)
                                       : (e.attributes ? e.attributes : FILE_ATTRIBUTE_NORMAL);
    if (!e.directory) fd->nFileSizeLow = DWORD(e.content.size());
    vsim::CopyOut(name, fd->cFileName, sizeof fd->cFileName);
    // The short name only where it differs from the name ("." and ".." have none).
    if (name != "." && name != "..") vsim::CopyOut(e.shortName, fd->cAlternateFileName, sizeof fd->cAlternateFileName);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    // The work runs in a fixed order: parameters, lookup, then the directory, existing file or new
    // file case. All refusals come before the first change, so a failed call leaves contents and
    // attributes as they were.
    FileSystemState& fs = Fs();
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation is itself a write, so the request must include write access; read access alone is
    // refused even when the file exists.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(SharingClasses(dwDesiredAccess) & vsim::kOpenWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FileSystemState::Lookup l = fs.LookUp(lpFileName);
    // A trailing backslash cannot name a new file, so "C:\dir\new\" fails here and does not go on
    // to create "new".
    if (l.error == ERROR_FILE_NOT_FOUND && l.trailingBackslash) l.error = ERROR_INVALID_NAME;
    // A missing last name is the one lookup error let through, because three of the five
    // dispositions may create the file.
    if (l.error && l.error != ERROR_FILE_NOT_FOUND) {
        SetLastError(l.error);
        return INVALID_HANDLE_VALUE;
    }
    const bool deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    const bool wantsWrite = SharingClasses(dwDesiredAccess) & vsim::kOpenWrite;
    // The last error carries information on success too: CREATE_ALWAYS and OPEN_ALWAYS report
    // ERROR_ALREADY_EXISTS when the name was there before, and the caller still gets a valid
    // handle.
    DWORD resultError = ERROR_SUCCESS;

    if (l.entry && l.entry->directory) {
        // Directories open only for their handle, with backup semantics.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
            (dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != OPEN_ALWAYS) || wantsWrite) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // The check must precede the FileObject, whose constructor records this open and would
        // make it count against itself.
        if (DWORD e = fs.ShareConflict(l.full, SharingClasses(dwDesiredAccess), dwShareMode)) {
            SetLastError(e);
            return INVALID_HANDLE_VALUE;
        }
        if (dwCreationDisposition == OPEN_ALWAYS) resultError = ERROR_ALREADY_EXISTS;
        auto obj = std::make_unique<FileObject>(&fs, l.full, dwDesiredAccess, dwShareMode, true, false);
        HANDLE h = ToHandle(vsim::Current().handles.Add(std::move(obj)));
        SetLastError(resultError);
        return h;
    }

    if (l.entry) {
        if (dwCreationDisposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        const bool truncates = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
        // Truncation and delete-on-close change the file even when the access mask asks only for
        // reading, so they are tested beside wantsWrite.
        if ((l.entry->attributes & FILE_ATTRIBUTE_READONLY) && (wantsWrite || truncates || deleteOnClose)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Overwriting a hidden or system file needs the same attributes in the request.
        if (dwCreationDisposition == CREATE_ALWAYS) {
            // With a hidden file (0x02) and a request for plain FILE_ATTRIBUTE_NORMAL, keep is
            // 0x02, the request has none of it, and the call is refused. A file with neither
            // attribute gives keep 0 and passes.
            uint32_t keep = l.entry->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
            if ((dwFlagsAndAttributes & keep) != keep) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
        }
        // The implied write and delete are added so that other handles must share them too.
        // Opening with GENERIC_READ and CREATE_ALWAYS is checked as read plus write.
        uint32_t classes = SharingClasses(dwDesiredAccess) | (truncates ? vsim::kOpenWrite : 0) |
                           (deleteOnClose ? vsim::kOpenDelete : 0);
        if (DWORD e = fs.ShareConflict(l.full, classes, dwShareMode)) {
            // A conflict reported as access denied reaches the caller of this function as a
            // sharing violation; other codes pass unchanged.
            SetLastError(e == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : e);
            return INVALID_HANDLE_VALUE;
        }
        // Both dispositions empty the file, but only CREATE_ALWAYS replaces its attributes.
        // TRUNCATE_EXISTING leaves them alone.
        if (truncates) {
            l.entry->content.clear();
            if (dwCreationDisposition == CREATE_ALWAYS) l.entry->attributes = NewFileAttributes(dwFlagsAndAttributes);
        }
        if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
            resultError = ERROR_ALREADY_EXISTS;
    } else {
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        FsEntry& e = fs.entries[l.full];
        e = FsEntry{};
        // Read-only may be requested here together with write access. The new handle can still
        // write, because WriteFile tests the handle's access and not the attribute.
        e.attributes = NewFileAttributes(dwFlagsAndAttributes);
        // The entry must be in the table before it gets its short name.
        fs.GiveShortName(l.full);
    }
    auto obj = std::make_unique<FileObject>(&fs, l.full, dwDesiredAccess, dwShareMode, false, deleteOnClose);
    HANDLE h = ToHandle(vsim::Current().handles.Add(std::move(obj)));
    // Set after the handle has been added, so that nothing done on the way can replace the value
    // the caller reads.
    SetLastError(resultError);
    return h;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    // Cleared before any check, so that a failed read never leaves an old count for the caller to
    // use.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    FileObject* f = GetFile(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->CanRead()) return Fail(ERROR_ACCESS_DENIED);
    // A null buffer is accepted only for a length of 0, where nothing is copied.
    if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_NOACCESS);
    std::string* data = f->Data();
    if (!data) return Fail(ERROR_ACCESS_DENIED);
    // The offset in OVERLAPPED replaces the handle's position for this call: OffsetHigh 1 with
    // Offset 16 reads at 4294967312. The handle's position still moves to the end of the transfer
    // afterwards.
    uint64_t pos = lpOverlapped ? (uint64_t(lpOverlapped->OffsetHigh) << 32 | lpOverlapped->Offset) : f->position;
    uint64_t n = 0;
    // The test comes before the subtraction because the values are unsigned and a position past
    // the end would wrap. With 10 bytes of data, position 8 and a request for 5, n is 2 and the
    // position becomes 10.
    if (pos < data->size()) n = std::min<uint64_t>(nNumberOfBytesToRead, data->size() - pos);
    if (n) std::memcpy(lpBuffer, data->data() + pos, size_t(n));
    f->position = pos + n;
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = DWORD(n);
    // A synchronous read at the end of the file succeeds with 0 bytes; one with an
    // OVERLAPPED structure reports the end.
    if (lpOverlapped && n == 0 && nNumberOfBytesToRead) return Fail(ERROR_HANDLE_EOF);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Writes go straight into the entry's content, or into the handle's own data once detached, so
// other handles on the same name see them at the next read.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    FileObject* f = GetFile(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_NOACCESS);
    std::string* data = f->Data();
    if (!data) return Fail(ERROR_ACCESS_DENIED);
    uint64_t pos = lpOverlapped ? (uint64_t(lpOverlapped->OffsetHigh) << 32 | lpOverlapped->Offset) : f->position;
    // A handle with append rights only always writes at the end.
    if ((f->access & FILE_APPEND_DATA) && !(f->access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
        pos = data->size();
    // A write of 0 bytes must not grow the file, even when the position lies past the end.
    if (nNumberOfBytesToWrite) {
        // A gap is filled with zeros. In a 3-byte file, 2 bytes written at position 5 first grow
        // it to 5, with bytes 3 and 4 zero, and then to 7.
        if (pos > data->size()) data->resize(size_t(pos), '\0');
        size_t end = size_t(pos) + nNumberOfBytesToWrite;
        if (end > data->size()) data->resize(end);
        std::memcpy(&(*data)[size_t(pos)], lpBuffer, nNumberOfBytesToWrite);
    }
    // Uses pos and not the old position, so a handle with append rights only ends up at the new
    // end of the file.
    f->position = pos + nNumberOfBytesToWrite;
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    FileObject* f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // The low half is taken as unsigned when a high half is given, or its sign would overwrite the
    // high bits. High -1 with low -10 joins 0xFFFFFFFF and 0xFFFFFFF6 into -10. Without a high
    // half the 32-bit value keeps its own sign.
    int64_t distance = lpDistanceToMoveHigh
                           ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                           : int64_t(lDistanceToMove);
    int64_t base;
    switch (dwMoveMethod) {
        case FILE_BEGIN: base = 0; break;
        case FILE_CURRENT: base = int64_t(f->position); break;
        case FILE_END: {
            std::string* data = f->Data();
            // A directory, or a file whose data has vanished, counts as empty, so its end is
            // position 0.
            base = data ? int64_t(data->size()) : 0;
            break;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    int64_t pos = base + distance;
    // The handle's position is assigned only after both range checks, so a refused move leaves it
    // where it was.
    if (pos < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // The limit stops one short of 0xFFFFFFFF because that value is INVALID_SET_FILE_POINTER, and
    // a caller without the high part could not tell it from a failure.
    if (!lpDistanceToMoveHigh && pos > int64_t(0xFFFFFFFE)) {
        // Without the high part the new position must fit the 32-bit result.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    f->position = uint64_t(pos);
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(uint64_t(pos) >> 32);
    // With a high part, a valid low half can equal INVALID_SET_FILE_POINTER. The caller then tells
    // success from failure by this cleared last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(pos) & 0xFFFFFFFFu);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    FileObject* f = GetFile(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (f->directory) return Fail(ERROR_INVALID_FUNCTION);
    if (!f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    std::string* data = f->Data();
    if (!data) return Fail(ERROR_ACCESS_DENIED);
    // Works in both directions: in a 40-byte file, position 10 cuts it to 10 bytes, and position
    // 100 adds 60 zero bytes. The position itself does not move.
    data->resize(size_t(f->position), '\0');
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    FileObject* f = GetFile(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    std::string* data = f->Data();
    uint64_t size = data ? data->size() : 0;
    if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(size >> 32);
    // A low half of 0xFFFFFFFF is also INVALID_FILE_SIZE, so the last error must be cleared for
    // callers to tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size & 0xFFFFFFFFu);
}

// Nothing is buffered, since WriteFile changes the data directly; only the handle and its rights
// are checked. A directory handle passes without write access.
BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    FileObject* f = GetFile(hFile);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!f->directory && !f->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    vsim::Machine& m = vsim::Current();
    uintptr_t h = FromHandle(hObject);
    // Only kernel objects close here. A search handle is a FindObject, which is not one, and has
    // to go through FindClose.
    if (!m.handles.Get<vsim::KernelObject>(h)) return Fail(ERROR_INVALID_HANDLE);
    std::string deletePath;
    // The path is copied now because closing can destroy the object. A detached file is left out:
    // its name is already gone and may by now belong to another file.
    if (FileObject* f = m.handles.Get<FileObject>(h))
        if (f->deleteOnClose && !f->detached) deletePath = f->path;
    m.handles.Close(h);
    if (!deletePath.empty()) {
        // The scan runs after the close so that this handle's own record no longer counts. Another
        // open on the same path, in any letter case, keeps the file.
        bool stillOpen = false;
        for (const auto& [id, open] : m.files.opens)
            if (vsim::EqualsCi(open.path, deletePath)) stillOpen = true;
        if (!stillOpen) m.files.Remove(deletePath);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Names

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    FileSystemState::Lookup l = Fs().LookUp(lpFileName);
    if (l.error) {
        SetLastError(l.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Fs().Attributes(l.full);
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    FileSystemState::Lookup l = Fs().LookUp(lpFileName);
    if (l.error) return Fail(l.error);
    const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Other bits are dropped without an error. FILE_ATTRIBUTE_NORMAL (0x80) is not in the set, so
    // it stores 0, which FillFindData reports as normal again.
    l.entry->attributes = dwFileAttributes & settable;
    // Directories cannot be temporary.
    if (l.entry->directory) l.entry->attributes &= ~FILE_ATTRIBUTE_TEMPORARY;
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    FileSystemState& fs = Fs();
    FileSystemState::Lookup l = fs.LookUp(lpFileName);
    if (l.error) return Fail(l.error);
    if (l.entry->directory || (l.entry->attributes & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
    // The deletion itself permits every kind of sharing, so what decides is whether the existing
    // opens allow a delete.
    if (DWORD e = fs.ShareConflict(l.full, vsim::kOpenDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(e);
    // Handles opened with FILE_SHARE_DELETE keep the data; the name goes at once.
    for (FileObject* f : HandlesOn(fs, l.full, false)) {
        // The content must be copied while the entry still exists, because the removal after the
        // loop takes it away.
        f->detachedContent = l.entry->content;
        f->detached = true;
        // Without its record the old handle no longer takes part in sharing checks, so a new file
        // may take the name while the handle is still open.
        f->fs->opens.erase(f->openId);
    }
    fs.Remove(l.full);
    return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    FileSystemState& fs = Fs();
    FileSystemState::Lookup src = fs.LookUp(lpExistingFileName);
    if (src.error) return Fail(src.error);
    if (src.entry->directory) return Fail(ERROR_ACCESS_DENIED);
    // The source is checked as a read that tolerates only other readers, so the copy is not taken
    // while a writer has it open.
    if (DWORD e = fs.ShareConflict(src.full, vsim::kOpenRead, FILE_SHARE_READ)) return Fail(e);
    FileSystemState::Lookup dst = fs.LookUp(lpNewFileName);
    if (dst.error && dst.error != ERROR_FILE_NOT_FOUND) return Fail(dst.error);
    if (dst.entry) {
        if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
        // A copy onto itself is caught here, in any letter case, but only after bFailIfExists had
        // its say: with that flag set the caller sees ERROR_FILE_EXISTS.
        if (vsim::EqualsCi(src.full, dst.full)) return Fail(ERROR_SHARING_VIOLATION);
        if (dst.entry->directory || (dst.entry->attributes & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
        // The copy is created over the old file with the source's attributes, which
        // must keep a hidden or system file hidden or system.
        uint32_t keep = dst.entry->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if ((src.entry->attributes & keep) != keep) return Fail(ERROR_ACCESS_DENIED);
        if (DWORD e = fs.ShareConflict(dst.full, vsim::kOpenWrite, 0))
            return Fail(e == ERROR_ACCESS_DENIED ? ERROR_SHARING_VIOLATION : e);
    }
    // A full value copy, content included, so later changes to either file do not show in the
    // other.
    FsEntry copy = *src.entry;
    // The use mark belongs to whoever holds the source; carried over, it would make MoveFileExA
    // refuse to rename a copy nobody uses.
    copy.inUse.clear();
    copy.attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // The copy's name is the target's: an overwritten file keeps its short name.
    copy.shortName = dst.entry ? dst.entry->shortName : std::string();
    const bool isNew = !dst.entry;
    fs.entries[dst.full] = copy;
    if (isNew) fs.GiveShortName(dst.full);
    return TRUE;
}

namespace {

// The full path of a text as the system records it: made absolute, in the letter
// case the caller wrote.
std::string PathAsGiven(const FileSystemState& fs, const char* text) {
    std::string full = vsim::AbsolutePathText(text, fs.currentDirectory);
    // The length test keeps a drive root whole: "C:\dir\" becomes "C:\dir", but "C:\" has 3
    // characters and keeps its backslash.
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    return full;
}

bool RecordDelayedMove(FileSystemState& fs, LPCSTR from, LPCSTR to, DWORD flags) {
    vsim::Machine& m = vsim::Current();
    // Delayed operations are an NT feature kept in the machine's registry, which
    // only administrators may write.
    if (vsim::FsIsWin9x(m)) return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (flags & MOVEFILE_COPY_ALLOWED) return Fail(ERROR_INVALID_PARAMETER);
    if (!from || !*from) return Fail(ERROR_INVALID_PARAMETER);
    // The source need not exist yet: the operation is only written down.
    FileSystemState::Lookup src = fs.LookUp(from);
    // A missing file is acceptable, but any other lookup error still refuses the request.
    if (src.error && src.error != ERROR_FILE_NOT_FOUND) return Fail(src.error);
    vsim::PendingFileOperation op;
    op.path = PathAsGiven(fs, from);
    // A null or empty target leaves newPath empty; in a delayed move that asks for the source to
    // be deleted.
    if (to && *to) {
        FileSystemState::Lookup dst = fs.LookUp(to);
        if (dst.error && dst.error != ERROR_FILE_NOT_FOUND) return Fail(dst.error);
        op.newPath = PathAsGiven(fs, to);
        op.replaceExisting = flags & MOVEFILE_REPLACE_EXISTING;
    }
    // Checked last, so faulty arguments get their own error whoever the user is. Nothing has been
    // recorded up to this point.
    if (!vsim::FsIsAdministrator(m)) return Fail(ERROR_ACCESS_DENIED);
    vsim::AddPendingFileOperation(m, op);
    return TRUE;
}

// Renames every entry at or below from to the same place under to.
void RenameTree(FileSystemState& fs, const std::string& from, const std::string& to) {
    // Entries are taken out first and put back after the loop. Inserting at once could make the
    // loop meet an entry it had already moved, and in a change of letter case the old spelling has
    // to be gone before the new one goes in.
    std::vector<std::pair<std::string, FsEntry>> moved;
    std::string prefix = from + "\\";
    for (auto it = fs.entries.begin(); it != fs.entries.end();) {
        if (vsim::EqualsCi(it->first, from) || vsim::StartsWithCi(it->first, prefix)) {
            // Only the front of the path is exchanged: from "C:\a" to "C:\b", the entry
            // "C:\a\x.txt" keeps "\x.txt" and becomes "C:\b\x.txt". The entry itself keeps the
            // rest of its data.
            moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
            it = fs.entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [path, entry] : moved) fs.entries[path] = std::move(entry);
    // The entry gets the short name of its new name; what is below keeps its own.
    fs.GiveShortName(to);
    // Open handles follow the rename. The object's path lets Data find the entry again, and the
    // open record makes later sharing checks apply to the new name.
    for (FileObject* f : HandlesOn(fs, from, true)) {
        f->path = to + f->path.substr(from.size());
        fs.opens[f->openId].path = f->path;
    }
}

}  // namespace

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    FileSystemState& fs = Fs();
    // Handled before the source lookup, because a delayed operation may name a file that does not
    // exist yet.
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return RecordDelayedMove(fs, lpExistingFileName, lpNewFileName, dwFlags);
    FileSystemState::Lookup src = fs.LookUp(lpExistingFileName);
    if (src.error) return Fail(src.error);
    if (!lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    FileSystemState::Lookup dst = fs.LookUp(lpNewFileName);
    if (dst.error && dst.error != ERROR_FILE_NOT_FOUND) return Fail(dst.error);
    // A full path of 3 characters is a drive root such as "C:\", which has no name to change.
    if (src.full.size() == 3) return Fail(ERROR_ACCESS_DENIED);
    const bool sameName = vsim::EqualsCi(src.full, dst.full);
    // A directory cannot go below itself, as in "C:\a" to "C:\a\b". The added backslash still
    // allows "C:\a" to "C:\ab".
    if (src.entry->directory && !sameName && vsim::StartsWithCi(dst.full, src.full + "\\"))
        return Fail(ERROR_SHARING_VIOLATION);
    if (dst.entry && !sameName) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        // Replacement works only from file to file; a directory on either side or a read-only
        // target is refused.
        if (dst.entry->directory || src.entry->directory || (dst.entry->attributes & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        if (DWORD e = fs.ShareConflict(dst.full, vsim::kOpenDelete, 0)) return Fail(e);
    }
    // A loaded image may be renamed; a file another program holds open may not.
    if (!src.entry->inUse.empty() && src.entry->inUse != "image") return Fail(ERROR_SHARING_VIOLATION);
    for (FileObject* f : HandlesOn(fs, src.full, true))
        if (!(fs.opens[f->openId].share & FILE_SHARE_DELETE)) return Fail(ERROR_SHARING_VIOLATION);
    // Only a file may change drives, and only with MOVEFILE_COPY_ALLOWED. A loaded image may be
    // renamed on its own drive but cannot cross, since that would mean deleting the original.
    const bool sameDrive = vsim::AsciiLower(src.full[0]) == vsim::AsciiLower(dst.full[0]);
    if (!sameDrive) {
        if (src.entry->directory) return Fail(ERROR_NOT_SAME_DEVICE);
        if (!(dwFlags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE);
        if (src.entry->inUse == "image") return Fail(ERROR_ACCESS_DENIED);
    }
    // All refusals lie above this line, so the old target is lost only when the rename goes ahead.
    // RenameTree expects the target name to be free.
    if (dst.entry && !sameName) fs.Remove(dst.full);
    std::string target = dst.full;
    if (sameName) {
        // Only the letter case changes: the name takes the new spelling.
        std::string given = vsim::AbsolutePathText(lpNewFileName, fs.currentDirectory);
        if (given.size() > 3 && given.back() == '\\') given.pop_back();
        // The directory part comes from the existing path and only the last name from the caller,
        // so renaming "C:\Dir\a.txt" to "c:\dir\A.TXT" gives "C:\Dir\A.TXT". The parent of a name
        // in a root already ends in a backslash.
        std::string parent = FileSystemState::ParentOf(src.full);
        target = (parent.back() == '\\' ? parent : parent + "\\") + FileSystemState::NameOf(given);
    }
    RenameTree(fs, src.full, target);
    return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target is refused, while a file may still move to
// another drive.
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    FileSystemState& fs = Fs();
    FileSystemState::Lookup l = fs.LookUp(lpPathName);
    // A lookup without error means the name is taken, by a file or by a directory; both give the
    // same answer.
    if (!l.error) return Fail(ERROR_ALREADY_EXISTS);
    if (l.error != ERROR_FILE_NOT_FOUND) return Fail(l.error);
    // Room must stay for an 8.3 file name below the new directory.
    if (l.full.size() > MAX_PATH - 13) return Fail(ERROR_FILENAME_EXCED_RANGE);
    // MAX_PATH is 260, so the longest path that gets here has 247 characters; a backslash and an
    // 8.3 name of 12 characters use the 13 held back.
    FsEntry& e = fs.entries[l.full];
    e = FsEntry{};
    e.directory = true;
    fs.GiveShortName(l.full);
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    FileSystemState& fs = Fs();
    FileSystemState::Lookup l = fs.LookUp(lpPathName);
    if (l.error) return Fail(l.error);
    if (!l.entry->directory) return Fail(ERROR_DIRECTORY);
    if (l.full.size() == 3 || (l.entry->attributes & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
    // Removal takes only the directory's own entry, so it must have nothing below it.
    if (!fs.List(l.full).empty()) return Fail(ERROR_DIR_NOT_EMPTY);
    // The process keeps its current directory open.
    if (vsim::EqualsCi(fs.FullPath(fs.currentDirectory), l.full)) return Fail(ERROR_SHARING_VIOLATION);
    if (DWORD e = fs.ShareConflict(l.full, vsim::kOpenDelete, 7)) return Fail(e);
    fs.Remove(l.full);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Searches

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    FileSystemState& fs = Fs();
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text = lpFileName;
    if (text.size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    std::replace(text.begin(), text.end(), '/', '\\');
    // The pattern is the last name; the rest names the directory searched.
    size_t cut = text.find_last_of('\\');
    std::string dirText, pattern;
    // The split has three forms: "C:\dir\*.txt" gives "C:\dir\" and "*.txt", "C:*.inf" gives "C:"
    // and "*.inf", and a bare "*.inf" searches ".", the current directory.
    if (cut != std::string::npos) {
        dirText = text.substr(0, cut + 1);
        pattern = text.substr(cut + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        dirText = text.substr(0, 2);
        pattern = text.substr(2);
    } else {
        dirText = ".";
        pattern = text;
    }
    // A path that ends in a backslash, such as "C:\dir\", names no pattern and finds nothing, even
    // if the directory exists.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    for (char c : pattern)
        if ((unsigned char)c < 32 || c == '|' || c == ':') {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
    FileSystemState::Lookup dir = fs.LookUp(dirText.c_str());
    if (dir.error) {
        // What is missing here is the directory and not the file searched for, so the error
        // changes to say the path was not found.
        SetLastError(dir.error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : dir.error);
        return INVALID_HANDLE_VALUE;
    }
    if (!dir.entry->directory) {
        SetLastError(ERROR_DIRECTORY);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_unique<FindObject>();
    WIN32_FIND_DATAA fd;
    if (dir.full.size() > 3) {
        // Every directory but a drive root lists itself and its parent first.
        const FsEntry* parent = fs.Find(FileSystemState::ParentOf(dir.full));
        for (const char* special : {".", ".."}) {
            if (!vsim::MatchPattern(pattern, special)) continue;
            // Should the parent have no entry, ".." shows the directory's own data in its place.
            FillFindData(special, std::string(special) == "." || !parent ? *dir.entry : *parent, &fd);
            find->found.push_back(fd);
        }
    }
    // A drive root already ends in a backslash; a second one would make the lookups in the loop
    // miss.
    std::string prefix = dir.full.back() == '\\' ? dir.full : dir.full + "\\";
    for (const std::string& name : fs.List(dir.full)) {
        const FsEntry& e = *fs.Find(prefix + name);
        // The pattern is matched against both names: "oem*.inf" finds "oem12.infx"
        // by its short name "OEM12~1.INF".
        if (!vsim::MatchPattern(pattern, name) && (e.shortName.empty() || !vsim::MatchPattern(pattern, e.shortName)))
            continue;
        FillFindData(name, e, &fd);
        find->found.push_back(fd);
    }
    // The search object is still owned locally, so it is freed on return and no handle is used up.
    // An empty directory still matches "*" through "." and "..", but an empty drive root ends
    // here.
    if (find->found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->found[0];
    find->next = 1;
    HANDLE h = ToHandle(vsim::Current().handles.Add(std::move(find)));
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    FindObject* find = vsim::Current().handles.Get<FindObject>(FromHandle(hFindFile));
    if (!find) return Fail(ERROR_INVALID_HANDLE);
    // The end is reported before the output pointer is looked at. The search stays open after its
    // last record until FindClose.
    if (find->next >= find->found.size()) return Fail(ERROR_NO_MORE_FILES);
    if (!lpFindFileData) return Fail(ERROR_NOACCESS);
    *lpFindFileData = find->found[find->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    vsim::Machine& m = vsim::Current();
    // Accepts only search handles, so a file handle passed by mistake is refused and stays open.
    if (!m.handles.Get<FindObject>(FromHandle(hFindFile))) return Fail(ERROR_INVALID_HANDLE);
    m.handles.Close(FromHandle(hFindFile));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Short and long forms of a path

namespace {

// Rewrites every name of an existing path with pick(typed name, its entry's long
// name, its short name); separators, the drive and "." and ".." stay as typed, so a
// relative path stays relative. The size protocol of the path functions.
template <class Pick>
DWORD RewritePath(LPCSTR path, LPSTR buffer, DWORD size, Pick pick) {
    FileSystemState& fs = Fs();
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The whole path must exist, or nothing is rewritten and the result is 0.
    FileSystemState::Lookup l = fs.LookUp(path);
    if (l.error) {
        SetLastError(l.error);
        return 0;
    }
    const std::string text = path;
    std::string out;
    size_t i = 0;
    // A drive ("C:") stays as typed.
    if (text.size() >= 2 && text[1] == ':') {
        out = text.substr(0, 2);
        i = 2;
    }
    while (i < text.size()) {
        if (text[i] == '\\' || text[i] == '/') {
            out += text[i++];
            continue;
        }
        // Each name is looked up through the path typed so far. For "docs\LONGNA~1.TXT" the
        // lookups are "docs" and then the whole text, while only the single name is replaced in
        // the output.
        size_t end = text.find_first_of("\\/", i);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(i, end - i);
        const std::string full = fs.FullPath(text.substr(0, end));
        if (name == "." || name == ".." || !fs.Find(full)) {
            out += name;
        } else {
            const FsEntry& e = *fs.Find(full);
            out += pick(name, FileSystemState::NameOf(full), e.shortName);
        }
        i = end;
    }
    // Too small a buffer is left untouched and the needed size is returned with the terminating
    // null; success returns the length without it. A result of 8 characters needs size 9: size 8
    // returns 9, size 9 returns 8.
    if (!buffer || size <= out.size()) return DWORD(out.size() + 1);
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return DWORD(out.size());
}

}  // namespace

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    return RewritePath(lpszLongPath, lpszShortPath, cchBuffer,
                       [](const std::string& typed, const std::string&, const std::string& shortName) {
                           // A name that is already 8.3 stays as typed.
                           return vsim::IsShortNameText(typed) || shortName.empty() ? typed : shortName;
                       });
}

DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    return RewritePath(lpszShortPath, lpszLongPath, cchBuffer,
                       [](const std::string& typed, const std::string& longName, const std::string& shortName) {
                           // Only a name given in its short form changes.
                           return !shortName.empty() && vsim::EqualsCi(typed, shortName) ? longName : typed;
                       });
}

// ---------------------------------------------------------------------------
// C runtime streams

FILE* vsim_host_fopen(const char* path, const char* mode) { return std::fopen(path, mode); }

// Gives the C runtime a real stream over simulated data by copying the content into a temporary
// file. The stream is a snapshot: later writes to the simulated file do not appear in it, and it
// leaves no open record that could block others.
FILE* vsim_fopen(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // The program only reads through streams; writing modes are not provided.
    std::string m = mode;
    // The mode must start with "r" and contain no "+", so "r", "rb" and "rt" pass while "r+" and
    // "w" fail.
    if (m.empty() || m[0] != 'r' || m.find('+') != std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    FileSystemState& fs = Fs();
    FileSystemState::Lookup l = fs.LookUp(path);
    if (l.error) {
        // A missing file and a missing directory both become ENOENT, which callers test for; other
        // lookup errors become EINVAL.
        errno = (l.error == ERROR_FILE_NOT_FOUND || l.error == ERROR_PATH_NOT_FOUND) ? ENOENT : EINVAL;
        return nullptr;
    }
    // The runtime opens with read access and lets others read and write.
    if (l.entry->directory || fs.ShareConflict(l.full, vsim::kOpenRead, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        errno = EACCES;
        return nullptr;
    }
    // Works on a copy, because the text conversion below must not change the stored file.
    std::string data = l.entry->content;
    if (m.find('b') == std::string::npos) {
        // Text mode as the Windows runtime reads it: CR LF becomes LF, Ctrl+Z ends the file.
        std::string text;
        text.reserve(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\x1a') break;
            // Only a CR directly before an LF is dropped; a lone CR stays. The text "a", CR, LF,
            // "b", Ctrl+Z, "c" comes out as "a", LF, "b".
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
            text += data[i];
        }
        data.swap(text);
    }
    // The temporary file is opened in binary update mode, so the converted text is not translated
    // again, and it disappears when the caller closes the stream.
    FILE* f = std::tmpfile();
    if (!f) return nullptr;
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
        std::fclose(f);
        errno = EIO;
        return nullptr;
    }
    // Moves back to the start and also allows the change from writing to reading, which a C stream
    // does not permit without a flush or a reposition.
    std::rewind(f);
    return f;
}
