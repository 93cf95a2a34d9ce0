// Fixture installer of the end-to-end runs: puts a printer-driver family on a fresh
// machine as the family's installers would, and afterwards compares the machine with
// what the scenario expects. It always runs as a native process, as installers of
// the drivers do; the flavour it is built for decides the names (marker value,
// script name, OEM key) and, for the 32-bit program, the system directory it sees.
//
//   e2e_install.exe install SCENARIO.ini
//   e2e_install.exe check SCENARIO.ini
//
// Sections used (fields separated by "|"):
//   [drivers]   NAME                               a version-3 driver with files of its own
//   [processors] NAME                              a print processor, its library NAME.dll
//                                                  made in the print-processor directory
//   [printers]  NAME|DRIVER|MARKER|MODEL|ALIASOF|PROCESSOR   a printer on FILE:; MARKER 1
//               puts the family marker, "other" the other build's marker, MODEL is the
//               "ModelName" number (empty: none), ALIASOF the "GuisePrinter" text (empty:
//               none), PROCESSOR its print processor (default WinPrint)
//   [default]   NAME                               the default printer, set by its wide name
//   [registry]  ROOT\KEY|VALUE|TEXT                a key with a text value (empty VALUE: key only)
//   [files]     PLACE|NAME                         a file in a place (below), its folder
//                                                  made when missing
//   [oem]       VALUE|DIR                          a recorded OEM directory, created, with
//                                                  the value in the OEM paths key
//   [shortcuts] PLACE|NAME|TARGET|ARGUMENTS        a shell link NAME in a place, saved by the
//                                                  shell's own link object, starting TARGET (a full path)
//   [scripts]   PLACE|FILE                         a script beside the scenario, copied
//                                                  under the build's script name
//   [inf]       NAME|PRINTERNAMES|FIRSTLINE        an OEM INF file put in place with
//               SetupCopyOEMInfA, its "PrinterName1" string PRINTERNAMES, its first
//               line FIRSTLINE (default "; e2e fixture"). Windows names the copy
//               oemNN.inf, Wine keeps NAME: a NAME that begins with "oem" is found
//               under both.
//   [expect]    printer|NAME|present or absent     and likewise driver|NAME,
//               key|ROOT\KEY, value|ROOT\KEY|NAME, file|PLACE|NAME, inf|NAME (the installed copy of that
//               [inf] file); pending|PLACE|NAME (scheduled with MoveFileEx),
//               wininit|PLACE|NAME (a "NUL=" line of WININIT.INI), script|PLACE (the
//               script under the build's script name); processorof|PRINTER|NAME (the
//               print processor the printer is on)
// Places: system, driver (the printer-driver directory), driver3 (its "3"), processors
// (the print-processor directory), program (C:\e2e, where the dialog driver puts the
// program), windows, startup (the common Startup folder), or an absolute folder. The
// driver and processor places and the drivers and processors are those of the
// machine's own environment.
// Exit codes: 0 done and as expected, 1 a difference or a failed step, 2 bad arguments.
#include <windows.h>
#include <objbase.h>
#include <setupapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "e2e_scenario.h"

namespace {

using e2e::Fields;

const char kProgramDir[] = "C:\\e2e";

std::string SystemDir() {
    char dir[MAX_PATH] = {};
    if (flavour::kBuildBits == 32) {
        // The 32-bit program's system directory on a 64-bit system.
        UINT n = GetSystemWow64DirectoryA(dir, MAX_PATH);
        if (n > 0 && n < MAX_PATH) return dir;
    }
    GetSystemDirectoryA(dir, MAX_PATH);
    return dir;
}

std::string DriverDir() {
    char dir[MAX_PATH * 2] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
    return dir;
}

std::string ProcessorDir() {
    char dir[MAX_PATH * 2] = {};
    DWORD needed = 0;
    GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed);
    return dir;
}

std::string Place(const std::string& place) {
    if (place == "system") return SystemDir();
    if (place == "driver") return DriverDir();
    if (place == "processors") return ProcessorDir();
    if (place == "driver3") return DriverDir() + "\\3";
    if (place == "program") return kProgramDir;
    if (place == "startup") {
        char dir[MAX_PATH] = {};
        SHGetFolderPathA(nullptr, CSIDL_COMMON_STARTUP, nullptr, SHGFP_TYPE_CURRENT, dir);
        return dir;
    }
    if (place == "windows") {
        char dir[MAX_PATH] = {};
        GetWindowsDirectoryA(dir, MAX_PATH);
        return dir;
    }
    return place;
}

