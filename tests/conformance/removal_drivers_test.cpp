// Driver removal against the system's spooler: a driver of the family leaves the
// spooler with its registry keys queued for the environment it was in, a driver that a
// printer outside the family uses keeps everything, the driver's OEM INF file is found
// by its "Strings" entry and uninstalled, and the OEM directories are read from the
// registry. Where Wine answers otherwise than the Windows documentation, the test says
// so and checks Wine's answer under Wine.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/globals.h"
#include "core/version.h"
#include "removal/context.h"
#include "removal/drivers.h"
#include "scripts/database.h"
#include "support/conformance.h"

namespace {

const char kDriver[] = "VUINST Test Family Driver";
const char kPrinter[] = "VUINST Test Foreign Printer";
// The environments the removal page names besides the local default.
const char* const kEnvironments[] = {"Windows x64", "Windows NT x86", "Windows 4.0"};

// The drivers of one environment (null: the local default), by name and environment.
std::vector<std::pair<std::string, std::string>> Drivers(const char* environment) {
    std::vector<std::pair<std::string, std::string>> list;
    DWORD needed = 0, returned = 0;
    EnumPrinterDriversA(nullptr, const_cast<LPSTR>(environment), 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return list;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinterDriversA(nullptr, const_cast<LPSTR>(environment), 2, buffer.data(), needed, &needed, &returned))
        return list;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        list.emplace_back(info[i].pName ? info[i].pName : "", info[i].pEnvironment ? info[i].pEnvironment : "");
    return list;
}

// The environment that holds the test's driver; empty when none does.
std::string EnvironmentOf(const char* driver) {
    for (const char* environment : kEnvironments)
        for (const auto& d : Drivers(environment))
            if (lstrcmpiA(d.first.c_str(), driver) == 0) return environment;
    return "";
}

std::string Items(const CTextList& list) {
    std::string out;
    for (const std::string& item : list) out += (out.empty() ? "" : "|") + item;
    return out;
}

std::string NtKeys(const std::string& environment, const std::string& driver) {
    std::string items;
    for (int version = 0; version <= 3; ++version) {
        if (!items.empty()) items += "|";
        items += "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + environment +
                 "\\Drivers\\Version-" + std::to_string(version) + "\\" + driver + "\",\"\",0";
    }
    return items;
}

class RemovalDrivers : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        ResetGlobals();
        os_ = std::make_unique<COSVersion>();
        db_ = std::make_unique<CUninstallDatabase>();
        ctx_ = std::make_unique<RemovalContext>(nullptr, *db_, *os_, text_, systemDirs_, driverDirs_);
    }

    void TearDown() override {
        PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &all)) {
            DeletePrinter(h);
            ClosePrinter(h);
        }
        for (const char* environment : kEnvironments)
            DeletePrinterDriverA(nullptr, const_cast<LPSTR>(environment), const_cast<LPSTR>(kDriver));
        if (!inf_.empty()) SetupUninstallOEMInfA(inf_.c_str(), SUOI_FORCEDELETE, nullptr);
        ResetGlobals();
        Conformance::TearDown();
    }

    void InstallDriver() {
        ASSERT_TRUE(InstallScratchDriver(kDriver, "vfamdrv.dll"));
        environment_ = EnvironmentOf(kDriver);
        ASSERT_FALSE(environment_.empty());
    }

    // A printer on the driver without the family's marker.
    void InstallForeignPrinter() {
        ASSERT_TRUE(InstallFilePrinter(kPrinter, kDriver));
        InstalledPrinter record;
        CopyText(record.szPrinterName, kPrinter);
        CopyText(record.szDriverName, kDriver);
        record.bForeign = TRUE;
        db_->printers.push_back(record);
    }

    // A printer of the family chosen for removal and deleted already: the inventory's
    // record is all that is left of it.
    void ChosenPrinterRecord() {
        InstalledPrinter record;
        CopyText(record.szPrinterName, "VUINST Test Deleted Printer");
        CopyText(record.szDriverName, kDriver);
        record.bFamilyDriver = TRUE;
        record.bRemoved = TRUE;
        db_->printers.push_back(record);
    }

    // The driver's INF file placed as an OEM INF file; its name in the INF directory.
    void InstallInf() {
        // Wine keeps the file's own name, so it begins with "oem" as the system's own
        // names do.
        std::string source = Scratch() + "\\oemvuinst.inf";
        std::string text =
            "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
            "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\nProvider=%Mfg%\r\n\r\n"
            "[Strings]\r\nMfg=\"VUINST Test\"\r\nPrinterName1=\"";
        text += kDriver;
        text += " PCL\"\r\n";
        HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
        CloseHandle(h);
#ifdef VUINST_HOST
        // The simulated machine has no installer of its own: the file is placed as the
        // system's installer places it.
        ASSERT_TRUE(CopyFileA(source.c_str(), (InfDirectory() + "\\oem90.inf").c_str(), TRUE));
        inf_ = "oem90.inf";
#else
        char destination[MAX_PATH] = "";
        ASSERT_TRUE(
            SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_PATH, 0, destination, sizeof destination, nullptr, nullptr))
            << "error " << GetLastError();
        std::string path = destination;
        inf_ = path.substr(path.find_last_of('\\') + 1);
