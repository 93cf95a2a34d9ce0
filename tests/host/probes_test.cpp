// Operating-system version record, administrator check, spooler control and the
// closing of the family's other programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flavour.h"
#include "core/siblings.h"
#include "core/spooler.h"
#include "core/version.h"
#include "platform/sim/machine.h"

namespace {

OSVERSIONINFOA Record(DWORD platform, DWORD major, DWORD minor) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

class ProbesTest : public ::testing::Test {
protected:
    void SetUp() override { vsim::Install(vsim::Machine::Fresh()); }
    static vsim::Machine& m() { return vsim::Current(); }
};

}  // namespace

TEST(OSVersionCodes, EveryRowOfTheTables) {
    struct Case {
        DWORD platform, major, minor;
        int platformCode, versionCode;
    } cases[] = {
        {VER_PLATFORM_WIN32s, 3, 1, PLATFORM_WIN32S, OSVER_WIN32S},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, PLATFORM_WIN9X, OSVER_WIN95},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, PLATFORM_WIN9X, OSVER_WIN98},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, PLATFORM_WIN9X, OSVER_WINME},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 5, PLATFORM_WIN9X, OSVER_OTHER},
        {VER_PLATFORM_WIN32_NT, 3, 51, PLATFORM_NT, OSVER_NT3},
        {VER_PLATFORM_WIN32_NT, 4, 0, PLATFORM_NT, OSVER_NT4},
        {VER_PLATFORM_WIN32_NT, 5, 0, PLATFORM_NT, OSVER_WIN2000},
        {VER_PLATFORM_WIN32_NT, 5, 1, PLATFORM_NT, OSVER_WINXP},
        {VER_PLATFORM_WIN32_NT, 5, 2, PLATFORM_NT, OSVER_WIN2000},
        {VER_PLATFORM_WIN32_NT, 6, 0, PLATFORM_NT, OSVER_WINXP},
        {VER_PLATFORM_WIN32_NT, 6, 1, PLATFORM_NT, OSVER_WINXP},
        {VER_PLATFORM_WIN32_NT, 10, 0, PLATFORM_NT, OSVER_OTHER},
        {7, 1, 0, PLATFORM_OTHER, OSVER_OTHER},
    };
    for (const auto& c : cases) {
        int platform = -1, version = -1;
        COSVersion::Classify(Record(c.platform, c.major, c.minor), &platform, &version);
        EXPECT_EQ(platform, c.platformCode) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(version, c.versionCode) << c.platform << " " << c.major << "." << c.minor;
    }
}

TEST_F(ProbesTest, VersionObjectReadsTheSystemAndStaysZeroWithoutARecord) {
    vsim::SelectVersion(m().system, "XP");
    COSVersion xp;
    EXPECT_TRUE(xp.IsNT());
    EXPECT_EQ(xp.GetVersion(), OSVER_WINXP);
    vsim::SelectVersion(m().system, "98");
    COSVersion win98;
    EXPECT_TRUE(win98.IsWin9x());
    EXPECT_EQ(win98.GetVersion(), OSVER_WIN98);
    m().system.version.available = false;
    COSVersion none;
    EXPECT_EQ(none.GetPlatform(), PLATFORM_OTHER);
    EXPECT_EQ(none.GetVersion(), OSVER_OTHER);
    EXPECT_FALSE(none.IsNT() || none.IsWin9x() || none.IsWin32s());
}

TEST_F(ProbesTest, AdministratorNeedsAnEnabledAdministratorsGroup) {
    struct Case {
        const char* token;
        bool admin;
    } cases[] = {{"admin", true}, {"user", false}, {"filtered-admin", false}};
    for (const auto& c : cases) {
        m().system.token = vsim::TokenPreset(c.token);
        EXPECT_EQ(COSVersion().IsAdministrator(), c.admin) << c.token;
    }
}

TEST_F(ProbesTest, AdministratorInManyDomainGroupsIsFound) {
    // A company account: the group list is far larger than a page. Administrators
    // comes last, after the domain groups, so the whole list has to be read.
    struct Case {
        int domainGroups;
        const char* token;
        bool admin;
    } cases[] = {{0, "admin", true}, {90, "admin", true}, {400, "admin", true}, {400, "user", false}};
    for (const auto& c : cases) {
        vsim::TokenState token = vsim::TokenPreset(c.token);
        std::vector<vsim::TokenGroup> groups;
        for (const auto& g : token.groups)
            if (g.sid != "S-1-5-32-544") groups.push_back(g);
        for (int i = 0; i < c.domainGroups; ++i)
            groups.push_back({"S-1-5-21-1004336348-1177238915-682003330-" + std::to_string(20000 + i)});
        if (c.admin) groups.push_back({"S-1-5-32-544"});
        token.groups = groups;
        m().system.token = token;
        EXPECT_EQ(COSVersion().IsAdministrator(), c.admin) << c.domainGroups << " " << c.token;
    }
}

