// A printer's class key: the key directly under HKEY_CLASSES_ROOT that its "UniqueID"
// value names, which goes with the printer. The printer step deletes it, and the
// script checker tells which ones the step would pass over.
#pragma once

#include <string>

#include "core/handles.h"
#include "core/version.h"
#include "platform/win.h"

// Opens the printer's data key (its key below the spooler's printers key, then
// "PrinterDriverData") for reading; false when one of them does not open.
bool OpenPrinterDataKey(const char* pszPrinterName, CRegKey& key);

// Size of the buffer a printer's class-key name is read into.
constexpr DWORD kClassKeyBuffer = 32;
constexpr char kUniqueIdValue[] = "UniqueID";

// The class-key name that a "UniqueID" value names, or "" when the value is unfit to
// name a key directly under HKEY_CLASSES_ROOT: only a text value (REG_SZ) that the
// buffer holds with its end, not empty and without a backslash. Anything else would
// name the root itself, or a key deeper down, whose subkeys would then go.
std::string ClassKeyName(DWORD type, const char* buffer, DWORD size);

// The printer's class-key name, read while the printer is still there: on Windows 9x
// from its key in the registry, elsewhere from its printer data.
std::string ReadClassKeyName(const COSVersion& os, HANDLE hPrinter, const char* printerName);

// Whether one of the key's direct subkeys has subkeys of its own: a printer's class key
// is flat, and one that is not is something else (on Windows NT the deletion would stop
// half-way, on 9x it would take a tree).
bool HasDeepSubkey(const std::string& name);
