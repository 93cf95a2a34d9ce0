#include "printers/extrainfo_dlg.h"

#include <cstdio>
#include <string>

#include "core/dirresolver.h"
#include "core/text.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/winutil.h"

namespace {

constexpr int kColumnWidth = 200;
constexpr int kMaxCells = 4;
constexpr const char kEmptyRow[] = "(empty)";

// What a category shows: the list, its column headers, and at how many of an entry's
// first commas the entry is cut into cells.
struct CategoryInfo {
    int nList;
    const char* columns[kMaxCells + 1];
    int nCuts;
};

// By category 1 to 11; the directory category has fixed rows.
const CategoryInfo kCategories[] = {
    {LIST_DELETE_INI, {"file", "section", "entry", nullptr}, 3},
    {LIST_DELETE_LOAD_RUN, {"Display", "File Name", nullptr}, 2},
    {LIST_DRIVERS, {"driver", nullptr}, 0},
    {LIST_FILES, {"file", nullptr}, 0},
    {LIST_HOOKS, {"file", "export", nullptr}, 1},
    {LIST_MONITORS, {"Monitor Name", nullptr}, 0},
    {LIST_REGISTRY_KEYS, {"Base Key", "Sub Key", "Value Name", "Deltree", nullptr}, 3},
    {LIST_PRINT_PROCESSORS, {"Print Processor Name", nullptr}, 0},
    {LIST_SERVICES, {"NT Service Name", nullptr}, 0},
    {LIST_SHORTCUTS, {"Program Group", "Shortcut Description", "Special Location", nullptr}, 2},
    {LIST_UNSELF_REGISTER, {"FileName", "Function Export", nullptr}, 1},
};
const char* const kDirectoryColumns[] = {"Dir Variable", "Dir Location", nullptr};

const struct {
    const char* pszName;
    int nCode;
} kDirectories[] = {
    {"WINDIR", DIR_WINDOWS},
    {"SYSDIR", DIR_SYSTEM},
    {"COLORDIR", DIR_COLOR},
    {"PRINTPROCDIR", DIR_PRINT_PROCESSORS},
    {"PRINTPROCDIR_W40", DIR_PRINT_PROCESSORS_2},
    {"PRINTDRIVERDIR", DIR_PRINTER_DRIVERS},
    {"PRINTDRIVERDIR_W40", DIR_PRINTER_DRIVERS_WIN40},
};

constexpr int kFirstButton = IDC_CAT_DELETEINI;
constexpr int kLastButton = IDC_CAT_DIRECTORIES;

// The category of a button, 0 for another control.
int CategoryOfButton(int id) {
    if (id >= IDC_CAT_DELETEINI && id <= IDC_CAT_UNSELFREGISTER) return id - IDC_CAT_DELETEINI + 1;
    if (id == IDC_CAT_DIRECTORIES) return EXTRA_DIRECTORIES;
    return 0;
}

}  // namespace

CExtraInfoDlg::CExtraInfoDlg(CUninstallDatabase* pDatabase, const RemovalRequest& request)
    : m_pDatabase(pDatabase), m_request(request), m_nSelected(request.ChosenCount()), m_nColumns(0),
      m_bProfileOnly(false), m_nCategory(EXTRA_DELETE_INI) {}

INT_PTR CExtraInfoDlg::DoModal(HINSTANCE hInstance, HWND hOwner) {
    if (m_pDatabase) m_actions = m_pDatabase->ActionsFor(m_request);
    return RunModal(hInstance, MAKEINTRESOURCEA(IDD_EXTRA_INFO), hOwner);
}

INT_PTR CExtraInfoDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        // The exit commands are the base's; every other one is the dialog's.
        if (!CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam)) OnCommand(hDlg, wParam);
        return TRUE;
    default:
        return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
    }
}

void CExtraInfoDlg::OnInitDialog(HWND hDlg) {
    m_list.Attach(GetDlgItem(hDlg, IDC_EXTRA_LIST));
    CheckRadioButton(hDlg, kFirstButton, kLastButton, IDC_CAT_DELETEINI);
    FillList();
    EnableWindow(GetDlgItem(hDlg, IDC_PROFILE_ONLY), m_nSelected == 1);
    CenterWindow(hDlg, nullptr);
}

