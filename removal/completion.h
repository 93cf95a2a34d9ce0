// The end of a removal, read from the outcome record: the message that the uninstall
// is complete or, when a step left work that only a restart of Windows 9x finishes,
// the question whether to restart now, and the restart itself; when something planned
// stayed, a message that says what, and why; when the spooler could not be started
// again, a message that says how to start it.
#pragma once

#include <string>

#include "removal/context.h"

// Items of one kind named by the incomplete message; further ones are counted.
constexpr size_t kNamesPerKind = 3;

// The message that the removal is not complete: message 230, then per kind with items
// that stayed its name and count, and the first few names with their reasons. Empty
// when everything the steps acted on went.
std::string IncompleteMessage(const CRemovalOutcome& outcome, CStringLoader& text);

// The note that follows the end message when the scripts named parts of Windows:
// message 238 and those items, each with its kind. Empty when there were none.
std::string RefusedAsWindowsNote(const CRemovalOutcome& outcome, CStringLoader& text);

// When something stayed, the incomplete message; when the spooler did not start again,
// message 237. Then, when nothing stayed: message 199, or question 200 on Windows 9x
// when a restart is needed and no companion uninstall follows (then restarts on Yes,
// and shows 201 when the system refuses). The done message carries the note of what was
// refused as part of Windows. With both companion uninstalls to follow and nothing that
// stayed, only the spooler's message (and the note, alone).
void CompleteRemoval(RemovalContext& ctx);

// Enables the shutdown privilege of the own process and asks Windows to restart;
// true when the restart was accepted. False, without a restart request, when the
// privilege cannot be enabled (the account does not hold it, or the system has no
// access tokens).
bool RebootWithPrivilege();
