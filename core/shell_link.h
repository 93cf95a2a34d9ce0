// What a shortcut file starts: the program path a shell link (.lnk) or a program
// information file (.pif) points at, read from the file itself, so that a shortcut
// can be told apart from another program's shortcut of the same name.
#pragma once

#include <string>

// The target path of a shell link's bytes: the local base path of its link
// information (with its common path suffix), else its network share name with that
// suffix, else the target of its environment-variable block (unexpanded), else its
// relative path. Empty when the bytes are not a shell link or name no path (a link
// that holds only an item-ID list is not read). Truncated or inconsistent bytes give
// empty, never a read outside them.
std::string ShellLinkTarget(const std::string& bytes);

// The program file name of a program information file's bytes (63 bytes at offset
// 0x24, up to its first zero); empty when the bytes are too short to be one.
std::string PifProgram(const std::string& bytes);

// The target of the shortcut file at path: a shell link by its header, else a
// program information file when its extension is ".pif". Empty when the file
// cannot be read, is larger than a shortcut is, or names no target.
std::string ReadShortcutTarget(const char* path);