void CExtraInfoDlg::OnCommand(HWND hDlg, WPARAM wParam) {
    int id = LOWORD(wParam);
    switch (id) {
    case IDC_PROFILE_ONLY:
        m_bProfileOnly = IsDlgButtonChecked(hDlg, IDC_PROFILE_ONLY) == BST_CHECKED && m_nSelected == 1;
        FillList();
        return;
    default:
        break;
    }
    int category = CategoryOfButton(id);
    if (category && HIWORD(wParam) == BN_CLICKED) {
        m_nCategory = category;
        FillList();
    }
}

const CComponentProfile& CExtraInfoDlg::ChooseSource(CComponentProfile& found, char* title, size_t size) const {
    if (!m_bProfileOnly) {
        std::snprintf(title, size, "Extra Info - Multiple Printers");
        return m_actions;
    }
    // The one chosen printer's driver.
    const char* driver = "";
    for (size_t position : m_request.Chosen())
        if (position < m_pDatabase->printers.size()) driver = m_pDatabase->printers[position].szDriverName;
    if (m_pDatabase->FindProfile(driver, found)) {
        std::snprintf(title, size, "Extra Info - Printer: %s", found.szName);
        return found;
    }
    if (m_pDatabase->FindManufacturerProfile(driver, found)) {
        std::snprintf(title, size, "Extra Info - Mfg: %s", found.szName);
        return found;
    }
    std::snprintf(title, size, "Extra Info - EMPTY AND UNKNOWN SETTINGS!!!");
    return m_actions;
}

void CExtraInfoDlg::InsertColumns(const char* const* names) {
    for (int i = 0; names[i]; ++i)
        if (m_list.InsertColumn(i, names[i], kColumnWidth) >= 0) ++m_nColumns;
}

void CExtraInfoDlg::InsertRow(const char* const* cells, int nCells) {
    int index = m_list.InsertItem(m_list.GetItemCount(), cells[0], 0);
    if (index < 0) return;
    for (int i = 1; i < nCells; ++i) m_list.SetSubItem(index, i, cells[i]);
}

void CExtraInfoDlg::InsertEntries(const CComponentProfile& source) {
    const CategoryInfo& info = kCategories[m_nCategory - 1];
    const CTextList& list = source.List(info.nList);
    if (list.IsEmpty()) {
        const char* cells[] = {kEmptyRow};
        InsertRow(cells, 1);
        return;
    }
    int nColumns = 0;
    while (info.columns[nColumns]) ++nColumns;
    for (const std::string& entry : list) {
        // Pieces between the cuts, unchanged; the last piece keeps any further commas.
        std::string pieces[kMaxCells + 1];
        int nPieces = 1;
        size_t start = 0;
        for (int cut = 0; cut < info.nCuts; ++cut) {
            size_t comma = entry.find(',', start);
            if (comma == std::string::npos) break;
            pieces[nPieces - 1] = entry.substr(start, comma - start);
            start = comma + 1;
            ++nPieces;
        }
        pieces[nPieces - 1] = entry.substr(start);
        const char* cells[kMaxCells + 1];
        int nCells = nPieces < nColumns ? nPieces : nColumns;
        for (int i = 0; i < nCells; ++i) cells[i] = pieces[i].c_str();
        InsertRow(cells, nCells);
    }
}

void CExtraInfoDlg::InsertDirectories() {
    for (const auto& d : kDirectories) {
        CFileSpec dir;
        dir.Resolve(d.nCode);
        const char* cells[] = {d.pszName, dir.MakeDirPath()};
        InsertRow(cells, 2);
    }
}

void CExtraInfoDlg::FillList() {
    if (!m_list.Handle() || !m_pDatabase) return;
    CWaitCursor wait;
    while (m_nColumns > 0) {
        if (!m_list.DeleteColumn(0)) break;
        --m_nColumns;
    }
    m_list.DeleteAllItems();

    CComponentProfile found;
    char title[300];
    const CComponentProfile& source = ChooseSource(found, title, sizeof title);
    SetWindowTextA(Window(), title);

    if (m_nCategory == EXTRA_DIRECTORIES) {
        InsertColumns(kDirectoryColumns);
        InsertDirectories();
    } else {
        InsertColumns(kCategories[m_nCategory - 1].columns);
        InsertEntries(source);
    }
    for (int i = 0; i < m_nColumns; ++i) m_list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
}
