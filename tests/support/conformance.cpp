/*
 * Gives each test its own temporary directory and registry path, and wraps the spooler calls that
 * add and open printers. Both scratch names are built from the running test's name on first
 * request and kept in members, which TearDown uses to decide what to delete. A driver has to be
 * installed before a printer can name it, and installing one goes through Scratch() for its file.
 */
#include "support/conformance.h"

#include <vector>

#ifdef VUINST_HOST
#include "platform/sim/machine.h"
#endif

bool RunningOnHost() {
#ifdef VUINST_HOST
    return true;
#else
    return false;
#endif
}

::testing::AssertionResult Conformance::InstallScratchDriver(const char* name, const char* fileName) {
    std::string file = Scratch() + "\\" + fileName;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::testing::AssertionFailure() << "cannot create " << file;
    DWORD written = 0;
    WriteFile(h, "MZ", 2, &written, nullptr);
    CloseHandle(h);
    DRIVER_INFO_3A info = {};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>(name);
    // The structure takes writable char pointers, so all three point into the one string, which
    // has to outlive the spooler call.
    info.pDriverPath = &file[0];
    info.pDataFile = &file[0];
    info.pConfigFile = &file[0];
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES))
        return ::testing::AssertionFailure() << "AddPrinterDriverExA: error " << GetLastError();
    return ::testing::AssertionSuccess();
}

HANDLE Conformance::AddFilePrinter(const char* name, const char* driver) {
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<LPSTR>(name);
    info.pPortName = const_cast<LPSTR>("FILE:");
    info.pDriverName = const_cast<LPSTR>(driver);
    info.pPrintProcessor = const_cast<LPSTR>("WinPrint");
    info.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(nullptr, h) << "AddPrinterA " << name << ": error " << GetLastError();
    return h;
}

::testing::AssertionResult Conformance::InstallFilePrinter(const char* name, const char* driver) {
    HANDLE h = AddFilePrinter(name, driver);
    if (!h) return ::testing::AssertionFailure() << "printer " << name << " not added";
    ClosePrinter(h);
    return ::testing::AssertionSuccess();
}

bool Conformance::OpensPrinter(const char* name, DWORD access, DWORD* error) {
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
    HANDLE h = nullptr;
    // Clears any stale code, so an open that sets no error reports 0.
    SetLastError(0);
    BOOL ok = OpenPrinterA(const_cast<LPSTR>(name), &h, &defaults);
    *error = GetLastError();
    // Closing comes after the error is read, because it may change the thread's last error.
    if (ok) ClosePrinter(h);
    return ok != FALSE;
}

bool RunningUnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and the Windows one does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

static void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Following these two entries would recurse into the same directory or climb into its
            // parent.
            if (name == "." || name == "..") continue;
            std::string path = dir + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                // DeleteFileA refuses read-only files, so the attribute is reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

static void RemoveKeyTree(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    // Names are gathered before anything is deleted, since deleting during enumeration shifts the
    // indexes and skips keys.
    std::vector<std::string> subkeys;
    char name[MAX_PATH];
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) subkeys.push_back(name);
    RegCloseKey(key);
    for (const auto& s : subkeys) RemoveKeyTree(root, path + "\\" + s);
    // RegDeleteKeyA fails on a key that still has subkeys, hence the recursion first.
    RegDeleteKeyA(root, path.c_str());
}

static std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests carry slashes: "Modes/Suite.Opens/0" becomes "Modes_Suite.Opens_0", a
    // single path component.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return name;
}

void Conformance::SetUp() {
#ifdef VUINST_HOST
    vsim::Install(vsim::Machine::Fresh());
#endif
}

void Conformance::TearDown() {
    // The empty checks are vital: an empty directory would search "\*", the current drive's root,
    // and an empty key path would open HKEY_CURRENT_USER itself.
    if (!scratch_.empty()) RemoveTree(scratch_);
    if (!scratchKey_.empty()) RemoveKeyTree(HKEY_CURRENT_USER, scratchKey_);
}

const std::string& Conformance::Scratch() {
    if (scratch_.empty()) {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        std::string base(temp, n);
        if (!base.empty() && base.back() != '\\') base += '\\';
        scratch_ = base + "vuinst-" + TestName();
        // Clears leftovers of a run that never reached TearDown.
        RemoveTree(scratch_);
        CreateDirectoryA(scratch_.c_str(), nullptr);
    }
    return scratch_;
}

const std::string& Conformance::ScratchKey() {
    if (scratchKey_.empty()) {
        scratchKey_ = "Software\\VuinstConformance\\" + TestName();
        // The key is only named and cleared here; the test creates it.
        RemoveKeyTree(HKEY_CURRENT_USER, scratchKey_);
    }
    return scratchKey_;
}
