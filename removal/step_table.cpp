#include "removal/steps.h"

#include "removal/files.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.CollectUsedDriverFiles = CollectUsedDriverFiles;
    steps.RemoveFiles = RemoveFiles;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
