// The shortcut step: the shortcuts the plan names go from the program groups of both
// Programs menus (and, for log-on programs, from the Startup folders), and a program
// group named without a shortcut goes once its folder is empty. On Win32s the Program
// Manager deletes the group items over DDE instead.
#pragma once

#include "removal/context.h"

// Handles the plan's Shortcuts list ("Program Group[,Shortcut Description[,Special
// Location]]"), from the last item to the first after sorting, so that the items of
// a group come before the item that removes the group's folder. A group name that
// would leave the Programs folders (a drive, a leading backslash, a ".." component),
// or a name that does not fit its field, is passed over.
void RemoveShortcuts(RemovalContext& ctx);

// Asks the Program Manager to show group and delete item from it, each command in a
// conversation of its own; true when both commands were accepted. A name that would
// change the commands (holding "[", "]", "(", ")", a quote or a comma) or that does not
// fit the command text (a group of more than 48, an item of more than 49 characters)
// is refused without a conversation.
bool ProgmanDeleteItem(const char* group, const char* item);

// True when the directory holds nothing but "." and "..", or cannot be enumerated at
// all (a missing directory). A path of fewer than 4 characters (a drive root such as
// "C:\") and one too long to enumerate count as not empty.
bool IsDirectoryEmpty(const char* path);
