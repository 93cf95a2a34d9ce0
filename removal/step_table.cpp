#include "removal/steps.h"

#include "removal/drivers.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveDrivers = RemoveDrivers;
    steps.AddOemDirectories = AddOemDirectories;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
