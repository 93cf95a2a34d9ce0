#include "app/about_dlg.h"

#include <cstdio>
#include <vector>

#include "core/dirresolver.h"
#include "core/version.h"
#include "resources/resource.h"
#include "ui/winutil.h"

// A build that is to be reproducible gets its stamp from the build (SOURCE_DATE_EPOCH);
// otherwise the compiler's date and time of this file's compilation.
#ifndef VUINST_BUILD_DATE
#define VUINST_BUILD_DATE __DATE__
#endif
#ifndef VUINST_BUILD_TIME
#define VUINST_BUILD_TIME __TIME__
#endif

namespace {

constexpr int kColumnWidth = 200;

typedef BOOL(WINAPI* MemoryStatusExFn)(LPMEMORYSTATUSEX);

}  // namespace

const char* BuildDate() { return VUINST_BUILD_DATE; }
const char* BuildTime() { return VUINST_BUILD_TIME; }

std::string FormatFileVersion(DWORD dwVersionMS, DWORD dwVersionLS) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%02u.%02u.%02u", unsigned(HIWORD(dwVersionMS)), unsigned(LOWORD(dwVersionMS)),
                  unsigned(HIWORD(dwVersionLS)), unsigned(LOWORD(dwVersionLS)));
    return text;
}

std::string FormatKilobytes(uint64_t nBytes) {
    // Written digit by digit: the C runtimes of old systems differ in how they print
    // 64-bit numbers.
    uint64_t n = nBytes / 1024;
    char digits[24];
    int i = 0;
    do {
        digits[i++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    std::string text;
    while (i) text += digits[--i];
    return text + " kb";
}

const char* PlatformName(int nPlatform) {
    switch (nPlatform) {
    case PLATFORM_WIN32S: return "Win32s";
    case PLATFORM_WIN9X: return "Win9x";
    case PLATFORM_NT: return "WinNT";
    default: return "Windows";
    }
}

MemoryFigures ReadMemoryFigures() {
    MemoryFigures figures;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto statusEx = kernel ? reinterpret_cast<MemoryStatusExFn>(
                                 reinterpret_cast<void*>(GetProcAddress(kernel, "GlobalMemoryStatusEx")))
                           : nullptr;
    if (statusEx) {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof status;
        if (statusEx(&status)) {
            figures.availPhys = status.ullAvailPhys;
            figures.availVirtual = status.ullAvailVirtual;
            figures.totalPageFile = status.ullTotalPageFile;
            return figures;
        }
    }
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    figures.availPhys = status.dwAvailPhys;
    figures.availVirtual = status.dwAvailVirtual;
    figures.totalPageFile = status.dwTotalPageFile;
    return figures;
}

CAboutDlg::CAboutDlg() : m_nColumns(0) {}

INT_PTR CAboutDlg::DoModal(HINSTANCE hInstance, HWND hOwner) {
    return RunModal(hInstance, MAKEINTRESOURCEA(IDD_ABOUT), hOwner);
}

INT_PTR CAboutDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    default:
        return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
    }
}

void CAboutDlg::AddRow(int nRow, const char* pszName, const char* pszValue) {
    int index = m_list.InsertItem(nRow, pszName);
    if (index < 0) return;
    m_list.SetSubItem(index, 1, pszValue);
}

void CAboutDlg::OnInitDialog(HWND hDlg) {
    m_strings.SetModule(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE)));
    m_strings.SetTitle(hDlg, IDS_ABOUT_TITLE);
    m_strings.SetItemText(hDlg, IDC_ABOUT_LEGAL, IDS_ABOUT_LEGAL);

    m_list.Attach(GetDlgItem(hDlg, IDC_LIST));
    static const char* const kColumns[] = {".", ".."};
    for (int i = 0; i < 2; ++i)
        if (m_list.InsertColumn(i, kColumns[i], kColumnWidth) >= 0) ++m_nColumns;

    std::string version;
    CFileSpec program;
    program.Resolve(DIR_MODULE_FILE);
    const char* path = program.MakeFullPath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size) {
        std::vector<char> block(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoA(path, 0, size, block.data()) &&
            VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length) && fixed &&
            length >= sizeof(VS_FIXEDFILEINFO))
            version = FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    }
    AddRow(0, m_strings.Get(IDS_ABOUT_VERSION), version.c_str());

    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s %s", BuildDate(), BuildTime());
    AddRow(1, m_strings.Get(IDS_ABOUT_BUILD), stamp);
    AddRow(2, m_strings.Get(IDS_ABOUT_OS), PlatformName(COSVersion().GetPlatform()));

    MemoryFigures memory = ReadMemoryFigures();
    AddRow(3, "Free Physical RAM", FormatKilobytes(memory.availPhys).c_str());
    AddRow(4, "Free Virtual RAM", FormatKilobytes(memory.availVirtual).c_str());
    AddRow(5, "Swap File Size", FormatKilobytes(memory.totalPageFile).c_str());

    CenterWindow(hDlg, nullptr);
    for (int i = 0; i < m_nColumns; ++i) m_list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
}
