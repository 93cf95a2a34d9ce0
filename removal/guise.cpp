// Finding, starting and watching the aliasing tool's program.
#include "removal/guise.h"

#include <cstring>

#include "core/oem_paths.h"

namespace {

// dir + "\" (when missing) + fileName into path; false, path untouched, when it does
// not fit.
bool JoinIfFits(char* path, size_t pathSize, const char* dir, const char* fileName) {
    size_t dirLength = std::strlen(dir);
    bool slash = dirLength == 0 || dir[dirLength - 1] != '\\';
    size_t length = dirLength + (slash ? 1 : 0) + std::strlen(fileName);
    if (length >= pathSize) return false;
    std::memcpy(path, dir, dirLength);
    if (slash) path[dirLength++] = '\\';
    std::strcpy(path + dirLength, fileName);
    return true;
}

bool OpensForReading(const char* path) {
    CFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    return file.IsValid();
}

}  // namespace

bool FindGuiseProgram(char* path, size_t pathSize, const char* fileName) {
    // No directory is empty, which would make the name relative to the current directory.
    for (const std::string& directory : ReadOemPaths()) {
        char candidate[kGuisePathSize];
        if (!JoinIfFits(candidate, sizeof candidate, directory.c_str(), fileName)) continue;
        if (std::strlen(candidate) >= pathSize) continue;
        if (OpensForReading(candidate)) {
            std::strcpy(path, candidate);
            return true;
        }
    }
    return false;
}

CKernelHandle StartGuiseProgram(const char* path) {
    // CreateProcessA may write into its command line.
    char commandLine[] = " /d";
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (!CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return CKernelHandle();
    CKernelHandle thread(info.hThread);
    return CKernelHandle(info.hProcess);
}

bool GuiseProgramRunning(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }
