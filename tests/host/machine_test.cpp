// The simulated machine's description: saving, loading and comparing machines.
#include <gtest/gtest.h>

#include "platform/sim/machine.h"
#include "platform/win.h"

TEST(MachineFile, DiffNamesEveryChangeByPath) {
    nlohmann::json a = {{"services", {{"Spooler", {{"state", "running"}}}}}, {"files", {{"C:\\a.txt", "x"}}}};
    nlohmann::json b = {{"services", {{"Spooler", {{"state", "stopped"}}}}}, {"files", {{"C:\\b.txt", "y"}}}};
    auto lines = vsim::DiffJson(a, b);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "- files.C:\\a.txt");
    EXPECT_EQ(lines[1], "+ files.C:\\b.txt");
    EXPECT_EQ(lines[2], "~ services.Spooler.state: \"running\" -> \"stopped\"");
}

TEST(MachineFile, FreshMachineSurvivesSaveAndLoad) {
    auto m = vsim::Machine::Fresh();
    std::string path = ::testing::TempDir() + "machine.json";
    m->Save(path);
    auto loaded = vsim::Machine::Load(path);
    EXPECT_TRUE(vsim::Diff(*m, *loaded).empty());
}

TEST(MachineFile, PresetAndSpoolerObjectsBringTheirLayoutAndRegistryKeys) {
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(R"({
        "system": {"preset": "98"},
        "spooler": {"printers": {"Office": {"driver": "VLaser 5"}}}
    })"));
    EXPECT_EQ(m->system.version.dwPlatformId, 1u);
    // The 9x layout, not Windows 10's.
    EXPECT_TRUE(m->files.IsDir(m->system.systemDir));
    EXPECT_TRUE(m->registry.Exists("HKLM\\System\\CurrentControlSet\\control\\Print\\Printers\\Office"));
}

TEST(MachineFile, DiffLeavesOutTheClock) {
    auto a = vsim::Machine::Fresh();
    auto b = vsim::Machine::Fresh();
    b->system.tickCount += 5000;
    EXPECT_TRUE(vsim::Diff(*a, *b).empty());
    b->services.SetState("Spooler", SERVICE_STOPPED);
    EXPECT_EQ(vsim::Diff(*a, *b).size(), 1u);
}
