// The spooler operations of the removal, against a printer of the test's own: its jobs
// are listed, cancelled and deleted, it is switched to the standard print processor and
// purged, deleted (at once, or pending deletion while a job is left), its driver is
// refused while the printer uses it, connections that are none are refused, and an
// installed OEM INF file is uninstalled. Where Wine answers otherwise than the Windows
// documentation, the test says so and checks Wine's answer under Wine.
#include <cstring>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

const char kDriver[] = "VUINST Test Removal Driver";
const char kPrinter[] = "VUINST Test Removal Printer";

class SpoolerRemoval : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        ASSERT_NO_FATAL_FAILURE(InstallDriver());
        ASSERT_TRUE(InstallFilePrinter(kPrinter, kDriver));
        ASSERT_NO_FATAL_FAILURE(FindDriverEnvironment());
    }

    void TearDown() override {
        // Whatever the test got to, nothing of it stays on the machine.
        for (HANDLE h : handles_) {
            if (writing_) EndDocPrinter(h);
            ClosePrinter(h);
        }
        PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &all)) {
            SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_RESUME);
            SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PURGE);
            DeletePrinter(h);
            ClosePrinter(h);
        }
        DeletePrinterDriverA(nullptr, DriverEnvironment(), const_cast<LPSTR>(kDriver));
        Conformance::TearDown();
    }

    void InstallDriver() {
        ASSERT_TRUE(InstallScratchDriver(kDriver, "vremdrv.dll"));
    }

    // The environment the driver went to: the 32-bit build's local default stands for
    // the native environment in the driver calls (VSPOOL0M), not for the one a 32-bit
    // process installs into, so the test names it.
    void FindDriverEnvironment() {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &defaults)) << "error " << GetLastError();
        DWORD needed = 0;
        GetPrinterDriverA(h, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed ? needed : 1);
        BOOL ok = GetPrinterDriverA(h, nullptr, 2, buffer.data(), needed, &needed);
        DWORD error = GetLastError();
        ClosePrinter(h);
        ASSERT_TRUE(ok) << "error " << error;
        const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
        EXPECT_STREQ(kDriver, info->pName);
        driverEnvironment_ = info->pEnvironment;
    }
    LPSTR DriverEnvironment() { return driverEnvironment_.empty() ? nullptr : &driverEnvironment_[0]; }

    // A handle kept until the end of the test.
    HANDLE Open(DWORD access) {
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterA(const_cast<LPSTR>(kPrinter), &h, &defaults)) << "error " << GetLastError();
        if (h) handles_.push_back(h);
        return h;
    }

    // A document that stays in the queue while it is being written; its output goes to
    // the scratch directory should the spooler print it.
    DWORD StartDocument(HANDLE h) {
        output_ = Scratch() + "\\job.prn";
        DOC_INFO_1A doc = {const_cast<LPSTR>("VUINST test document"), &output_[0], const_cast<LPSTR>("RAW")};
        DWORD id = StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&doc));
        if (id) writing_ = true;
        return id;
    }

    static std::vector<BYTE> Level2(HANDLE h) {
        DWORD needed = 0;
        GetPrinterA(h, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (!needed || !GetPrinterA(h, 2, buffer.data(), needed, &needed)) buffer.clear();
        return buffer;
    }

    static const PRINTER_INFO_2A* Info(const std::vector<BYTE>& buffer) {
        return buffer.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    }

    // The jobs as the removal reads them: at most 100 from the first, level 1.
    static std::vector<JOB_INFO_1A> Jobs(HANDLE h, std::vector<BYTE>& buffer) {
        DWORD needed = 0, returned = 0;
        std::vector<JOB_INFO_1A> jobs;
        if (EnumJobsA(h, 0, 100, 1, nullptr, 0, &needed, &returned) || needed == 0) return jobs;
        buffer.assign(needed, 0);
        if (!EnumJobsA(h, 0, 100, 1, buffer.data(), needed, &needed, &returned)) return jobs;
        auto* info = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
        jobs.assign(info, info + returned);
        return jobs;
    }


    std::vector<HANDLE> handles_;
    bool writing_ = false;
    std::string output_;
    std::string driverEnvironment_;
};

