// Finding the uninstall scripts in their well-known directories.
#include <cstring>

#include "core/dirresolver.h"
#include "core/flavour.h"
#include "core/handles.h"
#include "platform/win.h"
#include "scripts/database.h"

namespace {

// The program's own directory becomes current again after a search.
void RestoreProgramDirectory() {
    CFileSpec program;
    program.Resolve(DIR_MODULE_FILE);
    if (!IsEmptyText(program.szDir)) SetCurrentDirectoryA(program.MakeDirPath());
}

}  // namespace

void FindScriptsInDirectory(CTextList& list, const char* path, const char* fileName) {
    if (IsEmptyText(path)) return;
    // The runtime's path functions do not check their buffers: every part gets a
    // buffer of a whole path, and a path that is already too long is not split.
    if (std::strlen(path) < MAX_PATH && !IsEmptyText(fileName)) {
        char drive[MAX_PATH] = "", dir[MAX_PATH] = "", directory[MAX_PATH] = "";
        _splitpath(path, drive, dir, nullptr, nullptr);
        _makepath(directory, drive, dir, nullptr, nullptr);
        if (SetCurrentDirectoryA(directory)) {
            WIN32_FIND_DATAA found;
            CFindHandle search(FindFirstFileA(fileName, &found));
            if (search) {
                do {
                    if (found.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY) continue;
                    found.cFileName[MAX_PATH - 1] = '\0';
                    char name[MAX_PATH] = "", ext[MAX_PATH] = "", full[3 * MAX_PATH] = "";
                    _splitpath(found.cFileName, nullptr, nullptr, name, ext);
                    // A path that a text field cannot hold is left out rather than cut.
                    if (std::strlen(drive) + std::strlen(dir) + std::strlen(name) + std::strlen(ext) > TEXT_MAX) continue;
                    _makepath(full, drive, dir, name, ext);
                    list.PushBack(full);
                } while (FindNextFileA(search.Get(), &found));
            }
        }
    }
    RestoreProgramDirectory();
}

void FindScripts(CTextList& list) {
    const char* name = flavour::kScriptName;
    CFileSpec dir;
    dir.Resolve(DIR_PRINTER_DRIVERS);
    FindScriptsInDirectory(list, dir.MakeDirPath(), name);
    FindScriptsInDirectory(list, dir.MakeFullPath("3"), name);
    dir.Resolve(DIR_MODULE);
    FindScriptsInDirectory(list, dir.MakeDirPath(), name);
    dir.Resolve(DIR_SYSTEM);
    FindScriptsInDirectory(list, dir.MakeDirPath(), name);
    list.Sort();
    list.Unique();
}
