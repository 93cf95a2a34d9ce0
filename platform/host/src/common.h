// What every host source needs: the machine the calls work on, and the way a call
// fails.
#pragma once

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace vhost {

// The simulated machine installed for this run.
inline vsim::Machine& M() { return vsim::Current(); }

// Sets the last error and gives FALSE, the failure result of most calls.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

}  // namespace vhost
