#include "printers/select_dlg.h"

#include "core/flavour.h"
#include "core/globals.h"
#include "core/installed_printer.h"
#include "core/text.h"
#include "printers/extrainfo_dlg.h"
#include "printers/inventory.h"
#include "resources/resource.h"
#include "scripts/database.h"
#include "ui/winutil.h"

#include <string>
#include <vector>

namespace {

constexpr int kColumnWidth = 100;
// A row's text is a printer's name, read back whole to find its record.
constexpr int kItemTextSize = int(kPrinterNameField);
// Transparent colour of the printer pictures: magenta.
constexpr COLORREF kMaskColour = RGB(255, 0, 255);
constexpr int kSmallImageSize = 18;
constexpr int kLargeImageSize = 32;
constexpr int kImageGrowth = 10;
// Buffer of the quality-assurance switch: any text turns the extra-information item on.
constexpr LONG kSwitchBufferSize = 64;
// Positions of the menu items that only the quality-assurance switch keeps: "Other
// Details..." (9) and its separator (8). Position 10 does not exist; deleting it is
// asked for and refused, as the menu has always been trimmed from the end.
constexpr UINT kExtraItemPositions[] = {10, 9, 8};

const UINT kColumnHeaders[SELECT_COLUMN_COUNT] = {IDS_COL_NAME,    IDS_COL_DRIVER, IDS_COL_LOCATION,
                                                  IDS_COL_DEFAULT, IDS_COL_FAMILY, IDS_COL_ALIAS};

DWORD ViewOf(HWND hList) { return DWORD(GetWindowLongA(hList, GWL_STYLE)) & LVS_TYPEMASK; }

}  // namespace

int PrinterImageIndex(const InstalledPrinter& printer) {
    int image = 0;
    if (printer.bDefault) image |= SELECT_IMAGE_DEFAULT;
    if (!IsEmptyText(printer.szServerName)) image |= SELECT_IMAGE_CONNECTION;
    if (!IsEmptyText(printer.szAliasOf)) image |= SELECT_IMAGE_ALIAS;
    return image;
}

CSelectDlg::CSelectDlg() : m_pDatabase(nullptr), m_hPopup(nullptr), m_bShown(false), m_nSelected(0), m_nListed(0) {}

CSelectDlg::~CSelectDlg() {
    // The list view shares the image lists (LVS_SHAREIMAGELISTS): the page destroys
    // them, after the window that used them.
    if (Window() && IsWindow(Window())) DestroyWindow(Window());
}

HWND CSelectDlg::Create(HINSTANCE hInstance, HWND hParent) { return CreateModeless(hInstance, "IDD_SELECT", hParent); }

INT_PTR CSelectDlg::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        OnInitDialog(hDlg);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == IDC_LIST) OnNotify(header);
        return FALSE;
    }
    case WM_SHOWWINDOW:
        m_bShown = wParam != 0;
        return FALSE;
    case WM_COMMAND:
        // The exit commands are the base's; every other one is the page's.
        if (!CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam)) OnCommand(LOWORD(wParam));
        return TRUE;
    default:
        return CBaseDlg::DialogProc(hDlg, uMsg, wParam, lParam);
    }
}

void CSelectDlg::OnInitDialog(HWND hDlg) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hDlg, GWLP_HINSTANCE));
    m_strings.SetModule(module);
    m_list.Attach(GetDlgItem(hDlg, IDC_LIST));

    for (int i = 0; i < SELECT_COLUMN_COUNT; ++i) m_list.InsertColumn(i, m_strings.Get(kColumnHeaders[i]), kColumnWidth);

    m_list.DeleteAllItems();
    m_list.InsertItem(0, m_strings.Get(IDS_LOADING_ITEM), 0);

    m_smallImages.Reset(ImageList_LoadImageA(module, MAKEINTRESOURCEA(IDB_PRINTERS_SMALL), kSmallImageSize,
                                             kImageGrowth, kMaskColour, IMAGE_BITMAP, 0));
    m_largeImages.Reset(ImageList_LoadImageA(module, MAKEINTRESOURCEA(IDB_PRINTERS_LARGE), kLargeImageSize,
                                             kImageGrowth, kMaskColour, IMAGE_BITMAP, 0));
    // The page keeps the image lists; without the shared style the control would
    // destroy them as well.
    LONG style = GetWindowLongA(m_list.Handle(), GWL_STYLE);
    SetWindowLongA(m_list.Handle(), GWL_STYLE, style | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS);
    m_list.SetImageList(LVSIL_SMALL, m_smallImages.Get());
    m_list.SetImageList(LVSIL_NORMAL, m_largeImages.Get());

    m_strings.SetItemText(hDlg, IDC_SELECT_MSG, IDS_SELECT_MSG);
    m_strings.SetItemText(hDlg, IDC_SELECT_WARNING, IDS_SELECT_WARNING);
}