// The names a program may record for a file of a place: the 32-bit program names its
// system directory as the system's own, which the system redirects for it; and a
// list that DOS reads at the next start holds the file's short name.
std::vector<std::string> RecordedNames(const std::string& place, const std::string& name) {
    std::vector<std::string> dirs = {Place(place)};
    if (place == "system" && flavour::kBuildBits == 32) {
        char dir[MAX_PATH] = {};
        GetSystemDirectoryA(dir, MAX_PATH);
        dirs.push_back(dir);
    }
    std::vector<std::string> names;
    char shortPath[MAX_PATH] = {};
    DWORD n = GetShortPathNameA((dirs[0] + "\\" + name).c_str(), shortPath, MAX_PATH);
    std::string shortName = n > 0 && n < MAX_PATH ? shortPath : "";
    if (!shortName.empty()) names.push_back(shortName);
    shortName = shortName.substr(shortName.find_last_of('\\') + 1);
    for (const std::string& dir : dirs) {
        names.push_back(dir + "\\" + name);
        if (!shortName.empty()) names.push_back(dir + "\\" + shortName);
    }
    return names;
}

bool MakeFile(const std::string& path, const std::string& content) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == content.size();
}

// Creates a folder with every missing folder above it.
void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The family of the 32-bit program keeps its software keys in the registry's 32-bit
// view, where that program and its installers see them.
const REGSAM kView = flavour::kBuildBits == 32 ? KEY_WOW64_32KEY : 0;

bool SplitRoot(const std::string& path, HKEY* root, std::string* subkey) {
    size_t slash = path.find('\\');
    std::string name = path.substr(0, slash);
    *subkey = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (name == "HKLM") *root = HKEY_LOCAL_MACHINE;
    else if (name == "HKCU") *root = HKEY_CURRENT_USER;
    else return false;
    return true;
}

bool SetText(HKEY root, const std::string& subkey, const std::string& value, const std::string& text) {
    HKEY key;
    if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG status = ERROR_SUCCESS;
    if (!value.empty())
        status = RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                DWORD(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool KeyExists(const std::string& path) {
    HKEY root, key;
    std::string subkey;
    if (!SplitRoot(path, &root, &subkey)) return false;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool ValueExists(const std::string& path, const std::string& name) {
    HKEY root, key;
    std::string subkey;
    if (!SplitRoot(path, &root, &subkey)) return false;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

// A shortcut as installers make one: the shell's link object, saved to path.
bool MakeShortcut(const std::string& path, const std::string& target, const std::string& arguments) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool saved = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetArguments(arguments.c_str())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[MAX_PATH] = {};
        if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) > 0)
            saved = SUCCEEDED(file->Save(wide, TRUE));
        file->Release();
    }
    link->Release();
    return saved;
}

bool InstallDriver(const std::string& name, int index, std::string* error) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string tag = "e2e" + std::to_string(index);
    std::string driver = std::string(temp) + tag + "drv.dll", data = std::string(temp) + tag + ".ppd",
                config = std::string(temp) + tag + "ui.dll";
    for (const std::string* file : {&driver, &data, &config})
        if (!MakeFile(*file, "MZ")) {
            *error = "creating " + *file;
            return false;
        }
    DRIVER_INFO_3A info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>(name.c_str());
    info.pDriverPath = &driver[0];
    info.pDataFile = &data[0];
    info.pConfigFile = &config[0];
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES)) {
        *error = "AddPrinterDriverExA " + name + ": error " + std::to_string(GetLastError());
        return false;
    }
    // Windows copies the files into the version directory of the driver directory, where
    // the driver's entry names them; Wine records the names but leaves the files where
    // they were. The fixture puts them there itself, as Windows would have.
    const std::string version = DriverDir() + "\\3\\";
    for (const std::string* file : {&driver, &data, &config}) {
        std::string target = version + file->substr(file->find_last_of('\\') + 1);
        if (!FileExists(target) && !CopyFileA(file->c_str(), target.c_str(), TRUE)) {
            *error = "copying " + *file + " to " + target;
            return false;
        }
    }
    return true;
}

