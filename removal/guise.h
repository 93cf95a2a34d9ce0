// The aliasing tool (Guise): its program is found through the directories the family's
// installers recorded, and started with " /d" to take its aliased printers off the
// machine itself; the removal waits for it before it deletes printers.
#pragma once

#include <cstddef>

#include "core/handles.h"
#include "platform/win.h"

// Room for the tool's full path, terminator included.
constexpr size_t kGuisePathSize = 256;

// Looks for fileName in each directory recorded under the OEM paths key (a value of
// type REG_SZ each; a backslash is added when the directory has none at its end). A
// value that is not text, is empty, or does not fit, and a joined path that does not
// fit the path buffer, are passed over, never cut; the enumeration ends at the first
// answer other than success (or "more data" for a value too long). True, with the path
// in path (pathSize bytes), for the first directory where the file opens for reading.
bool FindGuiseProgram(char* path, size_t pathSize, const char* fileName);

// Starts the tool with the command line " /d". The owner of its process handle; an
// empty owner when the start failed. The thread handle is closed at once.
CKernelHandle StartGuiseProgram(const char* path);

// Whether the process still runs: its handle is not yet signalled (a wait of 0 ms).
// An exit code is no answer, since a tool may end with the value 259 itself.
bool GuiseProgramRunning(HANDLE process);
