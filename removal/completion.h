// The end of a removal: the message that the uninstall is complete or, when a step
// left work that only a restart of Windows 9x finishes, the question whether to
// restart now, and the restart itself.
#pragma once

#include "removal/context.h"

// Shows message 199, or asks question 200 on Windows 9x when a restart is needed and
// no companion uninstall follows (then restarts on Yes, and shows 201 when the system
// refuses). With both companion uninstalls to follow it shows nothing.
void CompleteRemoval(RemovalContext& ctx);

// Enables the shutdown privilege of the own process and asks Windows to restart;
// true when the restart was accepted. False, without a restart request, when the
// privilege cannot be enabled (the account does not hold it, or the system has no
// access tokens).
bool RebootWithPrivilege();
