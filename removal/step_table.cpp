#include "removal/steps.h"

#include "removal/hooks.h"
#include "removal/monitors.h"
#include "removal/print_processors.h"
#include "removal/services.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveMonitors = RemoveMonitors;
    steps.RunHooks = RunHooks;
    steps.RemovePrintProcessors = RemovePrintProcessors;
    steps.RemoveServices = RemoveServices;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
