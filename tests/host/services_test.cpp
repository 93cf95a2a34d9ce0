// The simulated service control manager: the spooler restart, the error codes of
// starting and stopping, dependencies, deletion with open handles, access rights,
// the 9x platform and the JSON form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

class SimServices : public ::testing::Test {
protected:
    void SetUp() override { vsim::Install(vsim::FreshMachine("10")); }
    void TearDown() override {
        for (SC_HANDLE h : handles_) CloseServiceHandle(h);
    }
    vsim::Machine& M() { return vsim::Current(); }

    SC_HANDLE Manager(DWORD access = SC_MANAGER_ALL_ACCESS) {
        SC_HANDLE h = OpenSCManagerA(nullptr, nullptr, access);
        EXPECT_NE(nullptr, h) << GetLastError();
        if (h) handles_.push_back(h);
        return h;
    }
    SC_HANDLE Service(const char* name, DWORD access = SERVICE_ALL_ACCESS) {
        SC_HANDLE h = OpenServiceA(Manager(SC_MANAGER_CONNECT), name, access);
        EXPECT_NE(nullptr, h) << name << " error " << GetLastError();
        if (h) handles_.push_back(h);
        return h;
    }
    // Closes one of the handles this fixture opened.
    void Close(SC_HANDLE h) {
        for (auto it = handles_.begin(); it != handles_.end(); ++it)
            if (*it == h) {
                handles_.erase(it);
                break;
            }
        EXPECT_TRUE(CloseServiceHandle(h));
    }
    DWORD State(const char* name) {
        const vsim::Service* s = M().services.Find(name);
        return s ? M().services.StateOf(*s) : 0;
    }
    DWORD Queried(SC_HANDLE h) {
        SERVICE_STATUS status = {};
        EXPECT_TRUE(QueryServiceStatus(h, &status)) << GetLastError();
        return status.dwCurrentState;
    }

    std::vector<SC_HANDLE> handles_;
};

// A stop and a start take the spooler's time on the virtual clock; until then a start
// is refused as already running and controls are refused, and the spooler does not answer.
TEST_F(SimServices, TheSpoolerStopsAndStartsOverTime) {
    const vsim::Service& described = *M().services.Find("Spooler");
    ASSERT_GT(described.stopTimeMs, 0u);
    ASSERT_GT(described.startTimeMs, 0u);
    SC_HANDLE spooler = Service("Spooler", SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS);
    SERVICE_STATUS status = {};
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status)) << GetLastError();
    EXPECT_EQ(DWORD(SERVICE_STOP_PENDING), status.dwCurrentState);
    EXPECT_EQ(0u, status.dwControlsAccepted);
    EXPECT_EQ(described.stopTimeMs, status.dwWaitHint);
    EXPECT_NE(0u, status.dwCheckPoint);
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersA(6, nullptr, 4, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());

    struct Refusal {
        const char* call;
        BOOL (*run)(SC_HANDLE);
        DWORD error;
    } const refusals[] = {
        {"start", [](SC_HANDLE h) { return StartServiceA(h, 0, nullptr); }, ERROR_SERVICE_ALREADY_RUNNING},
        {"stop", [](SC_HANDLE h) {
             SERVICE_STATUS s;
             return ControlService(h, SERVICE_CONTROL_STOP, &s);
         }, ERROR_SERVICE_CANNOT_ACCEPT_CTRL},
    };
    auto refusedWhilePending = [&](DWORD pendingState) {
        for (const auto& r : refusals) {
            SetLastError(0);
            EXPECT_FALSE(r.run(spooler)) << r.call;
            EXPECT_EQ(r.error, GetLastError()) << r.call;
            EXPECT_EQ(pendingState, Queried(spooler)) << r.call;
        }
    };
    refusedWhilePending(SERVICE_STOP_PENDING);
    Sleep(described.stopTimeMs - 100);
    EXPECT_EQ(DWORD(SERVICE_STOP_PENDING), Queried(spooler));
    Sleep(100);
    EXPECT_EQ(DWORD(SERVICE_STOPPED), Queried(spooler));

    ASSERT_TRUE(StartServiceA(spooler, 0, nullptr)) << GetLastError();
    EXPECT_EQ(DWORD(SERVICE_START_PENDING), Queried(spooler));
    EXPECT_FALSE(M().services.IsRunning("Spooler"));
    EXPECT_FALSE(EnumPrintersA(6, nullptr, 4, nullptr, 0, &needed, &returned));
    EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
    refusedWhilePending(SERVICE_START_PENDING);
    Sleep(described.startTimeMs);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), Queried(spooler));
    EXPECT_TRUE(EnumPrintersA(6, nullptr, 4, nullptr, 0, &needed, &returned));
    SetLastError(0);
    EXPECT_FALSE(StartServiceA(spooler, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_ALREADY_RUNNING), GetLastError());
}