void CSelectDlg::InsertPrinter(int nPosition, const InstalledPrinter& printer) {
    int index = m_list.InsertItem(nPosition, printer.szPrinterName, PrinterImageIndex(printer), nPosition);
    if (index < 0) return;
    const char* yes = m_strings.Get(IDS_YES);
    const char* no = m_strings.Get(IDS_NO);
    m_list.SetSubItem(index, SELECT_COL_DRIVER, printer.szDriverName);
    m_list.SetSubItem(index, SELECT_COL_LOCATION,
                      IsEmptyText(printer.szServerName) ? m_strings.Get(IDS_LOCAL) : printer.szServerName);
    m_list.SetSubItem(index, SELECT_COL_DEFAULT, printer.bDefault ? yes : no);
    m_list.SetSubItem(index, SELECT_COL_FAMILY, printer.bFamilyDriver ? yes : no);
    m_list.SetSubItem(index, SELECT_COL_ALIAS,
                      IsEmptyText(printer.szAliasOf) ? m_strings.Get(IDS_NOT_APPLICABLE) : printer.szAliasOf);
}

void CSelectDlg::FillPrinterList() {
    if (!m_list.Handle() || !m_pDatabase) return;
    CWaitCursor wait;
    if (ViewOf(m_list.Handle()) != LVS_REPORT) SetView(LVS_REPORT);
    m_list.DeleteAllItems();
    m_nListed = 0;
    ShowPrintersNotInCodePage();
    if (m_pDatabase->CountCandidatePrinters() == 0) return;

    const InstalledPrinterList& printers = m_pDatabase->printers;
    for (size_t i = 0; i < printers.size(); ++i) {
        const InstalledPrinter& p = printers[i];
        if (!IsListedForSelection(*m_pDatabase, p, g_ModelVariant)) continue;
        ++m_nListed;
        InsertPrinter(int(i), p);
    }
    for (int i = 0; i < SELECT_COLUMN_COUNT; ++i) m_list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
    SetView(LVS_LIST);

    SetFocus(m_list.Handle());
    m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    NotifySelection(false);
}

void CSelectDlg::ShowPrintersNotInCodePage() {
    std::string names;
    for (const InstalledPrinter& p : m_pDatabase->printers) {
        if (!IsFamilyPrinterNotInCodePage(*m_pDatabase, p)) continue;
        if (!names.empty()) names += "\n";
        names += p.szPrinterName;
    }
    // The note takes the warning's place while such a printer is installed: it says
    // what the page cannot offer.
    if (names.empty()) {
        m_strings.SetItemText(Window(), IDC_SELECT_WARNING, IDS_SELECT_WARNING);
        return;
    }
    std::string note = m_strings.Get(IDS_SELECT_NOT_IN_CODE_PAGE);
    size_t at = note.find("%s");
    if (at != std::string::npos) note.replace(at, 2, names);
    SetDlgItemTextA(Window(), IDC_SELECT_WARNING, note.c_str());
}

RemovalRequest CSelectDlg::CollectSelection() {
    m_nSelected = 0;
    if (!m_list.Handle() || !m_pDatabase) return m_request = RemovalRequest(std::vector<size_t>(), m_nListed, g_ModelVariant);
    const InstalledPrinterList& printers = m_pDatabase->printers;
    // Per record the state of the last row that names it.
    std::vector<int> state(printers.size(), -1);
    int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) {
        char text[kItemTextSize + 1] = "";
        m_list.GetItemText(i, 0, text, kItemTextSize);
        bool selected = m_list.IsItemSelected(i);
        for (size_t r = 0; r < printers.size(); ++r) {
            if (!EqualsNoCase(printers[r].szPrinterName, text)) continue;
            state[r] = selected ? 1 : 0;
            if (selected) ++m_nSelected;
            break;
        }
    }
    std::vector<size_t> chosen;
    for (size_t r = 0; r < state.size(); ++r)
        if (state[r] == 1) chosen.push_back(r);
    m_request = RemovalRequest(std::move(chosen), m_nListed, g_ModelVariant);
    return m_request;
}

void CSelectDlg::NotifySelection(bool bAny) { SendMessageA(GetParent(Window()), UM_ENABLE_UNINSTALL, bAny ? 1 : 0, 0); }

