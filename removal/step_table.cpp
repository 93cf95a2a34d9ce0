#include "removal/steps.h"

#include "removal/ini_entries.h"
#include "removal/printers.h"
#include "removal/registry.h"
#include "removal/startup_entries.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveSelectedPrinters = RemoveSelectedPrinters;
    steps.RemoveIniEntries = RemoveIniEntries;
    steps.RemoveLoadRunEntries = RemoveLoadRunEntries;
    steps.RemoveRegistryEntries = RemoveRegistryEntries;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
