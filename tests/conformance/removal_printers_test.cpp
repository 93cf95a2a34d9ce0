// The printer step of the removal on the system's own spooler: a family printer with a
// queued job is deleted with its traces, and the default printer it was moves to the
// printer that stays, whose name the profile entry and the message then give. Where
// Wine answers otherwise than the Windows documentation, the test says so.
#include <string>
#include <vector>

#include "support/conformance.h"

#include "removal/context.h"
#include "removal/printers.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/stringloader.h"

#ifdef VUINST_HOST
#include "platform/sim/machine.h"
#endif

namespace {

const char kDriver[] = "VUINST Test Printer Step Driver";
const char kGoing[] = "VUINST Test Printer Step Going";
const char kStaying[] = "VUINST Test Printer Step Staying";
const char kUserDevices[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const char kMakerKey[] = "SOFTWARE\\VELMORA";
const UINT_PTR kCloseTimer = 7;

// The page window closes the step's message box from its timer and notes its text.
std::string g_caption;
std::string g_boxText;
int g_boxes = 0;

LRESULT CALLBACK PageWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kCloseTimer) {
        HWND box = FindWindowA("#32770", g_caption.c_str());
        if (box && IsWindowVisible(box)) {
            char text[512] = "";
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            g_boxText = text;
            ++g_boxes;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

#ifdef _WIN32
// Closes a box the timer missed, so that the test fails instead of hanging.
DWORD WINAPI Watchdog(LPVOID stop) {
    if (WaitForSingleObject(static_cast<HANDLE>(stop), 20000) == WAIT_TIMEOUT)
        if (HWND box = FindWindowA("#32770", g_caption.c_str())) PostMessageA(box, WM_COMMAND, IDOK, 0);
    return 0;
}
#endif

class RemovalPrinters : public Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        g_boxText.clear();
        g_boxes = 0;
        char previous[512] = "";
        GetProfileStringA("windows", "device", "", previous, sizeof previous);
        previousDefault_ = previous;
        ASSERT_NO_FATAL_FAILURE(InstallDriver());
        ASSERT_TRUE(InstallFilePrinter(kGoing, kDriver));
        ASSERT_TRUE(InstallFilePrinter(kStaying, kDriver));

#ifdef _WIN32
        // The texts are in the test program's own resources.
        text_.SetModule(GetModuleHandleA(nullptr));
#endif
        g_caption = text_.Get(IDS_CAPTION);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PageWindow;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VuinstPrinterStepPage";
        ASSERT_NE(0, RegisterClassA(&wc)) << "error " << GetLastError();
        registered_ = true;
        page_ = CreateWindowExA(0, wc.lpszClassName, "VUINST printer step", WS_OVERLAPPED, 0, 0, 200, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, page_) << "error " << GetLastError();
    }

    void TearDown() override {
        if (page_) {
            KillTimer(page_, kCloseTimer);
            DestroyWindow(page_);
        }
        if (registered_) UnregisterClassA("VuinstPrinterStepPage", GetModuleHandleA(nullptr));
        for (const char* name : {kGoing, kStaying}) {
            PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE h = nullptr;
            if (OpenPrinterA(const_cast<LPSTR>(name), &h, &all)) {
                SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PURGE);
                DeletePrinter(h);
                ClosePrinter(h);
            }
        }
        DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>(kDriver));
        WriteProfileStringA("windows", "device", previousDefault_.empty() ? nullptr : previousDefault_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kMakerKey) + "\\" + kGoing).c_str());
        Conformance::TearDown();
    }

    void InstallDriver() {
        ASSERT_TRUE(InstallScratchDriver(kDriver, "vstepdrv.dll"));
    }

    // A finished document waiting in the printer's queue; its output goes to the
    // scratch directory should the spooler print it.
    void QueueJob(const char* printer) {
        PRINTER_DEFAULTSA use = {nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(printer), &h, &use)) << "error " << GetLastError();
        std::string output = Scratch() + "\\job.prn";
        DOC_INFO_1A doc = {const_cast<LPSTR>("VUINST step document"), &output[0], const_cast<LPSTR>("RAW")};
        DWORD id = StartDocPrinterA(h, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(0u, id) << "error " << GetLastError();
        if (id) {
            DWORD written = 0;
            WritePrinter(h, const_cast<char*>("page"), 4, &written);
            EXPECT_TRUE(EndDocPrinter(h)) << "error " << GetLastError();
        }
        ClosePrinter(h);
    }

    // Jobs of the printer's queue, as the step lists them (level 1, at most 100).
    static size_t QueuedJobs(const char* printer) {
        HANDLE h = nullptr;
        if (!OpenPrinterA(const_cast<LPSTR>(printer), &h, nullptr)) return 0;
        DWORD needed = 0, returned = 0;
        EnumJobsA(h, 0, 100, 1, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed ? needed : 1);
        if (!needed || !EnumJobsA(h, 0, 100, 1, buffer.data(), needed, &needed, &returned)) returned = 0;
        ClosePrinter(h);
        return returned;
    }

    static InstalledPrinter Record(const char* name, bool chosen, bool isDefault) {
        InstalledPrinter r;
        CopyText(r.szPrinterName, name);
        CopyText(r.szDriverName, kDriver);
        r.bFamilyDriver = TRUE;
        r.bKeep = chosen ? FALSE : TRUE;
        r.bDefault = isDefault ? TRUE : FALSE;
        return r;
    }


    // The step with its message box closed by the page's timer.
    void RunStep(CUninstallDatabase& db) {
        COSVersion os;
        db.osVersion = os;
        ASSERT_TRUE(db.BuildPlan());
        CTextList systemDirs, driverDirs;
        RemovalContext ctx(page_, db, os, text_, systemDirs, driverDirs);
        ASSERT_NE(0u, SetTimer(page_, kCloseTimer, 100, nullptr)) << "error " << GetLastError();
#ifdef _WIN32
        HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, stop);
        HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, stop, 0, nullptr);
        ASSERT_NE(nullptr, watchdog);
