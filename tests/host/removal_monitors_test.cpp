// The monitor step: DeleteMonitorA for each environment, and the monitor's registry key
// deleted only when the spooler removed the monitor or does not know it.
#include <string>

#include "removal/monitors.h"
#include "removal_step_fixture.h"

namespace {

const char kMonitor[] = "VELMORA Port Monitor";

class MonitorStep : public RemovalStepTest {
protected:
    // The step as the removal page runs it: the three environments in order.
    void RunStep() {
        for (const char* env : {static_cast<const char*>(nullptr), "Windows NT x86", "Windows 4.0"})
            RemoveMonitors(*context_, nullptr, env);
    }
    std::string Key(const std::string& name = kMonitor) { return vsim::MonitorKeyPath(name); }
};

// On every platform DeleteMonitorA is called for the monitor, and the key of a monitor
// the spooler does not know goes too; Win32s, whose registry has no monitor keys, is
// only asked to delete the monitor.
TEST_F(MonitorStep, MonitorAndStaleKeyGoOnEveryPlatform) {
    const char kStale[] = "VELMORA Old Monitor";
    for (const char* version : {"Win32s", "95", "98", "Me", "NT3", "NT4", "2000", "XP", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        vsim::AddMonitor(M(), kMonitor, "vmon.dll", {"VPORT1:"});
        M().registry.SetString(Key(kStale), "Driver", "vold.dll");
        Plan().Monitors.PushBack(kMonitor);
        Plan().Monitors.PushBack(kStale);
        RunStep();
        EXPECT_EQ(0u, M().spooler.monitors.count(kMonitor));
        EXPECT_EQ(std::string(version) == "Win32s", KeyExists(Key(kStale)));
    }
}

// A key the spooler no longer knows (3000) goes; after any other refusal, the in-use
// refusal first (a printer of another family on the monitor's port), monitor and key stay.
TEST_F(MonitorStep, KeyGoesOnlyWhenTheSpoolerRemovedOrDoesNotKnowTheMonitor) {
    struct Case {
        const char* name;
        void (*arrange)(vsim::Machine&);
        bool monitorStays;
        bool keyStays;
    } const cases[] = {
        {"unknown to the spooler (3000)",
         [](vsim::Machine& m) {
             vsim::RemoveMonitor(m, kMonitor);
             m.registry.SetString(vsim::MonitorKeyPath(kMonitor), "Driver", "vmon.dll");
         },
         false, false},
        {"port in use by a foreign printer (3008)",
         [](vsim::Machine& m) { fixtures::AddTestPrinter(m, "Other Laser", "Other Driver", "foreign").port = "VPORT1:"; },
         true, true},
        {"spooler not answering (1722)", [](vsim::Machine& m) { m.spooler.SetAnswering(false); }, true, true},
        {"no administrator (5)", [](vsim::Machine& m) { m.system.token = vsim::TokenPreset("user"); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion("10");
        vsim::AddMonitor(M(), kMonitor, "vmon.dll", {"VPORT1:"});
        c.arrange(M());
        Plan().Monitors.PushBack(kMonitor);
        RunStep();
        EXPECT_EQ(c.monitorStays, M().spooler.monitors.count(kMonitor) == 1);
        EXPECT_EQ(c.keyStays, KeyExists(Key()));
    }
}

// The port stays usable for the foreign printer: its port's monitor is still the
// spooler's, and a second run after the printer went removes both.
TEST_F(MonitorStep, MonitorInUseGoesOnceItsPortIsFree) {
    fixtures::AddTestPrinter(M(), "Other Laser", "Other Driver", "foreign").port = "VPORT1:";
    vsim::AddMonitor(M(), kMonitor, "vmon.dll", {"VPORT1:"});
    Plan().Monitors.PushBack(kMonitor);
    RunStep();
    ASSERT_EQ(1u, M().spooler.monitors.count(kMonitor));
    ASSERT_TRUE(KeyExists(Key()));
    vsim::RemovePrinter(M(), "Other Laser");
    RunStep();
    EXPECT_EQ(0u, M().spooler.monitors.count(kMonitor));
    EXPECT_FALSE(KeyExists(Key()));
}

// A monitor the spooler keeps keeps its library too: the file step gets its name to
// keep; a monitor that went adds nothing.
TEST_F(MonitorStep, TheLibraryOfAMonitorInUseIsKeptForTheFileStep) {
    for (bool inUse : {true, false}) {
        SCOPED_TRACE(inUse);
        UseVersion("10");
        if (inUse) fixtures::AddTestPrinter(M(), "Other Laser", "Other Driver", "foreign").port = "VPORT1:";
        vsim::AddMonitor(M(), kMonitor, "vmon.dll", {"VPORT1:"});
        Plan().Monitors.PushBack(kMonitor);
        context_->UsedDriverFiles().PushBack("C:\\windows\\system32\\spool\\drivers\\x64\\3\\other.dll");
        RunStep();
        EXPECT_EQ(inUse, context_->UsedDriverFiles().Contains("vmon.dll"));
        EXPECT_EQ(inUse ? 2u : 1u, context_->UsedDriverFiles().Count()) << "once for the three environments";
    }
}

// Items that would name the Monitors key itself, another monitor's key, or a cut name
// delete no key; on Windows 98, where a key goes with its subkeys, the empty item would
// take every monitor with it.
TEST_F(MonitorStep, ItemsThatDoNotNameOneMonitorKeyDeleteNothing) {
    const std::string longName(220, 'V');
    // What the key path of the long name would be cut to in the 255-byte work text.
    const std::string cutName = longName.substr(0, 254 - std::string("System\\CurrentControlSet\\control\\Print\\Monitors\\").size());
    for (const char* version : {"98", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        M().registry.SetString(Key("Local Port") + "\\Sub", "Driver", "x.dll");
        M().registry.SetString(Key(longName), "Driver", "v.dll");
        M().registry.SetString(Key(cutName), "Driver", "v.dll");
        Plan().Monitors.PushBack("");
        Plan().Monitors.PushBack("Local Port\\Sub");
        Plan().Monitors.PushBack(longName);
        RunStep();
        EXPECT_TRUE(KeyExists(Key("Local Port") + "\\Sub"));
        EXPECT_TRUE(KeyExists(Key("Local Port")));
        EXPECT_TRUE(KeyExists(Key(longName)));
        EXPECT_TRUE(KeyExists(Key(cutName)));
        EXPECT_EQ(1u, M().spooler.monitors.count("Local Port"));
    }
}

}  // namespace

namespace {

// The port monitors Windows ships stay whatever the script says, and the family's goes.
TEST_F(MonitorStep, WindowsOwnMonitorsStay) {
    for (const char* version : {"98", "NT4", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        vsim::AddMonitor(M(), kMonitor, "vmon.dll", {"VPORT1:"});
        vsim::AddMonitor(M(), "Local Port", "localspl.dll", {});
        vsim::AddMonitor(M(), "Standard TCP/IP Port", "tcpmon.dll", {});
        for (const char* m : {"Local Port", "Standard TCP/IP Port", kMonitor}) Plan().Monitors.PushBack(m);
        RunStep();
        EXPECT_EQ(1u, M().spooler.monitors.count("Local Port"));
        EXPECT_EQ(1u, M().spooler.monitors.count("Standard TCP/IP Port"));
        EXPECT_EQ(0u, M().spooler.monitors.count(kMonitor));
        const OutcomeEntry* local = context_->Outcome().Find(ItemKind::Monitor, "Local Port");
        ASSERT_NE(nullptr, local);
        EXPECT_EQ(KeptReason::PartOfWindows, local->reason);
        EXPECT_EQ(ItemFate::Removed, context_->Outcome().Find(ItemKind::Monitor, kMonitor)->fate);
    }
}

}  // namespace