TEST_F(SpoolerRemoval, ALocalPrinterCarriesTheLocalAttribute) {
    auto buffer = Level2(Open(PRINTER_READ));
    const PRINTER_INFO_2A* info = Info(buffer);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0u, info->Attributes & PRINTER_ATTRIBUTE_NETWORK);
    if (RunningUnderWine()) {
        // Wine leaves PRINTER_ATTRIBUTE_LOCAL out of a local printer's attributes.
        EXPECT_EQ(0u, info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    } else {
        EXPECT_NE(0u, info->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    }
    EXPECT_STREQ(kDriver, info->pDriverName);
}

TEST_F(SpoolerRemoval, SetPrinterSwitchesTheProcessorAndDataTypeWithAnAdministeringHandle) {
    HANDLE read = Open(PRINTER_READ);
    HANDLE all = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(read && all);
    struct Case {
        const char* what;
        HANDLE handle;
        const char* processor;
        const char* datatype;
        DWORD error;        // 0: switched
        bool wineSwitches;  // Wine's answer where it departs
    } cases[] = {
        // Wine changes the printer through a handle opened for reading only ...
        {"read-only handle", read, "WinPrint", "RAW", ERROR_ACCESS_DENIED, true},
        // ... and takes a print processor that is not installed.
        {"unknown processor", all, "VUINSTnoproc", "RAW", ERROR_UNKNOWN_PRINTPROCESSOR, true},
        {"standard processor", all, "WinPrint", "RAW", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = Level2(all);
        ASSERT_NE(nullptr, Info(buffer));
        PRINTER_INFO_2A info = *Info(buffer);
        info.pPrintProcessor = const_cast<LPSTR>(c.processor);
        info.pDatatype = const_cast<LPSTR>(c.datatype);
        SetLastError(0);
        BOOL ok = SetPrinterA(c.handle, 2, reinterpret_cast<LPBYTE>(&info), 0);
        bool switches = RunningUnderWine() ? c.wineSwitches : c.error == 0;
        EXPECT_EQ(switches, ok != FALSE) << "error " << GetLastError();
        if (!switches) {
            EXPECT_EQ(c.error, GetLastError());
        }
        auto after = Level2(all);
        ASSERT_NE(nullptr, Info(after));
        if (switches) {
            EXPECT_EQ(0, lstrcmpiA(c.processor, Info(after)->pPrintProcessor)) << Info(after)->pPrintProcessor;
            EXPECT_STREQ(c.datatype, Info(after)->pDatatype);
        } else {
            EXPECT_EQ(0, lstrcmpiA("WinPrint", Info(after)->pPrintProcessor)) << Info(after)->pPrintProcessor;
        }
    }
}

TEST_F(SpoolerRemoval, PurgeNeedsAnAdministeringHandle) {
    HANDLE read = Open(PRINTER_READ);
    HANDLE all = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(read && all);
    SetLastError(0);
    BOOL ok = SetPrinterA(read, 0, nullptr, PRINTER_CONTROL_PURGE);
    EXPECT_FALSE(ok);
    SetLastError(0);
    BOOL purged = SetPrinterA(all, 0, nullptr, PRINTER_CONTROL_PURGE);
    if (RunningUnderWine()) {
        // Wine's SetPrinterA knows no level 0: no purge, pause or resume.
        EXPECT_FALSE(purged);
        EXPECT_EQ(DWORD(ERROR_INVALID_LEVEL), GetLastError());
    } else {
        EXPECT_TRUE(purged) << "error " << GetLastError();
        SetLastError(0);
        EXPECT_FALSE(SetPrinterA(read, 0, nullptr, PRINTER_CONTROL_PURGE));
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    }
}

TEST_F(SpoolerRemoval, JobsAreListedThenCancelledAndDeleted) {
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(nullptr, h);
    DWORD id = StartDocument(h);
    ASSERT_NE(0u, id) << "error " << GetLastError();

    std::vector<BYTE> buffer;
    auto jobs = Jobs(h, buffer);
    if (RunningUnderWine()) {
        // Wine's EnumJobsA lists no jobs.
        EXPECT_EQ(0u, jobs.size());
    } else {
        ASSERT_EQ(1u, jobs.size());
        EXPECT_EQ(id, jobs[0].JobId);
        EXPECT_STREQ("VUINST test document", jobs[0].pDocument);
        EXPECT_NE(0u, jobs[0].Status & JOB_STATUS_SPOOLING);
    }

    // The removal cancels and then deletes each job; a job being written goes when its
    // writer ends it.
    EXPECT_TRUE(SetJobA(h, id, 0, nullptr, JOB_CONTROL_CANCEL)) << "error " << GetLastError();
    SetJobA(h, id, 0, nullptr, JOB_CONTROL_DELETE);
    EndDocPrinter(h);
    writing_ = false;
    EXPECT_EQ(0u, Jobs(h, buffer).size());
    SetLastError(0);
    EXPECT_FALSE(SetJobA(h, id, 0, nullptr, JOB_CONTROL_CANCEL));
    // Wine fails without setting an error.
    EXPECT_EQ(RunningUnderWine() ? 0u : DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(SpoolerRemoval, DeletingAPrinterWithAJobLeavesItPendingUntilTheJobIsGone) {
    HANDLE writer = Open(PRINTER_ACCESS_USE);
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(writer && admin);
    DWORD id = StartDocument(writer);
    ASSERT_NE(0u, id) << "error " << GetLastError();

    ASSERT_TRUE(DeletePrinter(admin)) << "error " << GetLastError();
    DWORD error = 0;
    bool opens = OpensPrinter(kPrinter, PRINTER_READ, &error);
    SetLastError(0);
    BOOL driverDeleted = DeletePrinterDriverA(nullptr, DriverEnvironment(), const_cast<LPSTR>(kDriver));
    DWORD driverError = GetLastError();
    if (RunningUnderWine()) {
        // Wine deletes the printer at once, jobs or not, and then its driver too; the
        // name still opens while a handle to the deleted printer is open.
        EXPECT_TRUE(opens);
        EXPECT_TRUE(driverDeleted);
        return;
    }
    // Pending deletion: the handles keep working, the state shows, no job can be added,
    // and the driver stays in use.
    auto buffer = Level2(admin);
    ASSERT_NE(nullptr, Info(buffer)) << "error " << GetLastError();
    EXPECT_NE(0u, Info(buffer)->Status & PRINTER_STATUS_PENDING_DELETION);
    EXPECT_TRUE(opens) << "error " << error;
    DOC_INFO_1A doc = {const_cast<LPSTR>("VUINST late document"), &output_[0], const_cast<LPSTR>("RAW")};
    DWORD late = StartDocPrinterA(admin, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_EQ(0u, late);
    if (late) EndDocPrinter(admin);
    EXPECT_FALSE(driverDeleted);
    EXPECT_EQ(DWORD(ERROR_PRINTER_DRIVER_IN_USE), driverError);

    // The last job goes, and the printer with it.
    SetJobA(admin, id, 0, nullptr, JOB_CONTROL_DELETE);
    EXPECT_TRUE(EndDocPrinter(writer));
    writing_ = false;
    EXPECT_FALSE(OpensPrinter(kPrinter, PRINTER_READ, &error));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), error);
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, DriverEnvironment(), const_cast<LPSTR>(kDriver))) << "error " << GetLastError();
}

TEST_F(SpoolerRemoval, AHeldPrinterWithAJobIsNotDeleted) {
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(nullptr, h);
    if (RunningUnderWine()) {
        // Wine's SetPrinterA knows no level 0: a printer cannot be held.
        EXPECT_FALSE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
        return;
    }
    ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE)) << "error " << GetLastError();
    ASSERT_NE(0u, StartDocument(h)) << "error " << GetLastError();
    SetLastError(0);
    EXPECT_FALSE(DeletePrinter(h));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    auto buffer = Level2(h);
    ASSERT_NE(nullptr, Info(buffer));
    EXPECT_EQ(0u, Info(buffer)->Status & PRINTER_STATUS_PENDING_DELETION);
}

