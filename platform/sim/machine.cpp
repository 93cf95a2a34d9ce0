#include "machine.h"

#include <fstream>
#include <stdexcept>

namespace vsim {

std::unique_ptr<Machine> Machine::Fresh(const std::string& version, const std::string& modulePath) {
    auto m = std::make_unique<Machine>();
    // The system record comes first: the other areas lay out their directories,
    // keys and services from its version and paths.
    SeedFresh(*m, m->system);
    SelectVersion(m->system, version);
    if (!modulePath.empty()) m->system.modulePath = modulePath;
    SeedFresh(*m, m->files);
    SeedFresh(*m, m->registry);
    SeedFresh(*m, m->services);
    SeedFresh(*m, m->spooler);
    SeedFresh(*m, m->windows);
    SeedFresh(*m, m->progman);
    return m;
}

nlohmann::json Machine::ToJson() const {
    nlohmann::json j;
    // The fresh layout it was made from; everything else is described in full.
    j["preset"] = system.preset;
    j["system"] = system;
    j["files"] = files;
    j["registry"] = registry;
    j["services"] = services;
    j["spooler"] = spooler;
    j["windows"] = windows;
    j["progman"] = progman;
    return j;
}

std::unique_ptr<Machine> Machine::FromJson(const nlohmann::json& j) {
    // A machine of another Windows version starts from that version's fresh layout.
    std::string version = "10";
    if (j.contains("system") && j.at("system").contains("preset"))
        version = j.at("system").at("preset").get<std::string>();
    else if (j.contains("preset"))
        version = j.at("preset").get<std::string>();
    // The program's own file is laid out where the description puts the program.
    std::string modulePath;
    if (j.contains("system") && j.at("system").is_object() && j.at("system").contains("modulePath"))
        modulePath = j.at("system").at("modulePath").get<std::string>();
    auto m = Fresh(version, modulePath);
    if (j.contains("system")) from_json(j.at("system"), m->system);
    if (j.contains("files")) from_json(j.at("files"), m->files);
    if (j.contains("registry")) from_json(j.at("registry"), m->registry);
    if (j.contains("services")) from_json(j.at("services"), m->services);
    if (j.contains("spooler")) from_json(j.at("spooler"), m->spooler);
    // A job described as printing prints from the moment the machine is loaded.
    StartPrintingJobs(*m);
    if (j.contains("windows")) from_json(j.at("windows"), m->windows);
    if (j.contains("progman")) from_json(j.at("progman"), m->progman);
    // Older machine files listed delayed file operations in the file area; they are
    // kept in the registry now, where Windows keeps them.
    if (j.contains("files") && j.at("files").contains("pendingOperations"))
        for (const auto& op : j.at("files").at("pendingOperations"))
            AddPendingFileOperation(*m, {op.value("path", std::string()), op.value("newPath", std::string())});
    AddMissingRegistryTraces(*m);
    return m;
}

std::unique_ptr<Machine> Machine::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read machine file " + path);
    nlohmann::json j;
    in >> j;
    return FromJson(j);
}

void Machine::Save(const std::string& path) const {
    std::ofstream out(path);
    if (!out) throw std::runtime_error("cannot write machine file " + path);
    out << ToJson().dump(2) << "\n";
}

static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
}

static void DiffInto(const nlohmann::json& a, const nlohmann::json& b, const std::string& path,
                     std::vector<std::string>& out) {
    if (a == b) return;
    if (a.is_object() && b.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                out.push_back("- " + Join(path, it.key()));
            else
                DiffInto(it.value(), b.at(it.key()), Join(path, it.key()), out);
        }
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) out.push_back("+ " + Join(path, it.key()));
        return;
    }
    if (a.is_array() && b.is_array()) {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) DiffInto(a[i], b[i], path + "[" + std::to_string(i) + "]", out);
        for (size_t i = n; i < a.size(); ++i)
            out.push_back("- " + path + "[" + std::to_string(i) + "] " + a[i].dump());
        for (size_t i = n; i < b.size(); ++i)
            out.push_back("+ " + path + "[" + std::to_string(i) + "] " + b[i].dump());
        return;
    }
    out.push_back("~ " + path + ": " + a.dump() + " -> " + b.dump());
}

std::vector<std::string> DiffJson(const nlohmann::json& before, const nlohmann::json& after) {
    std::vector<std::string> out;
    DiffInto(before, after, "", out);
    return out;
}

std::vector<std::string> Diff(const Machine& before, const Machine& after) {
    // The virtual clock moves with every wait and poll; what a run did is the rest.
    nlohmann::json a = before.ToJson(), b = after.ToJson();
    a["system"].erase("tickCount");
    b["system"].erase("tickCount");
    return DiffJson(a, b);
}

static std::unique_ptr<Machine>& Slot() {
    static std::unique_ptr<Machine> current;
    return current;
}

Machine& Current() {
    auto& slot = Slot();
    if (!slot) slot = Machine::Fresh();
    return *slot;
}

void Install(std::unique_ptr<Machine> machine) { Slot() = std::move(machine); }

}  // namespace vsim
