// The file step: the plan's files deleted from the system directories (directly), the
// driver directories (two levels deep) and the family's OEM directories (three levels
// deep, emptied subdirectories removed), then the family's OEM INF files. A file in use
// is scheduled for deletion at the next start and the run notes that a restart is
// needed. Files that a driver still installed uses are never deleted.
#pragma once

#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "removal/context.h"

// The file step (run only when no printer of the family stays).
void RemoveFiles(RemovalContext& ctx);

// Deletes every copy of a file name (a directory part is ignored) in the searched
// directories; sets bRestartNeeded when a copy had to be scheduled.
void RemoveFileEverywhere(RemovalContext& ctx, const char* name);

// Deletes every file called name in a directory tree, down to depth levels of
// subdirectories; with removeDirectories, subdirectories left empty go too. A path in
// keep (a full path, or a bare file name for any directory) is never deleted. The tree
// walk does not enter reparse points, and a directory that is empty, relative or a
// drive root is not searched at all. True when at least one copy had to be scheduled.
bool DeleteFileInTree(const COSVersion& os, const char* directory, const char* name, int depth,
                      bool removeDirectories, const CTextList* keep = nullptr);

// Deletes one file after clearing its read-only, hidden and system attributes; a file
// that is there but cannot be deleted is scheduled for the next start. A missing file
// or path (2, 3) is nothing to do, and a directory is never taken for the file. True
// when the file had to be scheduled.
bool DeleteOrScheduleFile(const COSVersion& os, const char* path);

// DeleteOrScheduleFile with the run's version; setRestart says whether a scheduled
// file sets bRestartNeeded (the shortcut step does not ask for a restart).
bool DeleteOneFile(RemovalContext& ctx, const char* path, bool setRestart);

// Deletes the OEM INF file found in infDirectory, with its precompiled companion
// (".PNF"), when its line nOemInfMatchLine begins with szOemInfMatchText
// (case-sensitive). An empty match text or a line number below 1 matches nothing.
void RemoveOemInfIfMatching(RemovalContext& ctx, const WIN32_FIND_DATAA& findData, const char* infDirectory);

// Fills ctx.usedDriverFiles with the driver, data, configuration, help and dependent
// files of every driver installed in the environments none (the local default),
// "Windows NT x86" and "Windows 4.0", while the spooler runs (after the driver step).
void CollectUsedDriverFiles(RemovalContext& ctx);
