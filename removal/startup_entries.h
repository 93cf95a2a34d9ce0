// The start-up-entry step: programs that the plan's DeleteLoadRun items name are no
// longer started at log-on.
#pragma once

struct RemovalContext;

// For each item Display,File Name (both required; enclosing double quotes removed)
// removes the start-up entry with RemoveStartupEntry.
void RemoveLoadRunEntries(RemovalContext& ctx);

// On Win32s removes the word command from the "Load" entry of WIN.INI's "windows"
// section (the entry is written back in lower case); elsewhere deletes the value
// valueName of the Run key (text 51) under HKEY_LOCAL_MACHINE, whatever its data.
// True when something was changed.
bool RemoveStartupEntry(RemovalContext& ctx, const char* valueName, const char* command);
