// The printer inventory against the system's own spooler: a printer of the family (its
// printer data carries the family marker) and a foreign printer are installed the way
// the family's installers install them, found with the right flags, and removed again.
#include <cstring>
#include <string>

#include "core/flavour.h"
#include "core/switches.h"
#include "core/version.h"
#include "printers/inventory.h"
#include "support/conformance.h"

namespace {

const char kFamilyDriver[] = "VUINST Test Family Driver";
const char kForeignDriver[] = "VUINST Test Foreign Driver";
const char kFamilyPrinter[] = "VUINST Test Family Printer";
const char kForeignPrinter[] = "VUINST Test Foreign Printer";

class InventoryTest : public Conformance {
protected:
    void TearDown() override {
        // Whatever the test got to, nothing of it stays on the machine.
        for (const char* name : {kFamilyPrinter, kForeignPrinter}) {
            PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE h = nullptr;
            if (OpenPrinterA(const_cast<LPSTR>(name), &h, &all)) {
                EXPECT_TRUE(DeletePrinter(h)) << name << " error " << GetLastError();
                ClosePrinter(h);
            }
        }
        for (const char* driver : {kFamilyDriver, kForeignDriver})
            DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(driver));
        Conformance::TearDown();
    }

    // A driver whose files are made in the scratch directory.
    void InstallDriver(const char* name) {
        std::string file = Scratch() + "\\vtestdrv.dll";
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, "MZ", 2, &written, nullptr);
        CloseHandle(h);

        DRIVER_INFO_3A info = {};
        info.cVersion = 3;
        info.pName = const_cast<LPSTR>(name);
        info.pDriverPath = const_cast<LPSTR>(file.c_str());
        info.pDataFile = const_cast<LPSTR>(file.c_str());
        info.pConfigFile = const_cast<LPSTR>(file.c_str());
        ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_NEW_FILES))
            << name << " error " << GetLastError();
    }

    static const InstalledPrinter* Find(const InstalledPrinterList& list, const char* name) {
        const InstalledPrinter* found = nullptr;
        for (const auto& r : list)
            if (std::strcmp(r.szPrinterName, name) == 0) {
                EXPECT_EQ(nullptr, found) << name << " is listed twice";
                found = &r;
            }
        return found;
    }
};

TEST_F(InventoryTest, FindsAFamilyPrinterAndAForeignOne) {
    InstallDriver(kFamilyDriver);
    InstallDriver(kForeignDriver);
    HANDLE family = AddFilePrinter(kFamilyPrinter, kFamilyDriver);
    HANDLE foreign = AddFilePrinter(kForeignPrinter, kForeignDriver);
    ASSERT_TRUE(family && foreign);
    const char marker[] = "1";
    EXPECT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataA(family, const_cast<LPSTR>(flavour::kFamilyMarker), REG_SZ,
                                                    (LPBYTE)marker, sizeof marker));
    DWORD model = 15;
    EXPECT_EQ(DWORD(ERROR_SUCCESS),
              SetPrinterDataA(family, const_cast<LPSTR>("ModelName"), REG_DWORD, (LPBYTE)&model, sizeof model));
    ClosePrinter(family);
    ClosePrinter(foreign);

    InstalledPrinterList list;
    UINT count = BuildListOfInstalledPrinters(list, COSVersion(), CSwitchList(GetCommandLineA()));
    EXPECT_GE(count, 2u);
    EXPECT_EQ(count, list.size()) << "every printer that opens has its level-2 data";

    const InstalledPrinter* f = Find(list, kFamilyPrinter);
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ(kFamilyDriver, f->szDriverName);
    EXPECT_TRUE(f->bFamilyDriver);
    EXPECT_TRUE(f->bKeep);
    EXPECT_FALSE(f->bForeign);
    EXPECT_STREQ("", f->szAliasOf);
    EXPECT_STREQ("", f->szServerName);
    EXPECT_TRUE(f->bOffered);

    const InstalledPrinter* o = Find(list, kForeignPrinter);
    ASSERT_NE(nullptr, o);
    EXPECT_STREQ(kForeignDriver, o->szDriverName);
    EXPECT_FALSE(o->bFamilyDriver);
    EXPECT_FALSE(o->bKeep);
    EXPECT_TRUE(o->bForeign);
    EXPECT_STREQ("", o->szServerName);
    EXPECT_TRUE(o->bOffered);

    // The printer data lies in the printer's registry key, where the model check reads it.
    EXPECT_TRUE(IsPrinterOfSelectedModel(kFamilyPrinter, 0));
    EXPECT_FALSE(IsPrinterOfSelectedModel(kFamilyPrinter, 2));
    EXPECT_FALSE(IsPrinterOfSelectedModel(kForeignPrinter, 0));
}

}  // namespace
