#include "spooler_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const SpoolerState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, SpoolerState&) {}
void SeedFresh(Machine&, SpoolerState&) {}

}  // namespace vsim
