#include "removal/steps.h"

#include "removal/completion.h"
#include "removal/drivers.h"
#include "removal/files.h"
#include "removal/hooks.h"
#include "removal/ini_entries.h"
#include "removal/monitors.h"
#include "removal/print_processors.h"
#include "removal/printers.h"
#include "removal/registry.h"
#include "removal/services.h"
#include "removal/shortcuts.h"
#include "removal/startup_entries.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveSelectedPrinters = RemoveSelectedPrinters;
    steps.RemoveDrivers = RemoveDrivers;
    steps.CollectUsedDriverFiles = CollectUsedDriverFiles;
    steps.RemoveMonitors = RemoveMonitors;
    steps.RunHooks = RunHooks;
    steps.RemovePrintProcessors = RemovePrintProcessors;
    steps.RemoveServices = RemoveServices;
    steps.AddOemDirectories = AddOemDirectories;
    steps.RemoveShortcuts = RemoveShortcuts;
    steps.RemoveIniEntries = RemoveIniEntries;
    steps.RemoveLoadRunEntries = RemoveLoadRunEntries;
    steps.RemoveFiles = RemoveFiles;
    steps.RemoveRegistryEntries = RemoveRegistryEntries;
    steps.CompleteRemoval = CompleteRemoval;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