bool InstallProcessor(const std::string& name, std::string* error) {
    std::string file = name + ".dll";
    if (!MakeFile(ProcessorDir() + "\\" + file, "MZ")) {
        *error = "creating " + ProcessorDir() + "\\" + file;
        return false;
    }
    if (!AddPrintProcessorA(nullptr, nullptr, &file[0], const_cast<LPSTR>(name.c_str()))) {
        *error = "AddPrintProcessorA " + name + ": error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

// UTF-8 text as a wide text.
std::wstring Wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1) return std::wstring(1, L'\0');
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    return out;
}

bool InstallPrinter(const Fields& f, std::string* error) {
    if (f.size() < 2) {
        *error = "a printer line needs NAME|DRIVER";
        return false;
    }
    // The names are UTF-8 text: the wide call keeps a character the ANSI code page lacks.
    std::wstring name = Wide(f[0]), driver = Wide(f[1]);
    std::wstring processor = Wide(f.size() > 5 && !f[5].empty() ? f[5] : std::string("WinPrint"));
    PRINTER_INFO_2W info = {};
    info.pPrinterName = &name[0];
    info.pPortName = const_cast<LPWSTR>(L"FILE:");
    info.pDriverName = &driver[0];
    info.pPrintProcessor = &processor[0];
    info.pDatatype = const_cast<LPWSTR>(L"RAW");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!h) {
        *error = "AddPrinterW " + f[0] + ": error " + std::to_string(GetLastError());
        return false;
    }
    bool ok = true;
    // The other build's installers mark their printers with that build's suffix.
    std::string marker = f.size() > 2 && f[2] == "1"       ? flavour::kFamilyMarker
                         : f.size() > 2 && f[2] == "other" ? std::string("VelmoraDriver") +
                                                                 (std::strcmp(flavour::kSuffix, "0N") == 0 ? "0M" : "0N")
                                                           : "";
    if (!marker.empty())
        ok &= SetPrinterDataA(h, &marker[0], REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char*>("1")), 2) ==
              ERROR_SUCCESS;
    if (f.size() > 3 && !f[3].empty()) {
        DWORD model = DWORD(std::stoul(f[3]));
        ok &= SetPrinterDataA(h, const_cast<LPSTR>("ModelName"), REG_DWORD, reinterpret_cast<LPBYTE>(&model),
                              sizeof model) == ERROR_SUCCESS;
    }
    if (f.size() > 4 && !f[4].empty())
        ok &= SetPrinterDataA(h, const_cast<LPSTR>("GuisePrinter"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char*>(f[4].c_str())),
                              DWORD(f[4].size() + 1)) == ERROR_SUCCESS;
    ClosePrinter(h);
    if (!ok) *error = "SetPrinterDataA on " + f[0];
    return ok;
}

// The line by which the installed copy of an [inf] file is found again, whatever
// name the system gave it.
std::string InfMark(const std::string& name) { return "; e2e fixture file " + name; }

bool InstallInf(const Fields& f, std::string* error) {
    if (f.size() < 2) {
        *error = "an inf line needs NAME|PRINTERNAMES";
        return false;
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string source = std::string(temp) + f[0];
    std::string first = f.size() > 2 && !f[2].empty() ? f[2] : "; e2e fixture";
    std::string text = first + "\r\n" + InfMark(f[0]) +
                       "\r\n[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
                       "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\nProvider=%Maker%\r\n"
                       "DriverVer=01/01/2026,1.0.0.0\r\n\r\n[Strings]\r\nMaker=\"VELMORA\"\r\n"
                       "PrinterName1=\"" + f[1] + "\"\r\n";
    if (!MakeFile(source, text)) {
        *error = "creating " + source;
        return false;
    }
    char copied[MAX_PATH] = {};
    if (!SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_NONE, 0, copied, MAX_PATH, nullptr, nullptr)) {
        *error = "SetupCopyOEMInfA " + f[0] + ": error " + std::to_string(GetLastError());
        return false;
    }
    DeleteFileA(source.c_str());
    return true;
}

// Whether an INF file of the system's INF folder is the installed copy of an [inf] file.
bool InfInstalled(const std::string& name) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    std::string folder = std::string(windows) + "\\inf\\";
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folder + "*.inf").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        FILE* file = std::fopen((folder + fd.cFileName).c_str(), "rb");
        if (!file) continue;
        char line[512];
        for (int i = 0; i < 2 && !found && std::fgets(line, sizeof line, file); ++i)
            found = e2e::Trim(line) == InfMark(name);
        std::fclose(file);
    } while (!found && FindNextFileA(find, &fd));
    FindClose(find);
    return found;
}

