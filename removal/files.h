// The file step: the plan's files deleted from the system directories (directly), the
// driver directories (two levels deep) and the family's OEM directories (three levels
// deep, emptied subdirectories removed), then the family's OEM INF files. A file in use
// is scheduled for deletion at the next start and the run notes that a restart is
// needed. Files that a driver still installed uses are never deleted.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"
#include "core/version.h"
#include "platform/win.h"
#include "removal/context.h"

// A path that a kept item names (a file, or a folder), with that item for the record.
struct KeptPath {
    std::string path;
    std::string item;
};

// The first of kept that is path itself or lies inside it, null when none is: deleting
// or pruning path would take what a kept item names with it. Paths compare ignoring
// case, "/" as "\", with doubled and trailing separators dropped.
const KeptPath* KeptPathWithin(const std::vector<KeptPath>& kept, const std::string& path);

// The file step (run only when no printer of the family stays).
void RemoveFiles(RemovalContext& ctx);

// Deletes every copy of a file name (a directory part is ignored) in the searched
// directories; records each copy in the outcome (a scheduled one asks for a restart).
// A name that a kept Files item names stays everywhere, and no OEM directory that holds
// a path a kept item names (a file the drivers still installed use, a kept item written
// with its full path) is pruned; the record names the kept item.
void RemoveFileEverywhere(RemovalContext& ctx, const char* name);

// Deletes every file called name in a directory tree, down to depth levels of
// subdirectories; with removeDirectories, subdirectories left empty go too, but none
// that is or holds one of keptPaths. A path in keep (a full path, or a bare file name
// for any directory) is never deleted. The tree walk does not enter reparse points,
// and a directory that is empty, relative or a drive root is not searched at all. True
// when at least one copy had to be scheduled. Each copy deleted, scheduled or kept is
// recorded in outcome when one is given, and so is a directory left for a kept path.
bool DeleteFileInTree(const COSVersion& os, const char* directory, const char* name, int depth,
                      bool removeDirectories, const CTextList* keep = nullptr, CRemovalOutcome* outcome = nullptr,
                      const std::vector<KeptPath>* keptPaths = nullptr);

// Deletes one file after clearing its read-only, hidden and system attributes; a file
// that is there but cannot be deleted is scheduled for the next start. A missing file
// or path (2, 3) is nothing to do, and a directory is never taken for the file. True
// when the file had to be scheduled. What became of it is recorded in outcome (when
// given) as an item of that kind.
bool DeleteOrScheduleFile(const COSVersion& os, const char* path, CRemovalOutcome* outcome = nullptr,
                          ItemKind kind = ItemKind::File);

// DeleteOrScheduleFile with the run's version, recorded in the run's outcome.
bool DeleteOneFile(RemovalContext& ctx, const char* path, ItemKind kind = ItemKind::File);

// Deletes the OEM INF file found in infDirectory, with its precompiled companion
// (".PNF"), when its line nOemInfMatchLine begins with szOemInfMatchText
// (case-sensitive). An empty match text or a line number below 1 matches nothing.
void RemoveOemInfIfMatching(RemovalContext& ctx, const WIN32_FIND_DATAA& findData, const char* infDirectory);

// Fills ctx.UsedDriverFiles() with the driver, data, configuration, help and dependent
// files of every driver installed in the environments none (the local default),
// "Windows NT x86" and "Windows 4.0", while the spooler runs (after the driver step).
void CollectUsedDriverFiles(RemovalContext& ctx);