// The machine's clock passes through timers as well as Sleep: a pending state ends
// without any service call in between.
TEST_F(SimServices, APendingStateEndsWithTheClockWhoeverMovesIt) {
    SC_HANDLE spooler = Service("Spooler");
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(DWORD(vsim::kServiceStopPending), State("Spooler"));
    M().system.tickCount += M().services.Find("Spooler")->stopTimeMs;
    EXPECT_EQ(DWORD(vsim::kServiceStopped), State("Spooler"));
    EXPECT_EQ("stopped", M().ToJson()["services"]["Spooler"]["state"]);
}

TEST_F(SimServices, MachineFilesSetTheTimesAndKeepPendingStates) {
    auto slow = vsim::Machine::FromJson(nlohmann::json::parse(
        R"({"services": {"Spooler": {"stopTimeMs": 20000, "startTimeMs": 7000}}})"));
    vsim::Install(std::move(slow));
    SC_HANDLE spooler = Service("Spooler");
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(20000u, status.dwWaitHint);
    Sleep(19999);
    EXPECT_EQ(DWORD(SERVICE_STOP_PENDING), Queried(spooler));

    // A saved machine keeps the pending state and when it ends.
    nlohmann::json saved = M().ToJson();
    EXPECT_EQ("stop-pending", saved["services"]["Spooler"]["state"]);
    auto reloaded = vsim::Machine::FromJson(saved);
    EXPECT_EQ(DWORD(vsim::kServiceStopPending), reloaded->services.StateOf(*reloaded->services.Find("Spooler")));
    reloaded->system.tickCount += 1;
    EXPECT_EQ(DWORD(vsim::kServiceStopped), reloaded->services.StateOf(*reloaded->services.Find("Spooler")));

    Sleep(1);
    ASSERT_TRUE(StartServiceA(spooler, 0, nullptr));
    Sleep(6999);
    EXPECT_EQ(DWORD(SERVICE_START_PENDING), Queried(spooler));
    Sleep(1);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), Queried(spooler));

    // A machine file may begin in a pending state, which lasts the service's own time.
    vsim::Install(vsim::Machine::FromJson(nlohmann::json::parse(
        R"({"services": {"Spooler": {"state": "start-pending", "startTimeMs": 300}}})")));
    EXPECT_EQ(DWORD(vsim::kServiceStartPending), State("Spooler"));
    M().system.tickCount += 300;
    EXPECT_TRUE(M().services.IsRunning("Spooler"));
}

