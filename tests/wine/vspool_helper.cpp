// The 64-bit side of the VSPOOL0M.dll tests (vspool_test.cpp): installs and looks
// at spooler entries as a 64-bit process does, that is for its own environment,
// named by no environment argument.
//
//   vspool_helper.exe add-driver NAME DIR        a version-3 driver; its files are made in DIR
//   vspool_helper.exe add-processor NAME         a print processor (file NAME.dll)
//   vspool_helper.exe has-driver NAME            exit 0 when listed, 1 when not
//   vspool_helper.exe driver-directory-is DIR    exit 0 when it is the driver directory, 1 when not
//   vspool_helper.exe processor-directory-is DIR the same for the print-processor directory
//
// Exit codes: 0 done or true, 1 false, 2 bad arguments, 3 a call failed.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Failed(const char* what) {
    std::printf("vspool_helper: %s failed, error %lu\n", what, GetLastError());
    return 3;
}

bool MakeFile(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, "MZ", 2, &written, nullptr);
    CloseHandle(h);
    return ok && written == 2;
}

int AddDriver(const char* name, const std::string& dir) {
    std::string driver = dir + "\\vspdrv.dll", data = dir + "\\vspdrv.ppd", config = dir + "\\vspui.dll";
    for (const std::string* file : {&driver, &data, &config})
        if (!MakeFile(*file)) return Failed(("creating " + *file).c_str());
    DRIVER_INFO_3A info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>(name);
    info.pDriverPath = &driver[0];
    info.pDataFile = &data[0];
    info.pConfigFile = &config[0];
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES))
        return Failed("AddPrinterDriverExA");
    return 0;
}

bool Directory(bool driver, std::string* dir) {
    char text[MAX_PATH * 2] = {};
    DWORD needed = 0;
    BOOL ok = driver ? GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(text), sizeof text,
                                                  &needed)
                     : GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(text), sizeof text,
                                                   &needed);
    *dir = text;
    return ok != FALSE;
}

int AddProcessor(const char* name) {
    // Where the spooler loads it from; an empty stand-in, since nothing prints.
    std::string dir;
    if (!Directory(false, &dir)) return Failed("GetPrintProcessorDirectoryA");
    std::string file = std::string(name) + ".dll";
    if (!MakeFile(dir + "\\" + file)) return Failed("creating the processor file");
    if (!AddPrintProcessorA(nullptr, nullptr, &file[0], const_cast<LPSTR>(name))) return Failed("AddPrintProcessorA");
    return 0;
}

int HasDriver(const char* name) {
    DWORD needed = 0, returned = 0;
    if (EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &returned)) return 1;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Failed("EnumPrinterDriversA");
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinterDriversA(nullptr, nullptr, 2, buffer.data(), needed, &needed, &returned))
        return Failed("EnumPrinterDriversA");
    const auto* drivers = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (lstrcmpiA(drivers[i].pName, name) == 0) return 0;
    return 1;
}

int DirectoryIs(bool driver, const char* expected) {
    std::string dir;
    if (!Directory(driver, &dir)) return Failed(driver ? "GetPrinterDriverDirectoryA" : "GetPrintProcessorDirectoryA");
    if (lstrcmpiA(dir.c_str(), expected) == 0) return 0;
    std::printf("vspool_helper: the directory is %s\n", dir.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "add-driver" && argc == 4) return AddDriver(argv[2], argv[3]);
    if (command == "add-processor" && argc == 3) return AddProcessor(argv[2]);
    if (command == "has-driver" && argc == 3) return HasDriver(argv[2]);
    if (command == "driver-directory-is" && argc == 3) return DirectoryIs(true, argv[2]);
    if (command == "processor-directory-is" && argc == 3) return DirectoryIs(false, argv[2]);
    std::printf("usage: vspool_helper add-driver NAME DIR | add-processor NAME | has-driver NAME |\n"
                "       driver-directory-is DIR | processor-directory-is DIR\n");
    return 2;
}
