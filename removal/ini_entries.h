// The INI step: the plan's DeleteIni items, each removing one line of a section of an
// INI file in the Windows directory.
#pragma once

class RemovalContext;

// For each item file,section,entry (fields as written; a fourth and later ones are
// ignored) removes the first line of that section that begins with entry (followed by
// "=", ",", a blank, a tab or the line's end: a longer name is another entry) from the file
// of that name in the Windows directory. On NT the sections of WIN.INI that the system
// keeps in the registry are edited through the profile functions instead.
void RemoveIniEntries(RemovalContext& ctx);

// Whether the INI file holds, in a section headed "[" + section + "]" (any case), a
// line that begins with text (any case) after optional blanks or tabs, and goes on after
// it with "=", ",", a blank, a tab or its end (a text ending in one of those needs no
// more). Comment lines
// (";" first) never count; sections of that name are searched in file order. An empty
// section or text finds nothing.
bool FindIniText(const char* fileName, const char* section, const char* text);

// Removes the line that FindIniText finds, with its line end, by rewriting the file in
// place; true when the file was rewritten.
bool DeleteIniText(const char* fileName, const char* section, const char* text);
