// The aliasing tool's program: found through the OEM paths key (text values only, never
// cut, a damaged value passed over), started with " /d", and watched through its
// process handle rather than its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/handles.h"
#include "platform/sim/machine.h"
#include "platform/win.h"
#include "removal/guise.h"
#include "support/sim_fixtures.h"

namespace {

const char kDir[] = "C:\\Program Files\\VELMORA";
const char kFound[] = "C:\\Program Files\\VELMORA\\GUISE32.EXE";

struct Value {
    std::string name;
    DWORD type;
    // The bytes stored, terminator included when the value has one.
    std::string data;
};

Value Text(const std::string& name, const std::string& dir) { return {name, REG_SZ, dir + std::string(1, '\0')}; }

void StoreValues(const std::vector<Value>& values) {
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, flavour::kOemPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, key.Receive(), nullptr));
    for (const Value& v : values)
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.Get(), v.name.c_str(), 0, v.type,
                                                reinterpret_cast<const BYTE*>(v.data.data()),
                                                static_cast<DWORD>(v.data.size())));
}

struct FindCase {
    const char* name;
    std::vector<Value> values;
    std::vector<std::string> files;
    std::vector<std::string> directories;
    const char* expected;  // "" when nothing is found
};

class FindGuise : public ::testing::TestWithParam<FindCase> {
protected:
    void SetUp() override { fixtures::UseMachine("10"); }
};

TEST_P(FindGuise, LooksInTheRecordedDirectories) {
    const FindCase& c = GetParam();
    vsim::Machine& m = vsim::Current();
    for (const std::string& d : c.directories) m.files.MakeDir(d);
    for (const std::string& f : c.files) m.files.PutFile(f, "MZ");
    StoreValues(c.values);
    char path[kGuisePathSize] = "untouched";
    bool found = FindGuiseProgram(path, sizeof path, "GUISE32.EXE");
    EXPECT_EQ(c.expected[0] != 0, found);
    EXPECT_STREQ(found ? c.expected : "untouched", path);
    // The key is closed again.
    EXPECT_EQ(0u, m.handles.Count());
}

const std::string kLongDir = "C:\\" + std::string(242, 'a');  // 245 characters
const std::string kLongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, FindGuise,
    ::testing::Values(
        FindCase{"NoTrailingBackslash", {Text("a", kDir)}, {kFound}, {}, kFound},
        FindCase{"TrailingBackslash", {Text("a", std::string(kDir) + "\\")}, {kFound}, {}, kFound},
        FindCase{"DataWithoutTerminator", {{"a", REG_SZ, kDir}}, {kFound}, {}, kFound},
        FindCase{"SecondDirectory", {Text("a", "C:\\Other"), Text("b", kDir)}, {kFound}, {"C:\\Other"}, kFound},
        FindCase{"FirstDirectoryWins",
                 {Text("a", kDir), Text("b", "C:\\Other")},
                 {kFound, "C:\\Other\\GUISE32.EXE"},
                 {},
                 kFound},
        FindCase{"OnlyTextValues",
                 {{"a", REG_EXPAND_SZ, "C:\\Wrong" + std::string(1, '\0')},
                  {"b", REG_BINARY, "C:\\Wrong" + std::string(1, '\0')},
                  Text("c", kDir)},
                 {"C:\\Wrong\\GUISE32.EXE", kFound},
                 {},
                 kFound},
        // An empty directory would name the root of the current drive.
        FindCase{"EmptyValue", {Text("a", "")}, {"C:\\GUISE32.EXE"}, {}, ""},
        FindCase{"DirectoryLongerThanTheDataBuffer",
                 {Text("a", "C:\\" + std::string(300, 'b')), Text("b", kDir)},
                 {kFound},
                 {},
                 kFound},
        // 257 characters with the file name: it exists, but does not fit the path field.
        FindCase{"JoinedPathTooLong",
                 {Text("a", kLongDir), Text("b", kDir)},
                 {kLongDir + "\\GUISE32.EXE", kFound},
                 {},
                 kFound},
        FindCase{"NameLongerThanItsBuffer", {Text(kLongName, "C:\\Other"), Text("b", kDir)},
                 {"C:\\Other\\GUISE32.EXE", kFound}, {}, kFound},
        FindCase{"ADirectoryOfThatName", {Text("a", kDir)}, {}, {kFound}, ""},
        FindCase{"NoFileAnywhere", {Text("a", kDir)}, {}, {kDir}, ""}),
    [](const ::testing::TestParamInfo<FindCase>& p) { return std::string(p.param.name); });

