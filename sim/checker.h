// vuinst-check: the script checker on the host, over the program's own reader and loader
// (scripts/check.h).
//
//   vuinst-check [--format text|json|sarif] [--machine FILE] SCRIPT...
//
// Each SCRIPT is a file of this computer; it is put on a simulated machine (the one
// FILE describes, as vuinst-sim reads it, or a fresh Windows 10 one) and read there as
// the program reads its scripts. With --machine the plans are those of that machine's
// printers and the hooks are looked up on it; without, the plans are those of one
// printer of each driver the scripts name.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vuinstcheck {

extern const char kUsage[];

// 0 clean, 1 findings, 2 an input that cannot be read (or a bad command line).
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vuinstcheck
