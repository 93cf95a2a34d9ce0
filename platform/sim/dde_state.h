// The Program Manager as a DDE server: its program groups with their items, and the
// commands it carries out for an execute transaction on service and topic "PROGMAN".
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "text.h"

namespace vsim {

struct Machine;

struct ProgmanState {
    // Whether the Program Manager runs (and so answers DDE). It runs on Win32s, where
    // it is the shell; the later systems' shells are not simulated as DDE servers.
    bool running = false;
    // Group name to item names in the order they were added; names ignore case.
    std::map<std::string, std::vector<std::string>, CiLess> groups;

    // What the Program Manager shows, not part of the machine's description: the
    // group that AddItem and DeleteItem act on, and the place ReplaceItem freed.
    std::string activeGroup;
    long replacePosition = -1;

    // Carries out an execute string of one or more "[Command(arguments)]"; stops at
    // the first command that fails. True when every command succeeded.
    bool Execute(const std::string& commands);
    // One command with its arguments (quotes removed). The commands:
    //   CreateGroup(group[,...])       creates the group when missing; it becomes active
    //   ShowGroup(group,show[,...])    the group must exist; it becomes active
    //   DeleteGroup(group[,...])       the group must exist; it goes with its items
    //   AddItem(command[,name,...])    adds to the active group; the name defaults to
    //                                  the command's file name without extension
    //   DeleteItem(name)               the item must be in the active group
    //   ReplaceItem(name)              deletes it; the next AddItem takes its place
    // (The common-group flag of the later shells is accepted and not looked at.)
    bool Run(const std::string& command, const std::vector<std::string>& args);
};

// JSON form: {"running": true, "groups": {"Main": ["File Manager", ...], ...}}.
void to_json(nlohmann::json& j, const ProgmanState& s);
void from_json(const nlohmann::json& j, ProgmanState& s);

// Win32s machines start with the Program Manager running and its standard groups.
void SeedFresh(Machine& m, ProgmanState& s);

}  // namespace vsim