TEST_F(ProbesTest, OutsideNtEveryoneIsAdministrator) {
    for (const char* version : {"95", "Me", "Win32s"}) {
        vsim::Install(vsim::Machine::Fresh(version));
        m().system.token = vsim::TokenPreset("user");
        EXPECT_TRUE(COSVersion().IsAdministrator()) << version;
    }
}

TEST_F(ProbesTest, SpoolerStopAndStart) {
    EXPECT_TRUE(StartSpooler());  // already running counts as started
    EXPECT_TRUE(StopSpooler());
    EXPECT_FALSE(m().services.IsRunning("Spooler"));
    EXPECT_FALSE(StopSpooler());  // not running: the stop is refused
    EXPECT_TRUE(StartSpooler());
    // The start was asked for; the spooler runs once its start time has passed.
    const vsim::Service& spooler = *m().services.Find("Spooler");
    EXPECT_EQ(vsim::kServiceStartPending, m().services.StateOf(spooler));
    m().system.tickCount += spooler.startTimeMs;
    EXPECT_TRUE(m().services.IsRunning("Spooler"));
}

// StartSpooler right after a stop request waits on the virtual clock until the spooler
// has stopped, at most 30 s, and then asks for the start; a refusal as already running
// counts as started only for a spooler that runs or starts.
TEST_F(ProbesTest, StartSpoolerWaitsForTheStopAndJudgesAlreadyRunning) {
    struct Case {
        const char* name;
        uint32_t stopTimeMs;   // of a stop requested just before; 0: no stop requested
        const char* initial;   // state of the spooler when no stop was requested
        bool started;
        uint32_t finalState;
        uint64_t minWaitMs, maxWaitMs;  // clock time the call took
    } const cases[] = {
        {"stopping 1.5 s", 1500, nullptr, true, vsim::kServiceStartPending, 1500, 2000},
        {"stopping 29 s", 29000, nullptr, true, vsim::kServiceStartPending, 29000, 30000},
        {"stopping past the limit", 45000, nullptr, false, vsim::kServiceStopPending, 30000, 31000},
        {"running", 0, "running", true, vsim::kServiceRunning, 0, 500},
        {"starting", 0, "start-pending", true, vsim::kServiceStartPending, 0, 500},
        {"stopped", 0, "stopped", true, vsim::kServiceStartPending, 0, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json spooler = {{"stopTimeMs", c.stopTimeMs}, {"startTimeMs", 1000}};
        if (c.initial) spooler["state"] = c.initial;
        vsim::Install(vsim::Machine::FromJson({{"services", {{"Spooler", spooler}}}}));
        if (c.stopTimeMs) {
            ASSERT_TRUE(StopSpooler());
        }
        uint64_t before = m().system.tickCount;
        EXPECT_EQ(c.started, StartSpooler());
        uint64_t took = m().system.tickCount - before;
        EXPECT_GE(took, c.minWaitMs);
        EXPECT_LE(took, c.maxWaitMs);
        EXPECT_EQ(c.finalState, m().services.StateOf(*m().services.Find("Spooler")));
    }
}

// A manager still starting the system's services refuses the start for a while; the
// start asks again until it is taken, within 30 s of its first wait (a refusal as timed
// out comes only after the manager's own pipe timeout).
TEST_F(ProbesTest, StartSpoolerAsksAgainWhileTheManagerRefuses) {
    struct Case {
        const char* name;
        uint32_t stopTimeMs;  // of a stop requested just before; 0: the spooler is stopped
        uint32_t refusals, error, pipeTimeoutMs;
        bool started;
        uint32_t finalState;
        uint64_t minWaitMs, maxWaitMs;
    } const cases[] = {
        {"locked three times", 0, 3, 1055, 30000, true, vsim::kServiceStartPending, 0, 1000},
        {"locked after the stop", 1500, 2, 1055, 30000, true, vsim::kServiceStartPending, 1500, 2500},
        {"timed out twice after 3 s", 0, 2, 1053, 3000, true, vsim::kServiceStartPending, 6000, 7000},
        {"timed out once after the documented 30 s", 0, 1, 1053, 30000, true, vsim::kServiceStartPending, 30000,
         31000},
        {"timed out again 30 s later", 0, 2, 1053, 30000, false, vsim::kServiceStopped, 60000, 61000},
        {"locked for longer than 30 s", 0, 100000, 1055, 30000, false, vsim::kServiceStopped, 30000, 31000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json spooler = {{"stopTimeMs", c.stopTimeMs}, {"startTimeMs", 1000}, {"refusedStarts", c.refusals},
                                  {"refusalError", c.error}};
        if (!c.stopTimeMs) spooler["state"] = "stopped";
        vsim::Install(vsim::Machine::FromJson({{"services", {{"Spooler", spooler}}}}));
        m().registry.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", c.pipeTimeoutMs);
        if (c.stopTimeMs) {
            ASSERT_TRUE(StopSpooler());
        }
        uint64_t before = m().system.tickCount;
        EXPECT_EQ(c.started, StartSpooler());
        uint64_t took = m().system.tickCount - before;
        EXPECT_GE(took, c.minWaitMs);
        EXPECT_LE(took, c.maxWaitMs);
        EXPECT_EQ(c.finalState, m().services.StateOf(*m().services.Find("Spooler")));
        if (c.started) {
            EXPECT_EQ(0u, m().services.Find("Spooler")->refusedStarts);
        }
    }
}

TEST_F(ProbesTest, SpoolerControlFailsWithoutRights) {
    m().system.token = vsim::TokenPreset("filtered-admin");
    EXPECT_FALSE(StopSpooler());
    EXPECT_FALSE(StartSpooler());
    EXPECT_TRUE(m().services.IsRunning("Spooler"));
}

TEST_F(ProbesTest, SpoolProcessWindowIsClosedWithAOneSecondPause) {
    EXPECT_FALSE(CloseSpoolProcessWindow());
    uintptr_t window = m().windows.AddOtherWindow("SpoolProcessClass", "");
    uint64_t before = m().system.tickCount;
    EXPECT_TRUE(CloseSpoolProcessWindow());
    EXPECT_GE(m().system.tickCount - before, 1000u);
    auto received = m().windows.Received(window);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].msg, unsigned(WM_CLOSE));
    EXPECT_EQ(received[0].how, vsim::Delivery::Sent);
}