TEST(FindGuiseKey, WithoutTheKeyNothingIsFound) {
    fixtures::UseMachine("10");
    vsim::Current().files.PutFile(kFound, "MZ");
    char path[kGuisePathSize] = "untouched";
    EXPECT_FALSE(FindGuiseProgram(path, sizeof path, "GUISE32.EXE"));
    EXPECT_STREQ("untouched", path);
}

TEST(FindGuiseKey, APathLongerThanTheCallersBufferIsPassedOver) {
    fixtures::UseMachine("10");
    vsim::Current().files.PutFile(kFound, "MZ");
    vsim::Current().files.PutFile("C:\\V\\GUISE32.EXE", "MZ");
    StoreValues({Text("a", kDir), Text("b", "C:\\V")});
    char path[20] = "untouched";
    EXPECT_TRUE(FindGuiseProgram(path, sizeof path, "GUISE32.EXE"));
    EXPECT_STREQ("C:\\V\\GUISE32.EXE", path);
}

class GuiseProcess : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::UseMachine("10");
        vsim::Current().files.PutFile(kFound, "MZ");
    }
    size_t KernelHandles() const { return vsim::Current().handles.CountOf<vsim::KernelObject>(); }
};

TEST_F(GuiseProcess, StartsWithTheRemovalSwitchAndKeepsOnlyTheProcessHandle) {
    size_t before = KernelHandles();
    {
        CKernelHandle process = StartGuiseProgram(kFound);
        ASSERT_TRUE(process);
        EXPECT_EQ(before + 1, KernelHandles());
        const auto& starts = vsim::Current().system.processesStarted;
        ASSERT_EQ(1u, starts.size());
        EXPECT_EQ(kFound, starts[0].applicationName.value_or(""));
        EXPECT_EQ(" /d", starts[0].commandLine.value_or(""));
        EXPECT_FALSE(starts[0].currentDirectory.has_value());
        EXPECT_EQ(0u, starts[0].creationFlags);
    }
    EXPECT_EQ(before, KernelHandles());
}

TEST_F(GuiseProcess, AFailedStartGivesNoHandle) {
    size_t before = KernelHandles();
    CKernelHandle process = StartGuiseProgram("C:\\Program Files\\VELMORA\\MISSING.EXE");
    EXPECT_FALSE(process);
    EXPECT_EQ(before, KernelHandles());
    EXPECT_TRUE(vsim::Current().system.processesStarted.empty());
}

// Seen running as long as its process is not signalled, whatever it exits with.
struct RunningCase {
    uint32_t runningChecks;
    uint32_t exitCode;
};

class GuiseRunning : public GuiseProcess, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(GuiseRunning, ReadFromTheProcessHandle) {
    const RunningCase& c = GetParam();
    vsim::ProgramBehaviour& b = vsim::Current().system.Program("GUISE32.EXE");
    b.runningChecks = c.runningChecks;
    b.exitCode = c.exitCode;
    CKernelHandle process = StartGuiseProgram(kFound);
    ASSERT_TRUE(process);
    for (uint32_t i = 0; i < c.runningChecks; ++i) EXPECT_TRUE(GuiseProgramRunning(process.Get())) << i;
    EXPECT_FALSE(GuiseProgramRunning(process.Get()));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.Get(), &code));
    EXPECT_EQ(c.exitCode, code);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiseRunning,
                         ::testing::Values(RunningCase{0, 0}, RunningCase{3, 0}, RunningCase{0, STILL_ACTIVE},
                                           RunningCase{2, STILL_ACTIVE}));

TEST_F(GuiseProcess, AClosedOrMissingHandleIsNotRunning) {
    EXPECT_FALSE(GuiseProgramRunning(nullptr));
    EXPECT_FALSE(GuiseProgramRunning(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4711))));
}

}  // namespace