// A service runs only after what it needs: the start of a dependent that first starts
// the spooler ends after both start times.
TEST_F(SimServices, ADependentRunsAfterWhatItNeeds) {
    M().services.SetState("Spooler", vsim::kServiceStopped);
    const uint32_t spoolerTime = M().services.Find("Spooler")->startTimeMs;
    const uint32_t faxTime = M().services.Find("Fax")->startTimeMs;
    SC_HANDLE fax = Service("Fax");
    ASSERT_TRUE(StartServiceA(fax, 0, nullptr)) << GetLastError();
    EXPECT_EQ(DWORD(vsim::kServiceStartPending), State("Spooler"));
    Sleep(spoolerTime);
    EXPECT_EQ(DWORD(vsim::kServiceRunning), State("Spooler"));
    EXPECT_EQ(DWORD(SERVICE_START_PENDING), Queried(fax));
    Sleep(faxTime);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), Queried(fax));

    // A dependency still stopping cannot be started for it.
    SC_HANDLE spooler = Service("Spooler");
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(fax, SERVICE_CONTROL_STOP, &status));
    Sleep(faxTime);
    ASSERT_TRUE(ControlService(spooler, SERVICE_CONTROL_STOP, &status));
    SetLastError(0);
    EXPECT_FALSE(StartServiceA(fax, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_DEPENDENCY_FAIL), GetLastError());
}

TEST_F(SimServices, StartAndStopErrors) {
    M().services.Add("Disabled", vsim::kServiceStopped, vsim::kStartDisabled);
    M().services.Add("Idle", vsim::kServiceStopped, vsim::kStartDemand);
    M().services.Add("NeedsDisabled", vsim::kServiceStopped, vsim::kStartDemand, {"Disabled"});
    M().services.Add("NoStop", vsim::kServiceRunning, vsim::kStartAuto).acceptsStop = false;
    M().services.SetState("Fax", vsim::kServiceRunning);
    struct Case {
        const char* service;
        bool start;
        DWORD error;
    } cases[] = {
        {"Disabled", true, ERROR_SERVICE_DISABLED},
        {"NeedsDisabled", true, ERROR_SERVICE_DEPENDENCY_FAIL},
        {"Spooler", true, ERROR_SERVICE_ALREADY_RUNNING},
        {"Idle", false, ERROR_SERVICE_NOT_ACTIVE},
        // Fax runs and needs the spooler.
        {"Spooler", false, ERROR_DEPENDENT_SERVICES_RUNNING},
        {"NoStop", false, ERROR_INVALID_SERVICE_CONTROL},
        // The spooler needs the RPC service.
        {"RpcSs", false, ERROR_DEPENDENT_SERVICES_RUNNING},
    };
    for (const auto& c : cases) {
        SC_HANDLE h = Service(c.service);
        SERVICE_STATUS status;
        SetLastError(0);
        BOOL ok = c.start ? StartServiceA(h, 0, nullptr) : ControlService(h, SERVICE_CONTROL_STOP, &status);
        EXPECT_FALSE(ok) << c.service;
        EXPECT_EQ(c.error, GetLastError()) << c.service;
    }
    EXPECT_EQ(DWORD(vsim::kServiceRunning), State("Spooler"));
}