TEST_F(ProbesTest, SiblingsGetCloseInOrderThenTheBroadcast) {
    // The two classes without a suffix are the same in both programs.
    const char* classes[] = {"SdStatusWindowClass_",  flavour::kStatusClass,   "VLMInstallClass__",
                             flavour::kBridgeClass,   flavour::kSpool320Class, flavour::kMsgPopClass,
                             flavour::kGuiseDlgClass, flavour::kPsdClass,      flavour::kPsmcClass};
    std::vector<uintptr_t> windows;
    for (const char* c : classes) windows.push_back(m().windows.AddOtherWindow(c, "", vsim::CloseReaction::Ignore));
    uintptr_t second = m().windows.AddOtherWindow(flavour::kPsdClass, "", vsim::CloseReaction::Ignore);
    uintptr_t other = m().windows.AddOtherWindow("Notepad", "");

    EXPECT_TRUE(CloseSiblingPrograms());
    UINT closeMessage = RegisterWindowMessageA(flavour::kCloseMessage);
    for (size_t i = 0; i < windows.size(); ++i) {
        auto received = m().windows.Received(windows[i]);
        ASSERT_EQ(received.size(), 2u) << classes[i];
        EXPECT_EQ(received[0].msg, unsigned(WM_CLOSE));
        EXPECT_EQ(received[0].lParam, std::string(classes[i]) == flavour::kPsdClass ? 1 : 0) << classes[i];
        EXPECT_EQ(received[1].msg, closeMessage);
        EXPECT_TRUE(received[1].broadcast);
    }
    // In the order of the table, and the broadcast after the last of them.
    for (size_t i = 1; i < windows.size(); ++i)
        EXPECT_LT(m().windows.Received(windows[i - 1])[0].sequence, m().windows.Received(windows[i])[0].sequence)
            << classes[i];
    EXPECT_LT(m().windows.Received(windows.back())[0].sequence, m().windows.Received(windows.front())[1].sequence);
    // Only the first window of a class is asked to close; everyone gets the broadcast.
    ASSERT_EQ(m().windows.Received(second).size(), 1u);
    EXPECT_EQ(m().windows.Received(second)[0].msg, closeMessage);
    ASSERT_EQ(m().windows.Received(other).size(), 1u);
}

TEST_F(ProbesTest, WithoutSiblingsOnlyTheBroadcastGoesOut) {
    uintptr_t other = m().windows.AddOtherWindow("Notepad", "");
    EXPECT_TRUE(CloseSiblingPrograms());
    auto received = m().windows.Received(other);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].how, vsim::Delivery::Posted);
    EXPECT_EQ(m().windows.MessageName(received[0].msg), flavour::kCloseMessage);
}
