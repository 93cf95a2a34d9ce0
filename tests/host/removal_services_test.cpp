// The service step: NT only; a running service stopped within a time limit on the
// virtual clock before DeleteService; a restart asked for a deletion and for a service
// already marked for deletion.
#include <string>

#include "removal/services.h"
#include "removal_step_fixture.h"

namespace {

const char kService[] = "VelmoraPortService";

class ServiceStep : public RemovalStepTest {
protected:
    vsim::Service& AddService(uint32_t state = vsim::kServiceStopped, uint32_t stopTimeMs = 0) {
        vsim::Service& s = M().services.Add(kService, state);
        s.stopTimeMs = stopTimeMs;
        Plan().Services.PushBack(kService);
        return s;
    }
    const vsim::Service* Find() { return M().services.Find(kService); }
    uint64_t Now() { return M().system.tickCount; }
};

// Only the NT platform has services to delete; elsewhere nothing is asked for.
TEST_F(ServiceStep, ServiceGoesOnNtOnly) {
    struct Case {
        const char* version;
        bool deleted;
    } const cases[] = {{"Win32s", false}, {"95", false}, {"98", false}, {"Me", false}, {"NT3", true},
                       {"NT4", true},     {"2000", true}, {"XP", true},  {"10", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        UseVersion(c.version);
        if (c.deleted) AddService();
        else Plan().Services.PushBack(kService);
        RemoveServices(*context_);
        EXPECT_FALSE(M().services.Exists(kService));
        EXPECT_EQ(c.deleted, context_->Outcome().RestartNeeded());
    }
}

// A running service is stopped before it is deleted, taking its time on the clock; it
// is then gone, not left marked for deletion while it runs.
TEST_F(ServiceStep, RunningServiceIsStoppedFirst) {
    AddService(vsim::kServiceRunning, 2500);
    const uint64_t began = Now();
    RemoveServices(*context_);
    EXPECT_FALSE(M().services.Exists(kService));
    EXPECT_TRUE(context_->Outcome().RestartNeeded());
    EXPECT_GE(Now() - began, 2500u);
    EXPECT_LT(Now() - began, 2500u + 1000u);
}

// The wait ends at the limit: a service that takes longer is deleted anyway and goes
// once it has stopped. A service that refuses the stop control is deleted at once,
// without waiting.
TEST_F(ServiceStep, StopWaitIsLimited) {
    struct Case {
        const char* name;
        uint32_t state;
        uint32_t stopTimeMs;
        bool acceptsStop;
        uint32_t stateAfter;
    } const cases[] = {
        {"takes longer than the limit", vsim::kServiceRunning, kServiceStopLimitMs + 60000, true,
         vsim::kServiceStopPending},
        {"takes no stop control", vsim::kServiceRunning, 0, false, vsim::kServiceRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseVersion("10");
        AddService(c.state, c.stopTimeMs).acceptsStop = c.acceptsStop;
        const uint64_t began = Now();
        RemoveServices(*context_);
        EXPECT_LE(Now() - began, c.acceptsStop ? uint64_t(kServiceStopLimitMs) + 1000u : 1000u);
        ASSERT_NE(nullptr, Find());
        EXPECT_TRUE(Find()->markedForDelete);
        EXPECT_EQ(c.stateAfter, M().services.StateOf(*Find()));
        EXPECT_TRUE(context_->Outcome().RestartNeeded());
    }
}

// A service still starting is waited for, then stopped and deleted.
TEST_F(ServiceStep, StartingServiceIsStoppedOnceRunning) {
    vsim::Service& s = AddService(vsim::kServiceStopped, 500);
    M().services.BeginPending(s, vsim::kServiceStartPending, 800);
    RemoveServices(*context_);
    EXPECT_FALSE(M().services.Exists(kService));
}

// Already marked for deletion: a restart again. Missing: left alone, no flag.
TEST_F(ServiceStep, MarkedServiceSetsTheFlagAndMissingOneDoesNot) {
    AddService().markedForDelete = true;
    M().services.Find(kService)->openHandles = 1;  // held open by another program
    RemoveServices(*context_);
    EXPECT_TRUE(context_->Outcome().RestartNeeded());

    UseVersion("10");
    Plan().Services.PushBack("NoSuchService");
    RemoveServices(*context_);
    EXPECT_FALSE(context_->Outcome().RestartNeeded());
}

// A service that another installed service needs, running or not, stays as it is: the
// other one would no longer start. One that only the plan's own services need goes
// with them.
TEST_F(ServiceStep, AServiceAnotherInstalledServiceNeedsStays) {
    for (uint32_t otherState : {vsim::kServiceRunning, vsim::kServiceStopped}) {
        SCOPED_TRACE(otherState);
        UseVersion("10");
        AddService(vsim::kServiceRunning);
        M().services.Add("ForeignService", otherState, vsim::kStartDemand, {kService});
        RemoveServices(*context_);
        ASSERT_NE(nullptr, Find());
        EXPECT_FALSE(Find()->markedForDelete);
        EXPECT_TRUE(M().services.IsRunning(kService));
        const OutcomeEntry* e = context_->Outcome().Find(ItemKind::Service, kService);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(KeptReason::InUse, e->reason);
        EXPECT_EQ("ForeignService", e->detail);
    }
    UseVersion("10");
    AddService(vsim::kServiceRunning);
    M().services.Add("VelHelper", vsim::kServiceStopped, vsim::kStartDemand, {kService});
    Plan().Services.PushBack("VelHelper");
    RemoveServices(*context_);
    EXPECT_EQ(nullptr, M().services.Find("VelHelper"));
    EXPECT_TRUE(Find() == nullptr || Find()->markedForDelete);
}

// Windows' own services stay whatever the script says: the spooler by name, and any
// service that shares a host process with others.
TEST_F(ServiceStep, WindowsOwnServicesStay) {
    for (const char* version : {"NT4", "10"}) {
        SCOPED_TRACE(version);
        UseVersion(version);
        vsim::Service& shared = M().services.Add("SharedHost", vsim::kServiceRunning, vsim::kStartAuto);
        shared.type = vsim::kServiceShareProcess;
        AddService(vsim::kServiceStopped);
        for (const char* s : {"Spooler", "spooler", "SharedHost"}) Plan().Services.PushBack(s);
        RemoveServices(*context_);
        EXPECT_TRUE(M().services.IsRunning("Spooler"));
        ASSERT_NE(nullptr, M().services.Find("SharedHost"));
        EXPECT_FALSE(M().services.Find("SharedHost")->markedForDelete);
        EXPECT_EQ(nullptr, Find()) << "the family's own service goes";
        for (const char* s : {"Spooler", "SharedHost"}) {
            const OutcomeEntry* e = context_->Outcome().Find(ItemKind::Service, s);
            ASSERT_NE(nullptr, e) << s;
            EXPECT_EQ(KeptReason::PartOfWindows, e->reason) << s;
        }
    }
}

}  // namespace