// A manager still busy with the services of the system start refuses start requests
// for a while: as locked at once, or as timed out after its pipe timeout. The service
// stays stopped, and the request after the last refusal starts it.
TEST_F(SimServices, AManagerStillStartingRefusesStartsForAWhile) {
    const DWORD kPipeKeyUnset = 0;
    struct Case {
        const char* what;
        DWORD error;
        DWORD pipeTimeoutMs;  // the registry value, kPipeKeyUnset: none
        uint64_t refusalTakesMs;
    } const cases[] = {
        {"locked", ERROR_SERVICE_DATABASE_LOCKED, kPipeKeyUnset, 0},
        {"timed out, documented default", ERROR_SERVICE_REQUEST_TIMEOUT, kPipeKeyUnset, 30000},
        {"timed out, shorter pipe timeout", ERROR_SERVICE_REQUEST_TIMEOUT, 4000, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vsim::Install(vsim::FreshMachine("10"));
        if (c.pipeTimeoutMs != kPipeKeyUnset)
            M().registry.SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", c.pipeTimeoutMs);
        vsim::Service& spooler = *M().services.Find("Spooler");
        spooler.refusedStarts = 2;
        spooler.refusalError = c.error;
        SC_HANDLE h = Service("Spooler");
        // A running service is refused as running: that uses up no refusal.
        SetLastError(0);
        EXPECT_FALSE(StartServiceA(h, 0, nullptr));
        EXPECT_EQ(DWORD(ERROR_SERVICE_ALREADY_RUNNING), GetLastError());
        M().services.SetState("Spooler", vsim::kServiceStopped);
        for (int i = 0; i < 2; ++i) {
            uint64_t before = M().system.tickCount;
            SetLastError(0);
            EXPECT_FALSE(StartServiceA(h, 0, nullptr)) << i;
            EXPECT_EQ(c.error, GetLastError()) << i;
            EXPECT_EQ(c.refusalTakesMs, M().system.tickCount - before) << i;
            EXPECT_EQ(DWORD(SERVICE_STOPPED), Queried(h)) << i;
        }
        EXPECT_TRUE(StartServiceA(h, 0, nullptr)) << GetLastError();
        EXPECT_EQ(DWORD(SERVICE_START_PENDING), Queried(h));
    }
}

TEST_F(SimServices, MachineFilesDescribeRefusedStarts) {
    auto m = vsim::Machine::FromJson(nlohmann::json::parse(
        R"({"services": {"Spooler": {"state": "stopped", "refusedStarts": 3, "refusalError": 1053}}})"));
    const vsim::Service& spooler = *m->services.Find("Spooler");
    EXPECT_EQ(3u, spooler.refusedStarts);
    EXPECT_EQ(1053u, spooler.refusalError);
    nlohmann::json saved = m->ToJson()["services"];
    EXPECT_EQ(3, saved["Spooler"]["refusedStarts"]);
    EXPECT_EQ(1053, saved["Spooler"]["refusalError"]);
    // A service that refuses nothing says nothing about it.
    EXPECT_FALSE(saved["Fax"].contains("refusedStarts"));
    EXPECT_EQ(1055u, vsim::Machine::FromJson(nlohmann::json::parse(
                                                 R"({"services": {"Spooler": {"refusedStarts": 1}}})"))
                         ->services.Find("Spooler")
                         ->refusalError);
    // Only the two refusals of a busy manager are described.
    EXPECT_THROW(vsim::Machine::FromJson(nlohmann::json::parse(
                     R"({"services": {"Spooler": {"refusedStarts": 1, "refusalError": 5}}})")),
                 std::runtime_error);
}

TEST_F(SimServices, StartingAServiceStartsWhatItNeeds) {
    M().services.SetState("Spooler", vsim::kServiceStopped);
    ASSERT_TRUE(StartServiceA(Service("Fax"), 0, nullptr)) << GetLastError();
    Sleep(M().services.Find("Spooler")->startTimeMs + M().services.Find("Fax")->startTimeMs);
    EXPECT_EQ(DWORD(vsim::kServiceRunning), State("Fax"));
    EXPECT_EQ(DWORD(vsim::kServiceRunning), State("Spooler"));
}

TEST_F(SimServices, ADeletedServiceGoesWhenStoppedAndNoLongerOpen) {
    M().services.Add("Velmora Port Service", vsim::kServiceRunning, vsim::kStartAuto);
    SC_HANDLE first = Service("Velmora Port Service");
    SC_HANDLE second = Service("Velmora Port Service", SERVICE_QUERY_STATUS);
    ASSERT_TRUE(DeleteService(first));
    SetLastError(0);
    EXPECT_FALSE(DeleteService(first));
    EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());
    EXPECT_TRUE(M().services.Find("Velmora Port Service")->markedForDelete);

    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(first, SERVICE_CONTROL_STOP, &status));
    SetLastError(0);
    EXPECT_FALSE(StartServiceA(first, 0, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateServiceA(Manager(), "Velmora Port Service", nullptr, SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      "C:\\v.exe", nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_SERVICE_MARKED_FOR_DELETE), GetLastError());

    Close(first);
    EXPECT_TRUE(M().services.Exists("Velmora Port Service"));
    ASSERT_TRUE(QueryServiceStatus(second, &status));
    EXPECT_EQ(DWORD(SERVICE_STOPPED), status.dwCurrentState);
    Close(second);
    EXPECT_FALSE(M().services.Exists("Velmora Port Service"));
}

