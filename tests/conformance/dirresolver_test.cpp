// The directory resolver against the system: every code the system provides resolves
// to a directory that exists.
#include <string>

#include "core/dirresolver.h"
#include "support/conformance.h"

namespace {

class FileSpecConformance : public Conformance {};

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST_F(FileSpecConformance, EveryResolvedDirectoryExists) {
    // Codes whose source every Windows (and Wine) provides: never empty.
    const int always[] = {DIR_MODULE,           DIR_WINDOWS,          DIR_SYSTEM,  DIR_TEMP,
                          DIR_PRINTER_DRIVERS,  DIR_PRINT_PROCESSORS, DIR_COLOR,   DIR_CURRENT,
                          DIR_WINDOWS_INF,      DIR_DESKTOP,          DIR_APPDATA, DIR_PROGRAMS,
                          DIR_STARTUP,          DIR_PROGRAM_FILES,    DIR_PERSONAL};
    for (int code : always) {
        CFileSpec resolved;
        resolved.Resolve(code);
        std::string dir = resolved.MakeDirPath();
        EXPECT_FALSE(dir.empty()) << "code " << code;
        EXPECT_EQ(dir.empty() ? '\\' : dir.back(), '\\') << "code " << code;
        EXPECT_TRUE(IsDirectory(dir)) << "code " << code << ": " << dir;
    }
    // Shell folders a system may lack: when one resolves, it is a real directory. The
    // driver directory of "Windows 4.0" is only named by the spooler, not made (Wine
    // makes it on the call; a fresh Windows has none until such a driver is installed).
    for (int code = DIR_DESKTOP; code <= DIR_WINDOWS_INF; ++code) {
        if (code == DIR_TEMP_FILE || code == DIR_PRINTERS || code == DIR_PRINTER_DRIVERS_WIN40) continue;
        CFileSpec resolved;
        resolved.Resolve(code);
        std::string dir = resolved.MakeDirPath();
        if (!dir.empty()) {
            EXPECT_TRUE(IsDirectory(dir)) << "code " << code << ": " << dir;
        }
    }
}

TEST_F(FileSpecConformance, ProgramFileAndTempFile) {
    CFileSpec program;
    program.Resolve(DIR_MODULE_FILE);
    EXPECT_TRUE(program.FileExists()) << program.szFullPath;

    CFileSpec temp;
    temp.Resolve(DIR_TEMP_FILE);
    ASSERT_TRUE(temp.FileExists()) << temp.szFullPath;
    EXPECT_EQ(std::string(temp.szFName).substr(0, 2), "~~");
    DeleteFileA(temp.szFullPath);
}

TEST_F(FileSpecConformance, PrintersFolderHasNoPath) {
    CFileSpec resolved;
    resolved.Resolve(DIR_PRINTERS);
    if (RunningUnderWine()) {
        // Wine answers SHGetPathFromIDListA for the printers folder with a "::{...}"
        // shell name instead of failing; it is then no directory.
        EXPECT_FALSE(IsDirectory(resolved.MakeDirPath()));
    } else {
        EXPECT_STREQ(resolved.MakeDirPath(), "");
    }
}
