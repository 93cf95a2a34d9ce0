#include "services_state.h"

#include <stdexcept>

#include "machine.h"

namespace vsim {

Service& ServicesState::Add(const std::string& name, uint32_t state, uint32_t startType,
                            std::vector<std::string> dependencies) {
    Service& s = services[name];
    s = Service{};
    s.displayName = name;
    s.binaryPath = "C:\\windows\\system32\\" + name + ".exe";
    s.state = state;
    s.startType = startType;
    s.dependencies = std::move(dependencies);
    return s;
}

Service* ServicesState::Find(const std::string& name) {
    auto it = services.find(name);
    return it == services.end() ? nullptr : &it->second;
}

const Service* ServicesState::Find(const std::string& name) const {
    auto it = services.find(name);
    return it == services.end() ? nullptr : &it->second;
}

bool ServicesState::Exists(const std::string& name) const {
    const Service* s = Find(name);
    return s && !(s->markedForDelete && StateOf(*s) == kServiceStopped && s->openHandles <= 0);
}

bool ServicesState::IsRunning(const std::string& name) const {
    const Service* s = Find(name);
    return s && StateOf(*s) == kServiceRunning;
}

uint32_t ServicesState::StateOf(const Service& s) const {
    if (Now() < s.settlesAt) return s.state;
    if (s.state == kServiceStopPending) return kServiceStopped;
    if (s.state == kServiceStartPending) return kServiceRunning;
    return s.state;
}

void ServicesState::Settle() {
    for (auto& kv : services) kv.second.state = StateOf(kv.second);
    Reap();
}

void ServicesState::BeginPending(Service& s, uint32_t pendingState, uint32_t ms) {
    s.state = pendingState;
    s.settlesAt = Now() + ms;
    Settle();
}

void ServicesState::SetState(const std::string& name, uint32_t state) {
    if (Service* s = Find(name)) {
        s->state = state;
        s->settlesAt = 0;
    }
    Reap();
}

void ServicesState::Reap() {
    for (auto it = services.begin(); it != services.end();) {
        const Service& s = it->second;
        if (s.markedForDelete && StateOf(s) == kServiceStopped && s.openHandles <= 0)
            it = services.erase(it);
        else
            ++it;
    }
}

std::vector<std::string> ServicesState::RunningDependents(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& kv : services) {
        if (StateOf(kv.second) == kServiceStopped) continue;
        for (const auto& d : kv.second.dependencies)
            if (EqualsCi(d, name)) {
                out.push_back(kv.first);
                break;
            }
    }
    return out;
}

// --- JSON ---

static const char* StateName(uint32_t state) {
    switch (state) {
    case kServiceRunning: return "running";
    case kServicePaused: return "paused";
    case kServiceStopPending: return "stop-pending";
    case kServiceStartPending: return "start-pending";
    default: return "stopped";
    }
}

static uint32_t StateFromName(const std::string& name) {
    if (EqualsCi(name, "running")) return kServiceRunning;
    if (EqualsCi(name, "paused")) return kServicePaused;
    if (EqualsCi(name, "stopped")) return kServiceStopped;
    if (EqualsCi(name, "stop-pending")) return kServiceStopPending;
    if (EqualsCi(name, "start-pending")) return kServiceStartPending;
    throw std::runtime_error("unknown service state \"" + name + "\"");
}

static const char* const kStartNames[] = {"boot", "system", "auto", "demand", "disabled"};

static uint32_t StartFromName(const std::string& name) {
    for (uint32_t i = 0; i < 5; ++i)
        if (EqualsCi(name, kStartNames[i])) return i;
    throw std::runtime_error("unknown service start type \"" + name + "\"");
}

static std::string TypeName(uint32_t type) {
    switch (type) {
    case 0x01: return "kernel";
    case 0x02: return "filesystem";
    case kServiceOwnProcess: return "own";
    case kServiceShareProcess: return "share";
    default: return std::to_string(type);
    }
}

static uint32_t TypeFromJson(const nlohmann::json& j) {
    if (j.is_number()) return j.get<uint32_t>();
    std::string name = j.get<std::string>();
    if (EqualsCi(name, "kernel")) return 0x01;
    if (EqualsCi(name, "filesystem")) return 0x02;
    if (EqualsCi(name, "own")) return kServiceOwnProcess;
    if (EqualsCi(name, "share")) return kServiceShareProcess;
    throw std::runtime_error("unknown service type \"" + name + "\"");
}

void to_json(nlohmann::json& j, const ServicesState& s) {
    j = nlohmann::json::object();
    for (const auto& kv : s.services) {
        const Service& v = kv.second;
        uint32_t state = s.StateOf(v);
        nlohmann::json& o = j[kv.first];
        o = {{"displayName", v.displayName},
             {"binaryPath", v.binaryPath},
             {"type", TypeName(v.type)},
             {"start", v.startType < 5 ? kStartNames[v.startType] : "demand"},
             {"state", StateName(state)},
             {"stopTimeMs", v.stopTimeMs},
             {"startTimeMs", v.startTimeMs},
             {"acceptsStop", v.acceptsStop},
             {"dependencies", v.dependencies},
             {"markedForDelete", v.markedForDelete}};
        // A pending state carries the tick count at which it ends.
        if (state == kServiceStopPending || state == kServiceStartPending) o["settlesAt"] = v.settlesAt;
        if (v.refusedStarts) {
            o["refusedStarts"] = v.refusedStarts;
            o["refusalError"] = v.refusalError;
        }
    }
}