TEST_F(SimServices, ARunningServiceMarkedForDeletionStays) {
    SC_HANDLE spooler = Service("Spooler");
    ASSERT_TRUE(DeleteService(spooler));
    Close(spooler);
    ASSERT_TRUE(M().services.Exists("Spooler"));
    EXPECT_EQ(DWORD(vsim::kServiceRunning), State("Spooler"));
    // It goes with the handle that stops it.
    SC_HANDLE again = Service("Spooler");
    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(again, SERVICE_CONTROL_STOP, &status));
    Close(again);
    // Once it has stopped.
    EXPECT_TRUE(M().services.Exists("Spooler"));
    Sleep(M().services.Find("Spooler")->stopTimeMs);
    EXPECT_FALSE(M().services.Exists("Spooler"));
    SetLastError(0);
    EXPECT_EQ(nullptr, OpenServiceA(Manager(), "Spooler", SERVICE_QUERY_STATUS));
    EXPECT_EQ(DWORD(ERROR_SERVICE_DOES_NOT_EXIST), GetLastError());
}

TEST_F(SimServices, FullAccessNeedsAnEnabledAdministratorsGroup) {
    for (const char* token : {"user", "filtered-admin"}) {
        SCOPED_TRACE(token);
        M().system.token = vsim::TokenPreset(token);
        SetLastError(0);
        EXPECT_EQ(nullptr, OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        SC_HANDLE manager = Manager(SC_MANAGER_CONNECT);
        SetLastError(0);
        EXPECT_EQ(nullptr, OpenServiceA(manager, "Spooler", SERVICE_ALL_ACCESS));
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
        SC_HANDLE query = OpenServiceA(manager, "Spooler", SERVICE_QUERY_STATUS);
        EXPECT_NE(nullptr, query);
        if (query) CloseServiceHandle(query);
    }
}

TEST_F(SimServices, Windows9xHasNoServiceManager) {
    for (const char* version : {"95", "Me", "Win32s"}) {
        vsim::Install(vsim::FreshMachine(version));
        SetLastError(0);
        EXPECT_EQ(nullptr, OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT)) << version;
        EXPECT_EQ(DWORD(ERROR_CALL_NOT_IMPLEMENTED), GetLastError()) << version;
        EXPECT_TRUE(M().services.services.empty()) << version;
    }
}

TEST_F(SimServices, OpenSCManagerNamesOnlyThisMachine) {
    EXPECT_NE(nullptr, OpenSCManagerA("\\\\desktop-vuinst", nullptr, SC_MANAGER_CONNECT));
    SetLastError(0);
    EXPECT_EQ(nullptr, OpenSCManagerA("\\\\ELSEWHERE", nullptr, SC_MANAGER_CONNECT));
    EXPECT_EQ(DWORD(RPC_S_SERVER_UNAVAILABLE), GetLastError());
}

TEST_F(SimServices, MachineFilesDescribeServicesByName) {
    auto before = vsim::Machine::FromJson(M().ToJson());
    EXPECT_TRUE(vsim::Diff(M(), *before).empty());
    auto after = vsim::Machine::FromJson(nlohmann::json::parse(R"({"services": {
        "Spooler": {"state": "stopped"}, "Fax": null,
        "Velmora": {"start": "auto", "dependencies": ["Spooler"]}}})"));
    auto lines = vsim::Diff(M(), *after);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("- services.Fax", lines[0]);
    EXPECT_EQ("~ services.Spooler.state: \"running\" -> \"stopped\"", lines[1]);
    EXPECT_EQ("+ services.Velmora", lines[2]);
    const vsim::Service* v = after->services.Find("velmora");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(vsim::kStartAuto, v->startType);
    EXPECT_EQ(vsim::kServiceStopped, v->state);
}

}  // namespace
