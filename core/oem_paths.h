// The directories the family's installers recorded under the OEM paths key
// (flavour::kOemPathsKey), one REG_SZ value each: where the driver step finds the
// family's own directories and the aliasing tool's search looks for its program.
#pragma once

#include <string>
#include <vector>

// The recorded directories in the key's order, duplicates kept; none when the key
// cannot be opened. Only non-empty text values count, each ending at its first zero
// byte. A value whose name or directory does not fit a text field (TEXT_MAX
// characters) is passed over, never cut; any answer but success or ERROR_MORE_DATA
// ends the list, since an error would come back at every index.
std::vector<std::string> ReadOemPaths();
