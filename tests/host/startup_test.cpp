// The entry point's two modes on the simulated machine.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "platform/sim/machine.h"
#include "platform/sim/ui_state.h"

namespace {

// Runs the program's entry point against a simulated machine and reads the outcome back from that
// machine's registry, services and windows and from the recorded message boxes. The fixture plants
// two values under RunOnce before each test, so a test can see the program's own entry go while
// its neighbour stays. The bare restart word leads into the restart mode; other arguments lead to
// the search for a running instance or to the building of the main window. A test that needs a
// different machine calls Use again, and m() then yields the new one.
const char kRunOnce[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { Use(vsim::Machine::Fresh()); }
    // The machine has to be installed before the values are written, because m() reaches whatever
    // is current. A machine swapped in during a test starts with both entries again, so each round
    // of a loop sees the removal happen anew.
    static void Use(std::unique_ptr<vsim::Machine> machine) {
        vsim::Install(std::move(machine));
        m().registry.SetString(kRunOnce, "Quillon LarkSE", "C:\\Program Files\\Lark\\setup.exe /finish");
        m().registry.SetString(kRunOnce, "Other", "keep.exe");
    }
    static vsim::Machine& m() { return vsim::Current(); }
};

}  // namespace

TEST_F(StartupTest, RestartModeRestartsTheSpoolerAndDropsTheRunOnceEntry) {
    // The later check is relative: whatever number the machine began with, it has to be larger
    // once the spooler has come up again.
    uint64_t generation = m().spooler.generation;
    EXPECT_EQ(RunProgram(nullptr, "restartSPOOLER"), 0);
    EXPECT_FALSE(m().registry.HasValue(kRunOnce, "Quillon LarkSE"));
    EXPECT_TRUE(m().registry.HasValue(kRunOnce, "Other"));
    // The start was asked for after the stop had finished; the spooler is on its way up.
    const vsim::Service& spooler = *m().services.Find("Spooler");
    EXPECT_EQ(vsim::kServiceStartPending, m().services.StateOf(spooler));
    // Adding the service's own start time to the tick count is enough to complete the pending
    // start, since the service state follows the virtual clock.
    m().system.tickCount += spooler.startTimeMs;
    EXPECT_TRUE(m().services.IsRunning("Spooler"));
    EXPECT_GT(m().spooler.generation, generation);
    EXPECT_EQ(g_ModelVariant, 0);
    EXPECT_TRUE(vsim::Ui().messageBoxes.empty());
}

// The restart mode waits on the virtual clock until the spooler has stopped (at most
// 30 s) and shows its error when the start failed or the stop did not end in time.
TEST_F(StartupTest, RestartModeWaitsForTheStopWithATimeLimit) {
    struct Case {
        uint32_t stopTimeMs;
        bool error;
        uint32_t finalState;
    } const cases[] = {
        {1500, false, vsim::kServiceStartPending},
        {25000, false, vsim::kServiceStartPending},
        {40000, true, vsim::kServiceStopPending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopTimeMs);
        Use(vsim::Machine::FromJson({{"services", {{"Spooler", {{"stopTimeMs", c.stopTimeMs}}}}}}));
        uint64_t before = m().system.tickCount;
        EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0);
        uint64_t took = m().system.tickCount - before;
        // For 25000 the run has to take at least 25000 ms and less than 26000. For 40000 it gives
        // up early, so the lower bound becomes 30000 while the upper one stays at 41000.
        EXPECT_GE(took, c.error ? 30000u : c.stopTimeMs);
        EXPECT_LT(took, c.stopTimeMs + 1000u);
        EXPECT_EQ(c.finalState, m().services.StateOf(*m().services.Find("Spooler")));
        // Asserted because the text of the first box is read next, which needs the list to hold
        // one.
        ASSERT_EQ(vsim::Ui().messageBoxes.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(vsim::Ui().messageBoxes[0].text, "Error starting Spooler Service.");
        }
        // The entry goes in the timed-out round too, so its command is not left for the next
        // logon.
        EXPECT_FALSE(m().registry.HasValue(kRunOnce, "Quillon LarkSE"));
    }
}

// A start that a busy service manager refuses for the time being is asked for again.
TEST_F(StartupTest, RestartModeAsksAgainWhileTheManagerRefusesTheStart) {
    struct Case {
        uint32_t refusals, error;
        bool shownError;
        uint32_t finalState;
    } const cases[] = {
        {3, 1055, false, vsim::kServiceStartPending},
        {1, 1053, false, vsim::kServiceStartPending},
        // Still refused when the 30 s are up.
        {100000, 1055, true, vsim::kServiceStopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.refusals) + " x " + std::to_string(c.error));
        Use(vsim::Machine::FromJson(
            {{"services", {{"Spooler", {{"refusedStarts", c.refusals}, {"refusalError", c.error}}}}}}));
        m().registry.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", 5000);
        EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0);
        EXPECT_EQ(c.finalState, m().services.StateOf(*m().services.Find("Spooler")));
        ASSERT_EQ(vsim::Ui().messageBoxes.size(), c.shownError ? 1u : 0u);
        if (c.shownError) {
            EXPECT_EQ(vsim::Ui().messageBoxes[0].text, "Error starting Spooler Service.");
        }
    }
}