int Install(const e2e::Scenario& s, e2e::Report& report) {
    std::string error;
    CreateDirectoryA(kProgramDir, nullptr);
    CreateDirectoryA((DriverDir() + "\\3").c_str(), nullptr);
    int index = 0;
    for (const Fields& f : s.Section("drivers"))
        if (!InstallDriver(f[0], index++, &error)) report.Fail("install: " + error);
    for (const Fields& f : s.Section("processors"))
        if (!InstallProcessor(f[0], &error)) report.Fail("install: " + error);
    for (const Fields& f : s.Section("printers"))
        if (!InstallPrinter(f, &error)) report.Fail("install: " + error);
    for (const Fields& f : s.Section("default")) {
        std::wstring name = Wide(f[0]);
        if (!SetDefaultPrinterW(name.c_str())) report.Fail("install: SetDefaultPrinterW " + f[0]);
    }
    for (const Fields& f : s.Section("registry")) {
        HKEY root;
        std::string subkey;
        if (!SplitRoot(f[0], &root, &subkey) ||
            !SetText(root, subkey, f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : ""))
            report.Fail("install: registry " + f[0]);
    }
    for (const Fields& f : s.Section("oem")) {
        if (f.size() < 2) continue;
        MakeFolders(f[1]);
        if (!SetText(HKEY_LOCAL_MACHINE, flavour::kOemPathsKey, f[0], f[1])) report.Fail("install: OEM path " + f[0]);
    }
    for (const Fields& f : s.Section("files")) {
        std::string path = f.size() > 1 ? Place(f[0]) + "\\" + f[1] : "";
        if (!path.empty()) MakeFolders(path.substr(0, path.find_last_of('\\')));
        if (path.empty() || !MakeFile(path, "e2e fixture\r\n")) report.Fail("install: file " + path);
    }
    for (const Fields& f : s.Section("inf"))
        if (!InstallInf(f, &error)) report.Fail("install: " + error);
    if (!s.Section("shortcuts").empty()) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const Fields& f : s.Section("shortcuts")) {
        std::string path = f.size() > 2 ? Place(f[0]) + "\\" + f[1] : "";
        if (path.empty() || !MakeShortcut(path, Place(f[2]), f.size() > 3 ? f[3] : ""))
            report.Fail("install: shortcut " + path);
    }
    for (const Fields& f : s.Section("scripts")) {
        std::string target = f.size() > 1 ? Place(f[0]) + "\\" + flavour::kScriptName : "";
        std::string source = s.folder + (f.size() > 1 ? f[1] : "");
        if (target.empty() || !CopyFileA(source.c_str(), target.c_str(), FALSE))
            report.Fail("install: script " + source + " to " + target);
    }
    report.Note(report.Failures() ? "fixture incomplete" : "fixture installed");
    return report.Failures() ? 1 : 0;
}

bool PrinterExists(const std::string& name) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    std::wstring wide = Wide(name);
    if (!OpenPrinterW(&wide[0], &h, &defaults)) return false;
    ClosePrinter(h);
    return true;
}

bool DriverExists(const std::string& name) {
    DWORD needed = 0, returned = 0;
    EnumPrinterDriversA(nullptr, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinterDriversA(nullptr, nullptr, 2, buffer.data(), needed, &needed, &returned)) return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (info[i].pName && lstrcmpiA(info[i].pName, name.c_str()) == 0) return true;
    return false;
}

// The print processor of a printer; empty when the printer cannot be read.
std::string ProcessorOf(const std::string& printer) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterA(const_cast<LPSTR>(printer.c_str()), &h, &defaults)) return "";
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::string processor;
    if (needed && GetPrinterA(h, 2, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
        if (info->pPrintProcessor) processor = info->pPrintProcessor;
    }
    ClosePrinter(h);
    return processor;
}

// Whether the system's list of renames at the next start names the path.
bool PendingDelete(const std::vector<std::string>& paths) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0, type = 0;
    std::string data;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size + 2);
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<LPBYTE>(&data[0]),
                         &size);
    }
    RegCloseKey(key);
    // Entries are "\??\PATH" and an empty new name, zero-separated.
    for (size_t at = 0; at < data.size();) {
        const char* entry = data.c_str() + at;
        std::string item = entry;
        if (item.size() > 4 && item.compare(0, 4, "\\??\\") == 0) item = item.substr(4);
        for (const std::string& path : paths)
            if (!item.empty() && lstrcmpiA(item.c_str(), path.c_str()) == 0) return true;
        at += std::strlen(entry) + 1;
    }
    return false;
}

