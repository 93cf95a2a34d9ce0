#include "windows_state.h"

#include "machine.h"

namespace vsim {

void to_json(nlohmann::json& j, const WindowsState&) { j = nlohmann::json::object(); }
void from_json(const nlohmann::json&, WindowsState&) {}
void SeedFresh(Machine&, WindowsState&) {}

}  // namespace vsim