TEST_F(SpoolerRemoval, ADriverInUseIsNotDeleted) {
    SetLastError(0);
    BOOL deleted = DeletePrinterDriverA(nullptr, DriverEnvironment(), const_cast<LPSTR>(kDriver));
    if (RunningUnderWine()) {
        // Wine deletes a driver that a printer still uses.
        EXPECT_TRUE(deleted);
        return;
    }
    EXPECT_FALSE(deleted);
    EXPECT_EQ(DWORD(ERROR_PRINTER_DRIVER_IN_USE), GetLastError());

    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(DeletePrinter(h)) << "error " << GetLastError();
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, DriverEnvironment(), const_cast<LPSTR>(kDriver))) << "error " << GetLastError();
}

TEST_F(SpoolerRemoval, ADeletedPrinterNoLongerOpens) {
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(nullptr, h);
    ASSERT_TRUE(DeletePrinter(h)) << "error " << GetLastError();
    DWORD error = 0;
    bool opens = OpensPrinter(kPrinter, PRINTER_READ, &error);
    // Wine still opens the name while a handle to the deleted printer is open.
    EXPECT_EQ(RunningUnderWine(), opens);
    if (!opens) {
        EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), error);
    }
    // The handle is still to be closed; then the name opens nowhere.
    handles_.clear();
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_FALSE(OpensPrinter(kPrinter, PRINTER_READ, &error));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), error);
}

