// The one include through which the program reaches the operating system.
// Windows builds get the real API; the host build gets the project's own
// declarations, implemented over the simulated machine (platform/sim).
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
#include <ddeml.h>
#include <setupapi.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#else
#include <cstdio>
#include <cstdlib>

#include "win32/base.h"
#include "win32/registry.h"
#include "win32/files.h"
#include "win32/system.h"
#include "win32/spooler.h"
#include "win32/services.h"
#include "win32/windows.h"
#include "win32/user.h"
#include "win32/ddeml.h"
#endif
