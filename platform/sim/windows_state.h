// Windows of other programs (found by class, recording the messages they receive) and registered window messages; the program's own dialogs join this area later.
#pragma once

#include <nlohmann/json.hpp>

namespace vsim {

struct Machine;

struct WindowsState {
};

void to_json(nlohmann::json& j, const WindowsState& s);
void from_json(const nlohmann::json& j, WindowsState& s);

// Fills the state of a freshly installed machine (called by Machine::Fresh).
void SeedFresh(Machine& m, WindowsState& s);

}  // namespace vsim