#endif
        RemoveSelectedPrinters(ctx);
#ifdef _WIN32
        SetEvent(stop);
        WaitForSingleObject(watchdog, INFINITE);
        CloseHandle(watchdog);
        CloseHandle(stop);
#endif
        KillTimer(page_, kCloseTimer);
#ifdef VUINST_HOST
        // The simulated user answers the box; its record holds the text.
        g_boxes = 0;
        for (const auto& box : vsim::Ui().messageBoxes) {
            g_boxText = box.text;
            ++g_boxes;
        }
#endif
    }

    CStringLoader text_;
    HWND page_ = nullptr;
    bool registered_ = false;
    std::string previousDefault_;
};

TEST_F(RemovalPrinters, AFamilyPrinterWithAQueuedJobGoesAndTheDefaultMovesToTheStayingPrinter) {
    ASSERT_TRUE(SetDefaultPrinterA(kGoing)) << "error " << GetLastError();
    ASSERT_NO_FATAL_FAILURE(QueueJob(kGoing));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, (std::string(kMakerKey) + "\\" + kGoing).c_str(), &key));
    RegCloseKey(key);

    size_t jobs = QueuedJobs(kGoing);
    if (RunningUnderWine()) {
        // Wine's EnumJobsA lists no jobs: the step has none to delete one by one.
        EXPECT_EQ(0u, jobs);
    } else if (RunningOnHost()) {
        EXPECT_EQ(1u, jobs);
    }

    CUninstallDatabase db;
    db.printers.push_back(Record(kGoing, true, true));
    db.printers.push_back(Record(kStaying, false, false));
    ASSERT_NO_FATAL_FAILURE(RunStep(db));

    // The printer is gone, and counts so.
    DWORD error = 0;
    EXPECT_FALSE(OpensPrinter(kGoing, PRINTER_ACCESS_USE, &error));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), error);
    EXPECT_TRUE(db.printers[0].bRemoved);
    EXPECT_FALSE(db.printers[0].bKeep);
    EXPECT_EQ(1, db.nKeptPrinters);
    EXPECT_TRUE(OpensPrinter(kStaying, PRINTER_ACCESS_USE, &error)) << "error " << error;

    // Its traces are gone: the user's device value, its key under the maker's key.
    char value[256] = "";
    HKEY devices = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserDevices, 0, KEY_READ, &devices) == ERROR_SUCCESS) {
        DWORD type = 0, bytes = sizeof value;
        EXPECT_NE(ERROR_SUCCESS,
                  RegQueryValueExA(devices, kGoing, nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes));
        RegCloseKey(devices);
    }
    HKEY own = nullptr;
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kMakerKey) + "\\" + kGoing).c_str(), 0, KEY_READ, &own));
    if (own) RegCloseKey(own);

    // The staying printer is the default: the profile entry names it, the spooler
    // reports it, its record says so, and the message gives its name.
    char device[512] = "";
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_EQ(std::string(kStaying) + ",winspool,FILE:", device);
    char name[512] = "";
    DWORD length = sizeof name;
    EXPECT_TRUE(GetDefaultPrinterA(name, &length)) << "error " << GetLastError();
    EXPECT_STREQ(kStaying, name);
    EXPECT_TRUE(db.printers[1].bDefault);
    EXPECT_FALSE(db.printers[0].bDefault);
    EXPECT_EQ(1, g_boxes);
    std::string expected = text_.Get(IDS_DEFAULT_GONE_NEW);
    expected.replace(expected.find("%s"), 2, kStaying);
    EXPECT_EQ(expected, g_boxText);
}

}  // namespace
