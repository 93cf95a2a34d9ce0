// A whole run of the program on a simulated Windows 10 machine with the whole family
// installed (driver, port monitor, print processor, service, registry keys, files,
// shortcuts), the wizard kept to read its outcome record, and the machine from before
// the run to compare with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_dlg.h"
#include "app/startup.h"
#include "core/flavour.h"
#include "core/globals.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "resources/resource.h"
#include "support/fixtures.h"
#include "support/sim_fixtures.h"

namespace family_run {

inline HWND H(uintptr_t h) { return reinterpret_cast<HWND>(h); }

const char kLark[] = "VELMORA Quillon LarkSE";
const char kSparrow[] = "VELMORA Sparrow";
const char kMonitor[] = "VELMORA Port Monitor";
const char kPort[] = "VLM1:";
const char kProcessor[] = "VelProc";
const char kService[] = "VelStatus";
const char kConnection[] = "\\\\PRINTSRV\\Lark Shared";

class FamilyRun : public ::testing::Test {
protected:
    void TearDown() override { wizard_.reset(); }

    vsim::Machine& M() { return vsim::Current(); }
    std::string SystemDir() {
        char dir[MAX_PATH] = {};
        EXPECT_GT(GetSystemDirectoryA(dir, sizeof dir), 0u);
        return dir;
    }
    const std::string& DriverFiles() const { return driverFiles_; }
    std::string DriverFilesOfTheSpooler() {
        char dir[MAX_PATH] = {};
        DWORD needed = 0;
        EXPECT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &needed));
        return std::string(dir) + "\\3";
    }

    // A fresh Windows 10 with the family's shared parts and the LarkSE driver; the
    // script ("family.unv") is put beside the program by Run.
    void Install(bool scriptNopick) {
        wizard_.reset();
        onSelection_ = nullptr;
        listed_.clear();
        ResetGlobals();
        vsim::Machine& m = fixtures::UseMachine("10");
        vsim::Ui().user.readingTime = 0;
        env_ = vsim::NativeEnvironment(m);
        // Read while the spooler runs: a removal ends with the spooler still starting.
        driverFiles_ = DriverFilesOfTheSpooler();
        vsim::AddDriver(m, env_, kLark, DriverFiles() + "\\lark.dll", DriverFiles() + "\\lark.dll",
                        DriverFiles() + "\\lark_ui.dll", 3);
        m.files.PutFile(DriverFiles() + "\\lark.dll", "MZ");
        m.files.PutFile(DriverFiles() + "\\lark_ui.dll", "MZ");
        vsim::AddMonitor(m, kMonitor, "velmon.dll", {kPort});
        m.files.PutFile(SystemDir() + "\\velmon.dll", "MZ");
        vsim::AddPrintProcessor(m, env_, kProcessor, "velproc.dll");
        vsim::Service& s = m.services.Add(kService, vsim::kServiceRunning, vsim::kStartAuto);
        s.binaryPath = SystemDir() + "\\velstat.exe";
        m.files.PutFile(SystemDir() + "\\velstat.exe", "MZ");
        m.registry.SetString("HKLM\\SOFTWARE\\VELMORA\\LarkSE\\Options", "Duplex", "1");
        m.registry.SetString("HKCU\\Software\\VELMORA\\LarkSE", "Settings", "A4");
        m.files.PutFile(m.system.shellFolders[CSIDL_PROGRAMS] + "\\VELMORA Printer\\Uninstall.lnk", "x");
        script_ = ScriptFixture("family.unv");
        if (scriptNopick) script_ += "\n[CommandlineParam]\nNOPICK=1\n";
    }
    // A family printer on the family's port and processor, of a model (15: the one the
    // program lists without a model switch).
    void Family(const std::string& name, const std::string& driver = kLark, DWORD model = 15) {
        fixtures::EnsureDriver(M(), driver);
        vsim::AddPrinter(M(), name, driver, kPort, kProcessor);
        vsim::SetPrinterDataString(M(), name, flavour::kFamilyMarker, "1");
        vsim::SetPrinterDataDword(M(), name, "ModelName", model);
    }
    // A connection to a shared printer of the family on the LarkSE driver.
    void FamilyConnection() {
        vsim::AddConnection(M(), "PRINTSRV", "Lark Shared", kLark);
        vsim::SetPrinterDataString(M(), kConnection, flavour::kFamilyMarker, "1");
    }
    bool HasPrinter(const std::string& name) { return M().spooler.FindPrinter(name) != nullptr; }
    bool FamilyWideParts() {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env_);
        return M().spooler.monitors.count(kMonitor) && e && e->printProcessors.count(kProcessor) &&
               M().services.Exists(kService) && M().files.Exists(SystemDir() + "\\velmon.dll");
    }
    bool NoFamilyWidePart() {
        vsim::PrintEnvironment* e = M().spooler.FindEnvironment(env_);
        return !M().spooler.monitors.count(kMonitor) && !(e && e->printProcessors.count(kProcessor)) &&
               !M().services.Exists(kService) && !M().files.Exists(SystemDir() + "\\velmon.dll") &&
               !M().registry.Exists("HKLM\\SOFTWARE\\VELMORA");
    }

    // The machine as a description, without the clock and the windows.
    static nlohmann::json Snapshot() {
        nlohmann::json j = vsim::Current().ToJson();
        j["system"].erase("tickCount");
        j.erase("windows");
        return j;
    }

    // The program from its main window on, as the entry point runs it, with its
    // application object kept for a look at what the removal recorded.
    int Run(const std::string& arguments = "") {
        std::string dir = M().system.ProgramDir();
        M().files.PutFile(dir + flavour::kScriptName, script_);
        M().system.commandLine = "\"" + dir + "VUINST0N.exe\"" + (arguments.empty() ? "" : " " + arguments);
        g_ModelVariant = ModelVariantFromArguments(arguments.c_str());
        InitCommonControls();
        WNDCLASSA dialogClass{};
        EXPECT_TRUE(GetClassInfoA(nullptr, "#32770", &dialogClass));
        dialogClass.lpszClassName = kMainWindowClass;
        RegisterClassA(&dialogClass);
        Watch();
        wizard_ = std::make_unique<CMainDlg>();
        before_ = Snapshot();
        return int(wizard_->DoModal(GetModuleHandleA(nullptr)));
    }

    // A step of the user that watches the whole run and plays the user on the selection
    // page. A step that acted says so, and the watch goes on in a new step.
    void Watch() {
        vsim::Ui().Then([this] {
            loadingSeen_ |= vsim::FindDialog("#115") != 0;
            if (!SelectionShown()) return false;
            selectionSeen_ = true;
            listed_ = Listed();
            if (!onSelection_) return false;
            std::exchange(onSelection_, nullptr)();
            Watch();
            return true;
        });
    }
    static uintptr_t Main() { return vsim::FindDialog("IDD_MAIN_NOBMP"); }
    static uintptr_t SelectList() { return vsim::FindControl(vsim::FindDialog("IDD_SELECT"), IDC_LIST); }
    static bool SelectionShown() {
        uintptr_t page = vsim::FindDialog("IDD_SELECT");
        return Main() && IsWindowVisible(H(Main())) && page && IsWindowVisible(H(page));
    }
    static int ItemOf(const std::string& name) {
        const auto& list = vsim::Ui().listViews[SelectList()];
        for (size_t i = 0; i < list.items.size(); ++i)
            if (list.items[i].text == name) return int(i);
        return -1;
    }
    static std::vector<std::string> Listed() {
        std::vector<std::string> names;
        for (const auto& item : vsim::Ui().listViews[SelectList()].items) names.push_back(item.text);
        return names;
    }
    // Selects the named rows on the shown selection page and presses Uninstall.
    void ChooseOnThePage(std::vector<std::string> names) {
        onSelection_ = [names] {
            bool first = true;
            for (const std::string& n : names) {
                EXPECT_TRUE(vsim::ClickListItem(SelectList(), ItemOf(n), !first)) << n;
                first = false;
            }
            EXPECT_TRUE(vsim::PressButton(Main(), IDC_UNINSTALL));
        };
    }
    static std::vector<unsigned> Messages() {
        std::vector<unsigned> ids;
        for (const auto& box : vsim::Ui().messageBoxes) ids.push_back(box.textId);
        return ids;
    }
    // The printers the removal recorded as gone, in the order recorded.
    std::vector<std::string> PrintersRemoved() const {
        std::vector<std::string> names;
        for (const OutcomeEntry& e : wizard_->RemovePage().Outcome().Entries())
            if (e.kind == ItemKind::Printer && e.fate == ItemFate::Removed) names.push_back(e.name);
        return names;
    }
    const OutcomeEntry* Entry(ItemKind kind, const std::string& name) const {
        return wizard_->RemovePage().Outcome().Find(kind, name);
    }

    std::string env_;
    std::string driverFiles_;
    std::string script_;
    std::unique_ptr<CMainDlg> wizard_;
    bool loadingSeen_ = false;
    bool selectionSeen_ = false;
    std::vector<std::string> listed_;
    // The machine right before the program started.
    nlohmann::json before_;
    // What the user does when the selection page shows, once.
    std::function<void()> onSelection_;
};

}  // namespace family_run
