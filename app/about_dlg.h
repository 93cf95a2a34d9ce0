// The About box, opened from the main window's system menu: the product line, the legal
// notice, and a few facts for support staff (file version, build stamp, platform and
// memory figures).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win.h"
#include "ui/basedlg.h"
#include "ui/listview.h"
#include "ui/stringloader.h"

// When this program was built, as the compiler writes its date and time
// ("Mar 27 2012", "10:42:02").
const char* BuildDate();
const char* BuildTime();

// The four parts of a file version as the About box shows them ("2.01.10.03").
std::string FormatFileVersion(DWORD dwVersionMS, DWORD dwVersionLS);
// A byte count as whole kilobytes with " kb", in full for any 64-bit figure.
std::string FormatKilobytes(uint64_t nBytes);
// The name of a platform code of the version record.
const char* PlatformName(int nPlatform);

// The memory figures of the rows: free physical, free virtual, paging-file size.
struct MemoryFigures {
    uint64_t availPhys = 0;
    uint64_t availVirtual = 0;
    uint64_t totalPageFile = 0;
};
// From GlobalMemoryStatusEx where the system has it (the older call cannot report more
// than 4 GB), else from GlobalMemoryStatus.
MemoryFigures ReadMemoryFigures();

class CAboutDlg : public CBaseDlg {
public:
    CAboutDlg();

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Shows the box (template 114) modally; 1 when it is closed.
    INT_PTR DoModal(HINSTANCE hInstance, HWND hOwner);

    int Columns() const { return m_nColumns; }

private:
    void OnInitDialog(HWND hDlg);
    void AddRow(int nRow, const char* pszName, const char* pszValue);

    CListView m_list;
    int m_nColumns;
    CStringLoader m_strings;
};
