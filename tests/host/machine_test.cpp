// The simulated machine's description: saving, loading and comparing machines.
#include <gtest/gtest.h>

#include "platform/sim/machine.h"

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
