// A run without a user, for deployment tools: no window is shown and no message box
// waits. Each box's text goes to the run log with the answer given in the user's
// place (No to every question, the one that leaves the most in place; OK to every
// notice), and the display's pacing between steps falls away. The entry point turns
// it on once, before any window exists; it holds for the rest of the process.
#pragma once

#include <string>

#include "platform/win.h"

class CRunLog;

// Turns the unattended run on; log (may be null) receives the boxes and answers.
void BeginUnattended(CRunLog* log);
bool IsUnattended();
// The run's log, or null.
CRunLog* UnattendedLog();

// The answer given in the user's place to a box of that type, written to the log
// with the box's text.
int AnswerUnattended(const std::string& text, UINT uType);

// The interval of a timer that paces the display: as given, or the shortest a timer
// has in an unattended run.
UINT PacingInterval(UINT interactiveMs);

// After a tick of a paced sequence that moved it on: in an unattended run the next
// tick comes at once (posted), not at the timer's next turn. A tick that only waits
// leaves the next one to the timer.
void ContinueAtOnce(HWND hWnd, UINT_PTR nTimerId);

// For a window's procedure: in an unattended run a top-level window is kept from
// being shown (the flag that would show it is taken out of the position change).
// True when the message was a position change that was handled so.
bool KeepHiddenWhenUnattended(HWND hWnd, UINT uMsg, LPARAM lParam);