TEST_F(SpoolerRemoval, DeletePrinterConnectionRefusesWhatIsNoConnection) {
    const char* const names[] = {kPrinter, "\\\\VUINST-NO-SUCH-SERVER\\VUINST no printer"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SetLastError(0);
        BOOL deleted = DeletePrinterConnectionA(const_cast<LPSTR>(name));
        if (RunningUnderWine()) {
            // Wine's DeletePrinterConnectionA reports success for any name.
            EXPECT_TRUE(deleted);
        } else {
            EXPECT_FALSE(deleted);
            EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
        }
    }
    // The local printer of that name is still there.
    DWORD error = 0;
    EXPECT_TRUE(OpensPrinter(kPrinter, PRINTER_READ, &error)) << "error " << error;
}

// --- OEM INF files -------------------------------------------------------------

class OemInf : public Conformance {
protected:
    void TearDown() override {
        if (!installed_.empty()) SetupUninstallOEMInfA(installed_.c_str(), SUOI_FORCEDELETE, nullptr);
        Conformance::TearDown();
    }

    static std::string InfDirectory() {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        return std::string(windows) + "\\inf";
    }

    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Installs an INF file of a printer as an OEM INF file; its name in the INF directory.
    std::string Install() {
        std::string source = Scratch() + "\\vuinsttest.inf";
        const char text[] =
            "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n"
            "ClassGUID={4D36E979-E325-11CE-BFC1-08002BE10318}\r\nProvider=%Mfg%\r\n\r\n"
            "[Strings]\r\nMfg=\"VUINST Test\"\r\nPrinterName1=\"VUINST Test Removal Driver\"\r\n";
        HANDLE h = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, h);
        if (h == INVALID_HANDLE_VALUE) return "";
        DWORD written = 0;
        WriteFile(h, text, sizeof text - 1, &written, nullptr);
        CloseHandle(h);
#ifdef VUINST_HOST
        // The simulated machine has no installer of its own: the file is placed as the
        // system's installer places it, under the first free OEM name.
        for (int n = 0; n < 1000; ++n) {
            std::string name = "oem" + std::to_string(n) + ".inf";
            if (Exists(InfDirectory() + "\\" + name)) continue;
            EXPECT_TRUE(CopyFileA(source.c_str(), (InfDirectory() + "\\" + name).c_str(), TRUE));
            installed_ = name;
            break;
        }
#else
        char destination[MAX_PATH] = "";
        EXPECT_TRUE(
            SetupCopyOEMInfA(source.c_str(), nullptr, SPOST_PATH, 0, destination, sizeof destination, nullptr, nullptr))
            << "error " << GetLastError();
        std::string path = destination;
        installed_ = path.substr(path.find_last_of('\\') + 1);
        EXPECT_EQ(0, lstrcmpiA(path.substr(0, path.size() - installed_.size()).c_str(), (InfDirectory() + "\\").c_str()))
            << path;
#endif
        return installed_;
    }

    std::string installed_;
};

TEST_F(OemInf, SetupUninstallOEMInfRemovesAnInstalledOemInf) {
    std::string name = Install();
    ASSERT_FALSE(name.empty());
    if (RunningUnderWine()) {
        // Wine's SetupCopyOEMInfA keeps the file's own name instead of an OEMnnn.inf name.
        EXPECT_EQ(0, lstrcmpiA(name.c_str(), "vuinsttest.inf")) << name;
    } else {
        ASSERT_EQ(0, lstrcmpiA(name.substr(0, 3).c_str(), "oem")) << name;
    }
    ASSERT_TRUE(Exists(InfDirectory() + "\\" + name));

    SetLastError(0);
    EXPECT_TRUE(SetupUninstallOEMInfA(name.c_str(), SUOI_FORCEDELETE, nullptr)) << "error " << GetLastError();
    EXPECT_FALSE(Exists(InfDirectory() + "\\" + name));
    installed_.clear();

    SetLastError(0);
    EXPECT_FALSE(SetupUninstallOEMInfA(name.c_str(), SUOI_FORCEDELETE, nullptr));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

}  // namespace
