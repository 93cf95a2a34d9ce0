#include "removal/steps.h"

namespace {

RemovalSteps MakeDefaultSteps() {
    RemovalSteps steps;
    return steps;
}

}  // namespace

const RemovalSteps& DefaultRemovalSteps() {
    static const RemovalSteps steps = MakeDefaultSteps();
    return steps;
}
