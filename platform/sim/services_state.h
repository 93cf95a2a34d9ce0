// The service control manager: services with state, start type and deletion mark.
#pragma once

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct ServicesState {
};

void to_json(nlohmann::json& j, const ServicesState& s);
void from_json(const nlohmann::json& j, ServicesState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, ServicesState& s);

}  // namespace vsim
