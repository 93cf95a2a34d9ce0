// The simulated Windows machine that the host build's platform operations act on.
// Tests build one in code or load it from a JSON file, install it, run the program's
// code against it, and compare the result with an expected machine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dde_state.h"
#include "files_state.h"
#include "handles.h"
#include "registry_state.h"
#include "services_state.h"
#include "spooler_state.h"
#include "system_state.h"
#include "windows_state.h"

namespace vsim {

struct Machine {
    SystemState system;
    FileSystemState files;
    RegistryState registry;
    ServicesState services;
    SpoolerState spooler;
    WindowsState windows;
    ProgmanState progman;
    // Open handles belong to the running program, not to the machine's description:
    // they are neither saved nor compared.
    HandleTable handles;

    // The services measure their pending states on the system's clock, so a machine
    // stays where it was made.
    Machine() { services.clock = &system.tickCount; }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // A freshly installed machine of a Windows version ("10" is Windows 10 x64; the names
    // are those of VersionPresetNames) with the spooler running and no printers.
    // modulePath, when given, is where the program runs from (and its file lies).
    static std::unique_ptr<Machine> Fresh(const std::string& version = "10", const std::string& modulePath = "");

    nlohmann::json ToJson() const;
    // Missing sections keep the values of a fresh machine, so a fixture names only
    // what matters to its test.
    static std::unique_ptr<Machine> FromJson(const nlohmann::json& j);
    static std::unique_ptr<Machine> Load(const std::string& path);
    void Save(const std::string& path) const;
};

// Readable differences between two machines, one line each, such as
//   + registry.HKEY_LOCAL_MACHINE.SOFTWARE.Vel
//   - files.C:\windows\system32\vlaser.dll
//   ~ services.Spooler.state: "running" -> "stopped"
// Empty when the machines are alike.
std::vector<std::string> Diff(const Machine& before, const Machine& after);
std::vector<std::string> DiffJson(const nlohmann::json& before, const nlohmann::json& after);

// The machine the platform operations act on. A fresh machine is installed on
// first use; tests install their own.
Machine& Current();
void Install(std::unique_ptr<Machine> machine);

}  // namespace vsim
