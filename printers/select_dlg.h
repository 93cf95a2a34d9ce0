// The printer selection page: the main wizard's first page. It lists the installed
// printers that can be uninstalled (name, driver, location, default, family, alias) and
// turns the user's choice into a removal request. Its context menu offers the
// views, "Select All", an immediate "Remove Printer(s)" and, when the quality-assurance
// switch is set in the user's registry, the extra-information dialog.
#pragma once

#include "core/handles.h"
#include "platform/win.h"
#include "scripts/request.h"
#include "ui/basedlg.h"
#include "ui/listview.h"
#include "ui/stringloader.h"

class CUninstallDatabase;

// Sent to the main wizard (word parameter 1: a printer is selected, 0: none is).
constexpr UINT UM_ENABLE_UNINSTALL = WM_USER + 103;
// Posted to the main wizard: start the removal with the selection as collected.
constexpr UINT UM_START_REMOVAL = WM_USER + 104;

// Columns of the printer list, by sub-item.
enum SelectColumn {
    SELECT_COL_NAME = 0,
    SELECT_COL_DRIVER = 1,
    SELECT_COL_LOCATION = 2,
    SELECT_COL_DEFAULT = 3,
    SELECT_COL_FAMILY = 4,
    SELECT_COL_ALIAS = 5,
    SELECT_COLUMN_COUNT = 6,
};

// Bits of a printer's image index in both image lists.
enum SelectImageBits { SELECT_IMAGE_DEFAULT = 1, SELECT_IMAGE_CONNECTION = 2, SELECT_IMAGE_ALIAS = 4 };

struct InstalledPrinter;

// The image index of a record: its default, connection and alias marks.
int PrinterImageIndex(const InstalledPrinter& printer);

class CSelectDlg : public CBaseDlg {
public:
    CSelectDlg();
    // Destroys the image lists and the menu.
    ~CSelectDlg() override;

    INT_PTR DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Creates the page (template "IDD_SELECT") modelessly as a hidden child of the main
    // window; the window, or null when it cannot be created.
    HWND Create(HINSTANCE hInstance, HWND hParent);
    // The database whose installed-printer list the page shows and marks; set by the
    // main wizard before the first fill.
    void SetDatabase(CUninstallDatabase* pDatabase) { m_pDatabase = pDatabase; }

    // Lists the candidate printers of the selected model (selection cleared, focus on
    // the first row, list view) and tells the main wizard that nothing is selected.
    void FillPrinterList();
    // The selection as a request: the printer of each selected row (the first record of
    // its name; of two rows of one name the last decides), the rows of the last fill and
    // the model variant. Reads the list only, so collecting again gives the same request.
    // Also kept as LastRequest().
    RemovalRequest CollectSelection();
    const RemovalRequest& LastRequest() const { return m_request; }
    // Rows of the last fill.
    int ListedCount() const { return m_nListed; }

    // Last show state of the page (WM_SHOWWINDOW).
    bool IsShown() const { return m_bShown; }
    int SelectedCount() const { return m_nSelected; }
    HWND List() const { return m_list.Handle(); }
    // The context menu as it stands (null before the first right click).
    HMENU Popup() const { return m_hPopup; }

private:
    void OnInitDialog(HWND hDlg);
    void OnNotify(const NMHDR* pHeader);
    void OnCommand(UINT nId);
    void PrepareMenu();
    void ShowMenu();
    void SetView(DWORD dwView);
    // Names the family's printers that the page cannot offer (their names are not in
    // the ANSI code page) in the warning's place; the warning when there is none.
    void ShowPrintersNotInCodePage();
    void SelectAll();
    void OpenExtraInfo();
    void NotifySelection(bool bAny);
    void InsertPrinter(int nPosition, const InstalledPrinter& printer);

    CUninstallDatabase* m_pDatabase;
    CListView m_list;
    CImageList m_smallImages;
    CImageList m_largeImages;
    CMenu m_menu;
    // First submenu of m_menu (destroyed with it).
    HMENU m_hPopup;
    bool m_bShown;
    int m_nSelected;
    int m_nListed;
    RemovalRequest m_request;
    CStringLoader m_strings;
};
