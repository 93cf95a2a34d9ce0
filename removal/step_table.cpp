#include "removal/steps.h"

#include "removal/completion.h"
#include "removal/ini_entries.h"
#include "removal/registry.h"
#include "removal/shortcuts.h"
#include "removal/startup_entries.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveShortcuts = RemoveShortcuts;
    steps.RemoveIniEntries = RemoveIniEntries;
    steps.RemoveLoadRunEntries = RemoveLoadRunEntries;
    steps.RemoveRegistryEntries = RemoveRegistryEntries;
    steps.CompleteRemoval = CompleteRemoval;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