TEST_F(StartupTest, RestartModeOnOldSystemsOnlyDropsTheEntry) {
    for (const char* version : {"NT4", "98"}) {
        Use(vsim::Machine::Fresh(version));
        // Read after Use, because the count belongs to the machine just installed.
        uint64_t generation = m().spooler.generation;
        EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0) << version;
        EXPECT_FALSE(m().registry.HasValue(kRunOnce, "Quillon LarkSE")) << version;
        EXPECT_EQ(m().spooler.generation, generation) << version;
    }
}

TEST_F(StartupTest, RestartModeWithAStoppedSpoolerChangesNothingElse) {
    m().services.SetState("Spooler", SERVICE_STOPPED);
    // Taken after the spooler was set to stopped, so that this change is not among the
    // differences.
    auto before = m().ToJson();
    EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0);
    // Only the RunOnce key changed (its value, and with it the stored value order).
    auto changes = vsim::DiffJson(before, m().ToJson());
    // Without any difference the loop below would pass without having checked anything.
    ASSERT_FALSE(changes.empty());
    for (const auto& change : changes) EXPECT_NE(change.find("CurrentVersion.RunOnce."), std::string::npos) << change;
    EXPECT_FALSE(m().services.IsRunning("Spooler"));
}

TEST_F(StartupTest, RestartModeWithoutTheKeyIsQuiet) {
    // Both values go with the key, so the run has nothing to delete and must not create the key
    // again.
    m().registry.DeleteTree(kRunOnce);
    EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0);
    EXPECT_FALSE(m().registry.Exists(kRunOnce));
}

TEST_F(StartupTest, ArgumentsBesideRestartSpoolerMeanTheNormalMode) {
    // A window of the main class stands for an instance already running, which lets the normal
    // mode end without building its own window.
    uintptr_t first = m().windows.AddOtherWindow(kMainWindowClass, "");
    EXPECT_EQ(RunProgram(nullptr, "RestartSpooler /RL"), 0);
    // The variant is set from /RL even though the run ends at the existing window.
    EXPECT_EQ(g_ModelVariant, 1);
    // The normal mode found the running instance instead of restarting the spooler.
    EXPECT_TRUE(m().registry.HasValue(kRunOnce, "Quillon LarkSE"));
    EXPECT_EQ(m().windows.Find(first)->showCommand, "SW_SHOWDEFAULT");
}

TEST_F(StartupTest, SecondStartBringsTheFirstForwardAndExitsWithZero) {
    // With a single window, being at the top would prove nothing; the second one makes the order
    // count.
    m().windows.AddOtherWindow("Notepad", "");
    uintptr_t first = m().windows.AddOtherWindow(kMainWindowClass, "打印机卸载");
    EXPECT_EQ(RunProgram(nullptr, "/A4"), 0);
    EXPECT_EQ(g_ModelVariant, 3);
    EXPECT_EQ(m().windows.top.front(), first);
    EXPECT_EQ(HWND(first), GetForegroundWindow());
    // Nothing was built: the class of the main window was not registered.
    WNDCLASSA cls;
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), kMainWindowClass, &cls));
}

TEST_F(StartupTest, NormalModeRegistersTheMainWindowClassFromTheDialogClass) {
    RunProgram(nullptr, "");
    WNDCLASSA dialog, main;
    ASSERT_TRUE(GetClassInfoA(nullptr, "#32770", &dialog));
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kMainWindowClass, &main));
    // The two fields belong together: the dialog procedure keeps its data in the extra window
    // bytes, so a class that took the procedure with fewer bytes would break it.
    EXPECT_EQ(main.lpfnWndProc, dialog.lpfnWndProc);
    EXPECT_EQ(main.cbWndExtra, dialog.cbWndExtra);
}

TEST_F(StartupTest, AFailedStartIsTheOneErrorShown) {
    // A disabled service can still be stopped but not started, so the failure comes in the second
    // half of the restart.
    m().services.Find("Spooler")->startType = vsim::kStartDisabled;
    EXPECT_EQ(RunProgram(nullptr, "RestartSpooler"), 0);
    ASSERT_EQ(vsim::Ui().messageBoxes.size(), 1u);
    const auto& box = vsim::Ui().messageBoxes[0];
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.text, "Error starting Spooler Service.");
    EXPECT_EQ(box.caption, "Fatal Error");
    EXPECT_EQ(box.flags, unsigned(MB_ICONERROR));
    EXPECT_FALSE(m().registry.HasValue(kRunOnce, "Quillon LarkSE"));
}