#endif
        ASSERT_TRUE(InfExists());
    }

    static std::string InfDirectory() {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        return std::string(windows) + "\\inf";
    }
    bool InfExists() const {
        return GetFileAttributesA((InfDirectory() + "\\" + inf_).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The removal page's three calls.
    void RemoveAll() {
        RemoveDrivers(*ctx_, nullptr);
        RemoveDrivers(*ctx_, "Windows NT x86");
        RemoveDrivers(*ctx_, "Windows 4.0");
    }

    std::unique_ptr<COSVersion> os_;
    std::unique_ptr<CUninstallDatabase> db_;
    std::unique_ptr<RemovalContext> ctx_;
    CStringLoader text_;
    CTextList systemDirs_, driverDirs_;
    std::string environment_;
    std::string inf_;
};

TEST_F(RemovalDrivers, AFamilyDriverLeavesTheSpoolerWithItsKeysQueuedAndItsInfUninstalled) {
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    ASSERT_NO_FATAL_FAILURE(InstallInf());
    ChosenPrinterRecord();

    char found[TEXT_FIELD] = "";
    FindOemInfForDriver(found, sizeof found, kDriver, CTextList());
    EXPECT_EQ(0, lstrcmpiA(inf_.c_str(), found)) << found;

    RemoveAll();

    EXPECT_EQ("", EnvironmentOf(kDriver));
    // Queued once, for the environment the driver was in, whichever of the three calls
    // reached it (the 32-bit program's local default is the native environment).
    EXPECT_EQ(NtKeys(environment_, kDriver), Items(db_->plan.RegistryKeys));
    EXPECT_FALSE(InfExists());
    if (!InfExists()) inf_.clear();
}

// Why the removal names the INF directory and offers a buffer at once.
TEST_F(RemovalDrivers, TheInfListHoldsTheInstalledFile) {
    ASSERT_NO_FATAL_FAILURE(InstallInf());
    const std::string directory = InfDirectory();
    // Whether the list of a directory (null: the default one) names the file.
    auto lists = [&](const char* dir) {
        std::vector<char> names(65536 + 2, '\0');
        DWORD size = 0;
        if (!SetupGetInfFileListA(dir, INF_STYLE_WIN4, names.data(), 65536, &size)) return false;
        for (const char* name = names.data(); *name; name += strlen(name) + 1)
            if (lstrcmpiA(name, inf_.c_str()) == 0) return true;
        return false;
    };
    EXPECT_TRUE(lists(directory.c_str()));
    DWORD size = 0;
    BOOL answered = SetupGetInfFileListA(directory.c_str(), INF_STYLE_WIN4, nullptr, 0, &size);
    if (RunningUnderWine()) {
        // Wine lists nothing for the default directory, and tells a call without a
        // buffer no size.
        EXPECT_FALSE(lists(nullptr));
        EXPECT_EQ(0u, size);
        return;
    }
    EXPECT_TRUE(lists(nullptr));
    EXPECT_TRUE(answered) << "error " << GetLastError();
    EXPECT_GT(size, DWORD(inf_.size()));
}

TEST_F(RemovalDrivers, ADriverAForeignPrinterUsesKeepsItsKeysAndItsInf) {
    ASSERT_NO_FATAL_FAILURE(InstallDriver());
    ASSERT_NO_FATAL_FAILURE(InstallForeignPrinter());
    ASSERT_NO_FATAL_FAILURE(InstallInf());
    db_->plan.Drivers.PushBack(kDriver);

    RemoveAll();

    // The removal does not ask for the deletion of a driver a printer uses (Wine would
    // grant it), so the driver, its keys and its INF file stay on every system.
    EXPECT_EQ(environment_, EnvironmentOf(kDriver));
    EXPECT_EQ("", Items(db_->plan.RegistryKeys));
    EXPECT_TRUE(InfExists());
}

TEST_F(RemovalDrivers, TheOemDirectoriesAreReadFromTheRegistry) {
    // The OEM paths key, its parent and the maker's key: only those the test creates
    // go again at the end.
    std::vector<std::string> created;
    for (std::string path = flavour::kOemPathsKey; path.find('\\') != std::string::npos;
         path = path.substr(0, path.find_last_of('\\'))) {
        HKEY probe = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS) {
            RegCloseKey(probe);
            ASSERT_NE(path, flavour::kOemPathsKey) << "the machine has an OEM paths key of its own";
            break;
        }
        created.push_back(path);
    }
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, flavour::kOemPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // Made in the order of their names, so that the list reads the same whether the
    // system enumerates values in the order they were made or by name.
    struct Value {
        const char* name;
        DWORD type;
        std::string bytes;
    } values[] = {
        {"A Earlier", REG_SZ, std::string("C:\\VUINST\\Alpha", 16)},
        {"B Bare", REG_SZ, std::string("C:\\VUINST\\Bare")},  // no terminator of its own
        {"C Driver", REG_SZ, std::string("C:\\VUINST\\Driver", 17)},
        {"D Again", REG_SZ, std::string("C:\\VUINST\\Driver", 17)},
        {"E Expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\VUINST", 20)},
        {"F Number", REG_DWORD, std::string("\1\0\0\0", 4)},
        {"G Apart", REG_SZ, std::string("C:\\VUINST\\Alpha", 16)},
    };
    for (const Value& v : values)
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                                                DWORD(v.bytes.size())));
    RegCloseKey(key);

    AddOemDirectories(*ctx_);

    for (const std::string& path : created) RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    // The consecutive duplicate goes, the one apart stays; then sorted.
    EXPECT_EQ("C:\\VUINST\\Alpha|C:\\VUINST\\Alpha|C:\\VUINST\\Bare|C:\\VUINST\\Driver", Items(db_->plan.OemPaths));
}

}  // namespace
