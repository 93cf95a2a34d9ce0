// The companion scanner driver's own uninstaller: after the printer removal the program
// starts the command its installer registered under the Windows list of installed
// programs, and leaves the rest to it.
#pragma once

#include <cstddef>

#include "core/handles.h"
#include "platform/win.h"

class CStringLoader;
class CUninstallDatabase;

// Registry key under HKEY_LOCAL_MACHINE that holds the products' uninstall entries.
constexpr const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr size_t kCompanionKeySize = 260;

// The key path of a product's uninstall entry. False for a product code that names no
// single subkey (empty, with a backslash) or that does not fit the path.
bool CompanionKeyPath(const char* pszProductCode, char* pszPath, size_t nSize);
// Opens a product's uninstall entry for reading; the 64-bit program tries the 32-bit
// registry view when the native one has none.
bool OpenCompanionKey(const char* pszProductCode, CRegKey& key);

// The command line to start for a registered uninstall command, in the form that runs
// only the program it names: an unquoted program path is quoted up to its first
// ".exe" that exists (else its first ".exe", else its first word); a program named
// without a directory is taken from the system directory. The arguments follow as they
// are. False when the command is empty or the result does not fit.
bool SafeUninstallCommand(const char* pszCommand, char* pszOut, size_t nSize);

// Starts the scanner driver's registered uninstaller; true when the process was started.
// Without a registration (no key, no value or an empty one, a product code that names no
// single subkey) it says nothing: it follows the removal's completion, which has told the
// user that the printer uninstall is complete. When the command cannot be started (also
// a value that is no plain text, or longer than 4096 bytes) it tells the user to use Add
// or Remove Programs. Both return false.
bool UninstallScannerDriver(HWND hOwner, CStringLoader& strings, const CUninstallDatabase& database);
