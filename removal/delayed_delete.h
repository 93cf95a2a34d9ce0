// Deletion at the next start of Windows, for a file that is in use now. Each Windows
// version has its own mechanism:
//   Win32s, NT 3         the rename list "qwininit.ini" of the companion "qwininit.exe"
//                        beside the program (section "RENAME", key path, value "NUL")
//   Windows 95, 98, Me   WININIT.INI in the Windows directory ("NUL=" lines in "[RENAME]")
//   every other version  MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT
// Entries stay for the next start; whether that start carries them out is not known here.
#pragma once

#include "core/version.h"

// Schedules one file by the mechanism of the version.
void ScheduleDeleteAtRestart(const COSVersion& os, const char* path);

// Adds "NUL=" and the file's short path to the "[RENAME]" section of WININIT.INI (the
// file is read before long names exist), creating the file with that header when it is
// missing. A header is added when the file's last section is another one, and a line
// end first when the file does not end with one. Nothing is written when the file
// cannot be opened or read.
void ScheduleDeleteWininit(const char* path);

// Adds the file to the rename list when "qwininit.exe" lies beside the program; true
// when the entry was written. A path with "=" is refused: the list would read the text
// after it as the new name.
bool ScheduleDeleteRenameList(const char* path);
