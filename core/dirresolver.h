// Directory resolver: well-known directories by number, held as a path record
// split into drive, directory, file name and extension.
#pragma once

#include "platform/win.h"

enum DirectoryCode {
    DIR_NONE = 0,
    DIR_MODULE_FILE = 1,
    DIR_MODULE = 2,
    DIR_WINDOWS = 3,
    DIR_SYSTEM = 4,
    DIR_TEMP = 5,
    DIR_DESKTOP = 6,
    DIR_FAVORITES = 7,
    DIR_TEMP_FILE = 8,
    DIR_APPDATA = 9,
    DIR_INTERNET_CACHE = 10,
    DIR_COOKIES = 11,
    DIR_FONTS = 12,
    DIR_HISTORY = 13,
    DIR_NETHOOD = 14,
    DIR_PERSONAL = 15,
    DIR_PRINTHOOD = 16,
    DIR_PROGRAMS = 17,
    DIR_RECENT = 18,
    DIR_SENDTO = 19,
    DIR_STARTMENU = 20,
    DIR_STARTUP = 21,
    DIR_ALTSTARTUP = 22,
    DIR_COMMON_STARTUP = 23,
    DIR_COMMON_ALTSTARTUP = 24,
    DIR_TEMPLATES = 25,
    DIR_PRINTER_DRIVERS = 26,
    DIR_PRINTER_DRIVERS_WIN40 = 27,
    DIR_PRINT_PROCESSORS = 28,
    DIR_PRINT_PROCESSORS_2 = 29,
    DIR_PROGRAM_FILES = 30,
    DIR_PRINTERS = 31,
    DIR_COMMON_PROGRAMS = 32,
    DIR_COLOR = 33,
    DIR_CURRENT = 34,
    DIR_WINDOWS_INF = 35,
};

// Raised by nothing in the resolver itself: a failed lookup leaves an empty record.
class CFileSpecException {};

class CFileSpec {
public:
    enum { FIELD = 260 };

    char szDrive[FIELD];
    char szDir[FIELD];
    char szFName[FIELD];
    char szExt[FIELD];
    char szFullPath[FIELD];

    CFileSpec();

    void Clear();
    // Fills the record from a directory code; true in every case.
    bool Resolve(int code);
    // Splits a path of at most 259 characters into the four parts (full path cleared).
    void SetPath(const char* path);
    // Full path from drive and directory only.
    char* MakeDirPath();
    // Full path from all four parts, after appending subDir (when given) to the directory;
    // a record without a directory gets no subdirectory, so an empty record stays empty.
    char* MakeFullPath(const char* subDir = nullptr);
    // Whether a file (not a directory) of the full path exists.
    bool FileExists();
    // Looks for file name and extension on the search path (standard order when none).
    bool SearchFile(const char* searchPath = nullptr);

    // Appends "\" when the text does not end in one; an empty text stays empty. The text
    // must have room for it.
    static char* AppendBackslash(char* text);
    // Path of a shell folder with a trailing backslash; buffer untouched when unavailable.
    static BOOL GetSpecialFolder(int csidl, char* buffer, int size);
    // The colour directory ("mscms.dll", else the system directory's "Color", created).
    static BOOL GetColorDirectory(char* buffer, int size);

private:
    // Joins the parts into szFullPath; leaves it empty when the result would not fit.
    char* Join(const char* drive, const char* dir, const char* fname, const char* ext);
};
