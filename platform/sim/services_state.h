// The service control manager: services with state, start type and deletion mark.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace vsim {

struct Machine;

// Service states and start types with their documented values.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;
constexpr uint32_t kServicePaused = 7;
constexpr uint32_t kStartBoot = 0;
constexpr uint32_t kStartSystem = 1;
constexpr uint32_t kStartAuto = 2;
constexpr uint32_t kStartDemand = 3;
constexpr uint32_t kStartDisabled = 4;
constexpr uint32_t kErrorRequestTimeout = 1053;
constexpr uint32_t kErrorDatabaseLocked = 1055;
// How long the service manager waits for a service's process to answer a start, unless
// HKLM\SYSTEM\CurrentControlSet\Control "ServicesPipeTimeout" says otherwise.
constexpr uint32_t kDefaultPipeTimeoutMs = 30000;
constexpr uint32_t kServiceOwnProcess = 0x10;
constexpr uint32_t kServiceShareProcess = 0x20;

struct Service {
    std::string displayName;
    std::string binaryPath;
    uint32_t type = kServiceOwnProcess;
    uint32_t startType = kStartDemand;
    // kServiceStopped, kServiceRunning, kServicePaused, or one of the two pending
    // states on the way: a stop request leaves the service stop-pending for stopTimeMs
    // and a start request start-pending for startTimeMs of the machine's clock.
    uint32_t state = kServiceStopped;
    // Tick count at which a pending state becomes stopped or running.
    uint64_t settlesAt = 0;
    // How long the service takes to stop and to start, in milliseconds; 0 changes
    // the state within the request.
    uint32_t stopTimeMs = 0;
    uint32_t startTimeMs = 0;
    // Whether the service takes the stop control (a service that does not
    // answers ControlService with 1052).
    bool acceptsStop = true;
    // The next refusedStarts start requests that would start the service are refused
    // with refusalError: ERROR_SERVICE_DATABASE_LOCKED (1055) at once, as a service
    // manager still busy with the services of the system start refuses them, or
    // ERROR_SERVICE_REQUEST_TIMEOUT (1053) after the manager's pipe timeout, as when
    // the service's process does not answer in time. The service stays stopped.
    uint32_t refusedStarts = 0;
    uint32_t refusalError = kErrorDatabaseLocked;
    // Names of the services this one needs running.
    std::vector<std::string> dependencies;
    // DeleteService was called: the service goes once it is stopped and its
    // last handle is closed.
    bool markedForDelete = false;
    // Handles open on this service; program state, not saved.
    int openHandles = 0;
};

struct ServicesState {
    std::map<std::string, Service, CiLess> services;
    // OpenSCManagerA calls the program made, answered or not (on 9x none is); program
    // state, not saved.
    int managerOpenCalls = 0;
    // The machine's virtual clock, which pending states are measured on (set by the
    // machine that holds this state; without one the clock stands at 0).
    const uint64_t* clock = nullptr;

    uint64_t Now() const { return clock ? *clock : 0; }
    // The state of a service now: a pending state whose time has passed is final.
    uint32_t StateOf(const Service& s) const;
    // Makes the pending states whose time has passed final (and lets services marked
    // for deletion go when that stopped them).
    void Settle();
    // Puts a service into a pending state that settles after ms milliseconds.
    void BeginPending(Service& s, uint32_t pendingState, uint32_t ms);

    // --- Builders and queries for tests and other areas. ---

    // Adds or replaces a service.
    Service& Add(const std::string& name, uint32_t state = kServiceStopped, uint32_t startType = kStartDemand,
                 std::vector<std::string> dependencies = {});
    Service* Find(const std::string& name);
    const Service* Find(const std::string& name) const;
    // False too for a service that its stop has let go (marked for deletion, no handle).
    bool Exists(const std::string& name) const;
    bool IsRunning(const std::string& name) const;
    // Sets the state of an existing service at once (a stopped service that is marked
    // for deletion and has no open handle goes).
    void SetState(const std::string& name, uint32_t state);
    // Removes the services that are marked for deletion, stopped and no longer open.
    void Reap();
    // Names of the running services that depend on this one.
    std::vector<std::string> RunningDependents(const std::string& name) const;
};

void to_json(nlohmann::json& j, const ServicesState& s);
// A service given as null is removed; a partial service object changes only the
// fields it names.
void from_json(const nlohmann::json& j, ServicesState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, ServicesState& s);

// The time the service manager gives a service's process to answer a start.
uint32_t ServicePipeTimeoutMs(const Machine& m);

// Machine facts the service control manager depends on.
bool SvcIsNt(const Machine& m);
bool SvcIsAdministrator(const Machine& m);

}  // namespace vsim
