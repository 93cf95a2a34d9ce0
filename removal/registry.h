// The registry step: the plan's registry items (keys, whole key trees where an item
// asks for one, and values), including the keys that printer and driver removal queued.
#pragma once

#include "platform/win.h"

class RemovalContext;

// Deletes the fixed program-groups key, then every item of the plan's RegistryKeys in
// reverse sorted order, so that a key's subkeys go before the key itself. Leaves the
// list sorted, de-duplicated and reversed. Nothing is reported.
void RemoveRegistryEntries(RemovalContext& ctx);

// Deletes subKey of root with all its subkeys; true when the key itself was deleted.
// A subkey that cannot be deleted stays, and its parents with it. A subKey that names
// the root itself (empty, or only backslashes) deletes nothing.
bool DeleteKeyTree(HKEY root, const char* subKey);

// Deletes subKey of root only when it has no subkey left, on every platform (Windows
// 9x would delete the whole tree); true when it was deleted.
bool DeleteKeyWithoutSubkeys(HKEY root, const char* subKey);
