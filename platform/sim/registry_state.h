// The registry: the four roots with their keys and typed values, and the 32-bit view.
#pragma once

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct RegistryState {
};

void to_json(nlohmann::json& j, const RegistryState& s);
void from_json(const nlohmann::json& j, RegistryState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, RegistryState& s);

}  // namespace vsim