void CSelectDlg::OnNotify(const NMHDR* pHeader) {
    if (pHeader->code == UINT(LVN_ITEMCHANGED))
        NotifySelection(m_list.GetSelectedCount() != 0);
    else if (pHeader->code == UINT(NM_RCLICK))
        ShowMenu();
}

void CSelectDlg::PrepareMenu() {
    if (!m_menu) {
        HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(Window(), GWLP_HINSTANCE));
        m_menu.Reset(LoadMenuA(module, MAKEINTRESOURCEA(IDM_PRINTER_MENU)));
        m_hPopup = m_menu ? GetSubMenu(m_menu.Get(), 0) : nullptr;
        if (!m_hPopup) return;
        char value[kSwitchBufferSize] = "";
        LONG size = kSwitchBufferSize;
        LONG result = RegQueryValueA(HKEY_CURRENT_USER, flavour::kSettingsKey, value, &size);
        // The registry does not promise a terminated text: the last byte is cut off.
        value[kSwitchBufferSize - 1] = '\0';
        if (result != ERROR_SUCCESS || IsEmptyText(value))
            for (UINT position : kExtraItemPositions) DeleteMenu(m_hPopup, position, MF_BYPOSITION);
    }
    if (!m_hPopup) return;
    static const struct {
        UINT nCommand;
        DWORD dwView;
    } kViews[] = {{IDM_VIEW_LARGE, LVS_ICON}, {IDM_VIEW_SMALL, LVS_SMALLICON}, {IDM_VIEW_LIST, LVS_LIST},
                  {IDM_VIEW_DETAILS, LVS_REPORT}};
    DWORD view = ViewOf(m_list.Handle());
    for (const auto& v : kViews)
        CheckMenuItem(m_hPopup, v.nCommand, MF_BYCOMMAND | (v.dwView == view ? MF_CHECKED : MF_UNCHECKED));
    UINT enable = m_list.GetSelectedCount() ? MF_ENABLED : (MF_GRAYED | MF_DISABLED);
    EnableMenuItem(m_hPopup, IDM_REMOVE_PRINTERS, MF_BYCOMMAND | enable);
    EnableMenuItem(m_hPopup, IDM_OTHER_DETAILS, MF_BYCOMMAND | enable);
    SetMenuDefaultItem(m_hPopup, IDM_REMOVE_PRINTERS, FALSE);
}

void CSelectDlg::ShowMenu() {
    PrepareMenu();
    if (!m_hPopup) return;
    DWORD pos = GetMessagePos();
    int x = short(LOWORD(pos));
    int y = short(HIWORD(pos));
    TrackPopupMenu(m_hPopup, TPM_RIGHTBUTTON, x, y, 0, Window(), nullptr);
}

void CSelectDlg::SetView(DWORD dwView) {
    LONG style = GetWindowLongA(m_list.Handle(), GWL_STYLE);
    if (DWORD(style & LVS_TYPEMASK) == dwView) return;
    SetWindowLongA(m_list.Handle(), GWL_STYLE, LONG((DWORD(style) & ~DWORD(LVS_TYPEMASK)) | dwView));
}

void CSelectDlg::SelectAll() {
    int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CSelectDlg::OpenExtraInfo() {
    RemovalRequest request = CollectSelection();
    CExtraInfoDlg dialog(m_pDatabase, request);
    dialog.DoModal(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(Window(), GWLP_HINSTANCE)), Window());
}

void CSelectDlg::OnCommand(UINT nId) {
    switch (nId) {
    case IDM_VIEW_LARGE: {
        CWaitCursor wait;
        SetView(LVS_ICON);
        break;
    }
    case IDM_VIEW_SMALL: {
        CWaitCursor wait;
        SetView(LVS_SMALLICON);
        break;
    }
    case IDM_VIEW_LIST: {
        CWaitCursor wait;
        SetView(LVS_LIST);
        break;
    }
    case IDM_VIEW_DETAILS: {
        CWaitCursor wait;
        SetView(LVS_REPORT);
        break;
    }
    case IDM_REMOVE_PRINTERS: {
        CWaitCursor wait;
        CollectSelection();
        PostMessageA(GetParent(Window()), UM_START_REMOVAL, 0, 0);
        break;
    }
    case IDM_SELECT_ALL: {
        CWaitCursor wait;
        SelectAll();
        break;
    }
    case IDM_OTHER_DETAILS:
        OpenExtraInfo();
        break;
    default:
        break;
    }
}