void from_json(const nlohmann::json& j, ServicesState& s) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_null()) {
            s.services.erase(it.key());
            continue;
        }
        const nlohmann::json& o = it.value();
        Service* existing = s.Find(it.key());
        Service& v = existing ? *existing : s.Add(it.key());
        if (o.contains("displayName")) v.displayName = o.at("displayName").get<std::string>();
        if (o.contains("binaryPath")) v.binaryPath = o.at("binaryPath").get<std::string>();
        if (o.contains("type")) v.type = TypeFromJson(o.at("type"));
        if (o.contains("start")) v.startType = StartFromName(o.at("start").get<std::string>());
        if (o.contains("stopTimeMs")) v.stopTimeMs = o.at("stopTimeMs").get<uint32_t>();
        if (o.contains("startTimeMs")) v.startTimeMs = o.at("startTimeMs").get<uint32_t>();
        if (o.contains("state")) {
            v.state = StateFromName(o.at("state").get<std::string>());
            // A pending state without its end lasts the service's own time from now.
            v.settlesAt = 0;
            if (v.state == kServiceStopPending) v.settlesAt = s.Now() + v.stopTimeMs;
            if (v.state == kServiceStartPending) v.settlesAt = s.Now() + v.startTimeMs;
        }
        if (o.contains("settlesAt")) v.settlesAt = o.at("settlesAt").get<uint64_t>();
        if (o.contains("acceptsStop")) v.acceptsStop = o.at("acceptsStop").get<bool>();
        if (o.contains("dependencies")) v.dependencies = o.at("dependencies").get<std::vector<std::string>>();
        if (o.contains("markedForDelete")) v.markedForDelete = o.at("markedForDelete").get<bool>();
        if (o.contains("refusedStarts")) v.refusedStarts = o.at("refusedStarts").get<uint32_t>();
        if (o.contains("refusalError")) {
            v.refusalError = o.at("refusalError").get<uint32_t>();
            if (v.refusalError != kErrorDatabaseLocked && v.refusalError != kErrorRequestTimeout)
                throw std::runtime_error("refusalError of a start is 1055 or 1053, not " +
                                         std::to_string(v.refusalError));
        }
    }
}

void SeedFresh(Machine& m, ServicesState& s) {
    s.services.clear();
    // Windows 9x and Win32s have no service control manager.
    if (!SvcIsNt(m)) return;
    Service& rpc = s.Add("RpcSs", kServiceRunning, kStartAuto);
    rpc.displayName = "Remote Procedure Call (RPC)";
    rpc.binaryPath = "C:\\windows\\system32\\svchost.exe -k rpcss";
    rpc.type = kServiceShareProcess;
    rpc.acceptsStop = false;

    Service& spooler = s.Add("Spooler", kServiceRunning, kStartAuto, {"RPCSS"});
    spooler.displayName = "Print Spooler";
    spooler.binaryPath = "C:\\windows\\system32\\spoolsv.exe";
    // About what a spooler with a few printers takes to close its queues and to load
    // its drivers and monitors again.
    spooler.stopTimeMs = 1500;
    spooler.startTimeMs = 1000;

    // A demand-start service that needs the spooler: stopped on a fresh machine,
    // so it does not hold the spooler up.
    Service& fax = s.Add("Fax", kServiceStopped, kStartDemand, {"Spooler"});
    fax.displayName = "Fax";
    fax.binaryPath = "C:\\windows\\system32\\fxssvc.exe";
    fax.stopTimeMs = 500;
    fax.startTimeMs = 500;
}

uint32_t ServicePipeTimeoutMs(const Machine& m) {
    uint32_t type = 0;
    std::string bytes;
    if (m.registry.GetRaw("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", &type, &bytes) &&
        type == 4 /*REG_DWORD*/ && bytes.size() == 4) {
        uint32_t ms = 0;
        for (int i = 3; i >= 0; --i) ms = ms << 8 | uint8_t(bytes[size_t(i)]);
        return ms;
    }
    return kDefaultPipeTimeoutMs;
}

bool SvcIsNt(const Machine& m) { return m.system.IsNT(); }

// Access checks grant administrator rights only through an enabled Administrators
// group: the filtered token of a non-elevated administrator holds it for deny only.
bool SvcIsAdministrator(const Machine& m) {
    const TokenGroup* admins = m.system.token.FindGroup("S-1-5-32-544");
    return admins && (admins->attributes & group::kUseForDenyOnly) == 0 &&
           (admins->attributes & group::kEnabled) != 0;
}

}  // namespace vsim
