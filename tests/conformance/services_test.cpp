// The service control manager as the program relies on it: opening the manager and
// the "Spooler" service, its status, the errors for missing services and missing
// rights, the life of a deleted service, and a spooler stop and start observed through
// the status. The deletion test uses a service of its own that it never starts; the
// restart test leaves the spooler running.
#include <algorithm>
#include <string>
#include <vector>

#include "support/conformance.h"

namespace {

class ServicesTest : public Conformance {
protected:
    void TearDown() override {
        if (service_) CloseServiceHandle(service_);
        if (manager_) CloseServiceHandle(manager_);
        Conformance::TearDown();
    }

    SC_HANDLE Manager(DWORD access = SC_MANAGER_CONNECT) {
        if (manager_) CloseServiceHandle(manager_);
        manager_ = OpenSCManagerA(nullptr, nullptr, access);
        return manager_;
    }

    // Polls the status while it is `state` (at most 30 s) and returns the state it
    // then has; 0 when the status cannot be read.
    static DWORD WaitWhile(SC_HANDLE service, DWORD state) {
        SERVICE_STATUS status = {};
        DWORD began = GetTickCount();
        while (QueryServiceStatus(service, &status)) {
            if (status.dwCurrentState != state || GetTickCount() - began > 30000) return status.dwCurrentState;
            Sleep(50);
        }
        return 0;
    }
    static DWORD Queried(SC_HANDLE service) {
        SERVICE_STATUS status = {};
        return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    }

    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

TEST_F(ServicesTest, SpoolerOpensAndReportsItsStatus) {
    ASSERT_NE(nullptr, Manager()) << GetLastError();
    service_ = OpenServiceA(manager_, "Spooler", SERVICE_QUERY_STATUS);
    ASSERT_NE(nullptr, service_) << GetLastError();
    SERVICE_STATUS status = {};
    ASSERT_TRUE(QueryServiceStatus(service_, &status)) << GetLastError();
    EXPECT_NE(0u, status.dwServiceType & SERVICE_WIN32_OWN_PROCESS);
    if (RunningUnderWine()) {
        // Wine's spooler calls do not go through the service, which stays stopped
        // until something starts it.
        EXPECT_TRUE(status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_STOPPED)
            << status.dwCurrentState;
    } else {
        EXPECT_EQ(DWORD(SERVICE_RUNNING), status.dwCurrentState);
        EXPECT_NE(0u, status.dwControlsAccepted & SERVICE_ACCEPT_STOP);
    }
    // The names of services compare without regard to case.
    SC_HANDLE again = OpenServiceA(manager_, "sPOOLER", SERVICE_QUERY_STATUS);
    EXPECT_NE(nullptr, again);
    if (again) CloseServiceHandle(again);
}

TEST_F(ServicesTest, OpenServiceErrors) {
    ASSERT_NE(nullptr, Manager()) << GetLastError();
    const struct {
        const char* name;
        DWORD error;
    } cases[] = {
        {"VuinstNoSuchService", ERROR_SERVICE_DOES_NOT_EXIST},
        {"", ERROR_INVALID_NAME},
        {nullptr, ERROR_INVALID_ADDRESS},
    };
    for (const auto& c : cases) {
        SetLastError(0xdead);
        EXPECT_EQ(nullptr, OpenServiceA(manager_, c.name, SERVICE_QUERY_STATUS)) << (c.name ? c.name : "(null)");
        EXPECT_EQ(c.error, GetLastError()) << (c.name ? c.name : "(null)");
    }
    SetLastError(0xdead);
    EXPECT_EQ(nullptr, OpenServiceA(nullptr, "Spooler", SERVICE_QUERY_STATUS));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0xdead);
    EXPECT_FALSE(CloseServiceHandle(nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(ServicesTest, OpenSCManagerChecksTheDatabaseName) {
    const struct {
        const char* database;
        DWORD error;
    } cases[] = {{"ServicesFailed", ERROR_DATABASE_DOES_NOT_EXIST}, {"VuinstNoDatabase", ERROR_INVALID_NAME}};
    for (const auto& c : cases) {
        SetLastError(0xdead);
        EXPECT_EQ(nullptr, OpenSCManagerA(nullptr, c.database, SC_MANAGER_CONNECT)) << c.database;
        EXPECT_EQ(c.error, GetLastError()) << c.database;
    }
    SC_HANDLE active = OpenSCManagerA(nullptr, "ServicesActive", SC_MANAGER_CONNECT);
    EXPECT_NE(nullptr, active);
    if (active) CloseServiceHandle(active);
}

TEST_F(ServicesTest, AHandleAllowsOnlyTheRightsItWasOpenedWith) {
    ASSERT_NE(nullptr, Manager()) << GetLastError();
    service_ = OpenServiceA(manager_, "Spooler", SERVICE_QUERY_STATUS);
    ASSERT_NE(nullptr, service_) << GetLastError();
    SERVICE_STATUS status = {};
    const struct {
        const char* call;
        BOOL (*run)(SC_HANDLE, SERVICE_STATUS*);
    } cases[] = {
        {"ControlService stop", [](SC_HANDLE h, SERVICE_STATUS* s) { return ControlService(h, SERVICE_CONTROL_STOP, s); }},
        {"StartServiceA", [](SC_HANDLE h, SERVICE_STATUS*) { return StartServiceA(h, 0, nullptr); }},
        {"DeleteService", [](SC_HANDLE h, SERVICE_STATUS*) { return DeleteService(h); }},
    };
    for (const auto& c : cases) {
        SetLastError(0xdead);
        EXPECT_FALSE(c.run(service_, &status)) << c.call;
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError()) << c.call;
    }
}

// A stop request returns while the spooler is still stopping; the status shows it
// stop-pending, then stopped; a start asked for before the stop has ended is refused as
// already running; a start passes start-pending on its way to running.
TEST_F(ServicesTest, SpoolerStopAndStartAreSeenInTheStatus) {
    if (!Manager(SC_MANAGER_ALL_ACCESS)) {
        ASSERT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        GTEST_SKIP() << "stopping the spooler needs an administrator";
    }
    service_ = OpenServiceA(manager_, "Spooler", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    ASSERT_NE(nullptr, service_) << GetLastError();
    // Wine's spooler service may not run yet (see above): start it first.
    if (Queried(service_) == SERVICE_STOPPED) {
        ASSERT_TRUE(StartServiceA(service_, 0, nullptr)) << GetLastError();
    }
    ASSERT_EQ(DWORD(SERVICE_RUNNING), WaitWhile(service_, SERVICE_START_PENDING));

    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    // The status is the service's latest: the simulated spooler is still stopping. Wine's
    // spooler stops within a few milliseconds, so on a loaded machine its answer may
    // already be the stopped state.
    if (RunningOnHost())
        EXPECT_EQ(DWORD(SERVICE_STOP_PENDING), status.dwCurrentState);
    else
        EXPECT_TRUE(status.dwCurrentState == SERVICE_STOP_PENDING || status.dwCurrentState == SERVICE_STOPPED)
            << status.dwCurrentState;
    EXPECT_EQ(0u, status.dwControlsAccepted & SERVICE_ACCEPT_STOP);
    bool restarted = false;
    if (Queried(service_) == SERVICE_STOP_PENDING) {
        SetLastError(0xdead);
        if (StartServiceA(service_, 0, nullptr)) {
            // Possible only when the stop ended between the query and the start.
            restarted = true;
        } else {
            EXPECT_EQ(DWORD(ERROR_SERVICE_ALREADY_RUNNING), GetLastError());
        }
    } else {
        // Only Wine's stop is that quick; the simulated spooler takes its time.
        EXPECT_FALSE(RunningOnHost());
    }
    if (!restarted) {
        EXPECT_EQ(DWORD(SERVICE_STOPPED), WaitWhile(service_, SERVICE_STOP_PENDING));
        ASSERT_TRUE(StartServiceA(service_, 0, nullptr)) << GetLastError();
        const DWORD starting = Queried(service_);
        if (RunningUnderWine()) {
            // Wine's StartServiceA returns once its spooler reports running.
            EXPECT_TRUE(starting == SERVICE_START_PENDING || starting == SERVICE_RUNNING) << starting;
        } else {
            EXPECT_EQ(DWORD(SERVICE_START_PENDING), starting);
        }
    }
    EXPECT_FALSE(restarted && RunningOnHost());
    EXPECT_EQ(DWORD(SERVICE_RUNNING), WaitWhile(service_, SERVICE_START_PENDING));
    SetLastError(0xdead);
    EXPECT_FALSE(StartServiceA(service_, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_ALREADY_RUNNING), GetLastError());
}

// A service of the test's own: created stopped, deleted while a handle is open, gone
// with the last handle.
TEST_F(ServicesTest, ADeletedServiceGoesWithItsLastHandle) {
    if (!Manager(SC_MANAGER_ALL_ACCESS)) {
        ASSERT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        GTEST_SKIP() << "creating services needs an administrator";
    }
    const char* name = "VuinstConformanceService";
    // Left over from an interrupted run.
    if (SC_HANDLE old = OpenServiceA(manager_, name, SERVICE_ALL_ACCESS)) {
        DeleteService(old);
        CloseServiceHandle(old);
    }
    service_ = CreateServiceA(manager_, name, "Vuinst conformance service", SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                              "C:\\windows\\system32\\vuinst-no-such-program.exe", nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(nullptr, service_) << GetLastError();

    SetLastError(0xdead);
    EXPECT_EQ(nullptr, CreateServiceA(manager_, name, "Vuinst second", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                      SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, "C:\\x.exe", nullptr, nullptr,
                                      nullptr, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_EXISTS), GetLastError());

    SERVICE_STATUS status = {};
    SetLastError(0xdead);
    EXPECT_FALSE(ControlService(service_, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(DWORD(ERROR_SERVICE_NOT_ACTIVE), GetLastError());

    ASSERT_TRUE(DeleteService(service_)) << GetLastError();
    SetLastError(0xdead);
    EXPECT_FALSE(DeleteService(service_));
    EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());

    // Marked, but still there while a handle is open.
    SC_HANDLE second = OpenServiceA(manager_, name, SERVICE_QUERY_STATUS | SERVICE_START);
    EXPECT_NE(nullptr, second) << GetLastError();
    ASSERT_TRUE(QueryServiceStatus(service_, &status));
    EXPECT_EQ(DWORD(SERVICE_STOPPED), status.dwCurrentState);
    SetLastError(0xdead);
    EXPECT_FALSE(StartServiceA(service_, 0, nullptr));
    // Wine tries to start the program first and fails on the missing file.
    if (RunningUnderWine()) {
        EXPECT_TRUE(GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE || GetLastError() == ERROR_FILE_NOT_FOUND)
            << GetLastError();
    } else {
        EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());
    }
    SetLastError(0xdead);
    EXPECT_EQ(nullptr, CreateServiceA(manager_, name, "Vuinst third", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                      SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, "C:\\x.exe", nullptr, nullptr,
                                      nullptr, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());

    if (second) CloseServiceHandle(second);
    CloseServiceHandle(service_);
    service_ = nullptr;
    SetLastError(0xdead);
    EXPECT_EQ(nullptr, OpenServiceA(manager_, name, SERVICE_QUERY_STATUS));
    EXPECT_EQ(DWORD(ERROR_SERVICE_DOES_NOT_EXIST), GetLastError());
}

// A service's dependents, direct and through another: asked without a buffer the
// manager says how much it needs; with it, each once, with its names in the buffer.
TEST_F(ServicesTest, DependentsAreListedDirectAndIndirect) {
    if (!Manager(SC_MANAGER_ALL_ACCESS)) {
        ASSERT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        GTEST_SKIP() << "creating services needs an administrator";
    }
    const char* const names[] = {"VuinstDepBase", "VuinstDepOne", "VuinstDepTwo"};
    // Each needs the one before it (a multi-string of one name).
    std::vector<SC_HANDLE> made;
    for (size_t i = 0; i < 3; ++i) {
        if (SC_HANDLE old = OpenServiceA(manager_, names[i], SERVICE_ALL_ACCESS)) {
            DeleteService(old);
            CloseServiceHandle(old);
        }
        std::string needs = i ? std::string(names[i - 1]) + '\0' : std::string();
        SC_HANDLE h = CreateServiceA(manager_, names[i], names[i], SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, "C:\\windows\\vuinst-none.exe",
                                     nullptr, nullptr, i ? needs.c_str() : nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, h) << names[i] << " " << GetLastError();
        made.push_back(h);
    }
    DWORD needed = 0, count = 7;
    SetLastError(0xdead);
    if (RunningUnderWine()) {
        // Wine's manager answers every service with no dependents at all, where Windows
        // lists them as below.
        EXPECT_TRUE(EnumDependentServicesA(made[0], SERVICE_STATE_ALL, nullptr, 0, &needed, &count));
        EXPECT_EQ(0u, count);
        for (SC_HANDLE h : made) {
            DeleteService(h);
            CloseServiceHandle(h);
        }
        return;
    }
    EXPECT_FALSE(EnumDependentServicesA(made[0], SERVICE_STATE_ALL, nullptr, 0, &needed, &count));
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), GetLastError());
    EXPECT_GT(needed, DWORD(2 * sizeof(ENUM_SERVICE_STATUSA)));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumDependentServicesA(made[0], SERVICE_STATE_ALL,
                                       reinterpret_cast<LPENUM_SERVICE_STATUSA>(buffer.data()), needed, &needed,
                                       &count))
        << GetLastError();
    ASSERT_EQ(2u, count);
    std::vector<std::string> found;
    const auto* listed = reinterpret_cast<const ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        found.push_back(listed[i].lpServiceName);
        EXPECT_EQ(DWORD(SERVICE_STOPPED), listed[i].ServiceStatus.dwCurrentState);
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::string>{"VuinstDepOne", "VuinstDepTwo"}), found);
    // The last one has none; only running ones: none either.
    EXPECT_TRUE(EnumDependentServicesA(made[2], SERVICE_STATE_ALL, nullptr, 0, &needed, &count)) << GetLastError();
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(EnumDependentServicesA(made[0], SERVICE_ACTIVE, nullptr, 0, &needed, &count)) << GetLastError();
    EXPECT_EQ(0u, count);
    for (SC_HANDLE h : made) {
        DeleteService(h);
        CloseServiceHandle(h);
    }
}

}  // namespace
