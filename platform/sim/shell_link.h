// Shell link files as the shell writes them when a program saves a shortcut: a
// header, link information with the target's local path, and the arguments as a
// counted Unicode string. Machine descriptions name a shortcut by its target
// ({"shortcut": TARGET, "arguments": ARGS}) and get these bytes.
#pragma once

#include <string>

namespace vsim {

// The bytes of a link to target (a full local path such as "C:\X\prog.exe") with
// the command-line arguments (none when empty).
std::string MakeShellLink(const std::string& target, const std::string& arguments = std::string());

}  // namespace vsim