bool WininitLine(const std::vector<std::string>& paths) {
    char dir[MAX_PATH] = {};
    GetWindowsDirectoryA(dir, MAX_PATH);
    FILE* file = std::fopen((std::string(dir) + "\\WININIT.INI").c_str(), "rb");
    if (!file) return false;
    char line[1024];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file))
        for (const std::string& path : paths)
            found = found || lstrcmpiA(e2e::Trim(line).c_str(), ("NUL=" + path).c_str()) == 0;
    std::fclose(file);
    return found;
}

int Check(const e2e::Scenario& s, e2e::Report& report) {
    int checked = 0;
    for (const Fields& f : s.Section("expect")) {
        const std::string& kind = f[0];
        bool is = false;
        std::string what, want = f.back();
        if (kind == "printer" && f.size() == 3) {
            is = PrinterExists(f[1]);
            what = "printer \"" + f[1] + "\"";
        } else if (kind == "driver" && f.size() == 3) {
            is = DriverExists(f[1]);
            what = "driver \"" + f[1] + "\"";
        } else if (kind == "processorof" && f.size() == 3) {
            std::string processor = ProcessorOf(f[1]);
            ++checked;
            if (lstrcmpiA(processor.c_str(), f[2].c_str()) != 0)
                report.Fail("printer \"" + f[1] + "\": expected on the print processor " + f[2] + ", found " +
                            (processor.empty() ? std::string("none") : processor));
            continue;
        } else if (kind == "key" && f.size() == 3) {
            is = KeyExists(f[1]);
            what = "key " + f[1];
        } else if (kind == "value" && f.size() == 4) {
            is = ValueExists(f[1], f[2]);
            what = "value " + f[1] + "\\" + f[2];
        } else if (kind == "file" && f.size() == 4) {
            what = "file " + Place(f[1]) + "\\" + f[2];
            is = FileExists(Place(f[1]) + "\\" + f[2]);
        } else if (kind == "script" && f.size() == 3) {
            what = "script " + Place(f[1]) + "\\" + flavour::kScriptName;
            is = FileExists(Place(f[1]) + "\\" + flavour::kScriptName);
        } else if (kind == "inf" && f.size() == 3) {
            what = "OEM INF file " + f[1];
            is = InfInstalled(f[1]);
        } else if (kind == "pending" && f.size() == 3) {
            what = "deletion at the next start of " + Place(f[1]) + "\\" + f[2];
            is = PendingDelete(RecordedNames(f[1], f[2]));
            want = "present";
        } else if (kind == "wininit" && f.size() == 3) {
            what = "WININIT.INI line NUL=" + Place(f[1]) + "\\" + f[2];
            is = WininitLine(RecordedNames(f[1], f[2]));
            want = "present";
        } else if (kind == "exit" || kind == "message" || kind == "hung" || kind == "again-exit" || kind == "log" ||
                   kind == "nolog") {
            continue;  // the dialog driver's part
        } else {
            report.Fail("unknown expectation: " + kind + " with " + std::to_string(f.size()) + " fields");
            continue;
        }
        ++checked;
        if (want != "present" && want != "absent") {
            report.Fail(what + ": expectation must be present or absent, not " + want);
        } else if (is != (want == "present")) {
            report.Fail(what + ": expected " + want + ", found " + (is ? "present" : "absent"));
        }
    }
    if (report.Failures() == 0) report.Note("machine state as expected (" + std::to_string(checked) + " checks)");
    return report.Failures() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "install") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::printf("usage: e2e_install install|check SCENARIO.ini\n");
        return 2;
    }
    e2e::Scenario scenario;
    std::string error;
    if (!e2e::ReadScenario(argv[2], &scenario, &error)) {
        std::printf("e2e_install: %s\n", error.c_str());
        return 2;
    }
    e2e::Report report(scenario.name + " (" + flavour::kProgramName + ".exe)");
    return std::strcmp(argv[1], "install") == 0 ? Install(scenario, report) : Check(scenario, report);
}
