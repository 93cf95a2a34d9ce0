#include "removal/steps.h"

#include "removal/completion.h"
#include "removal/shortcuts.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    steps.RemoveShortcuts = RemoveShortcuts;
    steps.CompleteRemoval = CompleteRemoval;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
