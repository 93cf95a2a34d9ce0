// The text lookup: strings of the program's string table by id, each into the next of
// four rotating buffers, with the redirection of a text into an INI file. A string of
// the form "@file@section@key" (string 99 shows the form) stands for that key of that
// section of that INI file.
#pragma once

#include "platform/win.h"

class CStringLoader {
public:
    enum { BUFFER_COUNT = 4, BUFFER_SIZE = 512 };

    explicit CStringLoader(HINSTANCE hModule = nullptr);

    void SetModule(HINSTANCE hModule);
    // The string into the next buffer, as the table holds it (empty when missing).
    char* Load(UINT nId);
    // The string into the next buffer; a redirected one is read from its INI file into
    // the buffer after that. The text may be empty.
    char* Get(UINT nId);
    // The value of a key of an INI file into the next buffer: the file replaces the
    // drive, directory, name and extension of the program file that it names (no file:
    // the program's name with ".ini"); a file found nowhere else is searched on the
    // standard search path. "\n" (backslash and n) becomes a line break.
    char* GetFromIni(const char* pszFile, const char* pszSection, const char* pszKey);
    // Sets the window's text to the string when it is not empty: SetWindowTextA's
    // result, else 0 with the text left as it was.
    BOOL SetTitle(HWND hWnd, UINT nId);
    // The same for a control of a dialog.
    BOOL SetItemText(HWND hDlg, int nControlId, UINT nId);

private:
    char* NextBuffer();

    // Index of the buffer used last.
    int m_nLast;
    char m_szBuffer[BUFFER_COUNT][BUFFER_SIZE];
    HINSTANCE m_hModule;
};
