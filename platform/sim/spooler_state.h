// The print spooler: printers and connections, printer data, jobs, drivers per environment, monitors, print processors, directories, and whether the spooler answers.
#pragma once

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct SpoolerState {
};

void to_json(nlohmann::json& j, const SpoolerState& s);
void from_json(const nlohmann::json& j, SpoolerState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, SpoolerState& s);

}  // namespace vsim
