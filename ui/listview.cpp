#include "ui/listview.h"

namespace {

LRESULT Send(HWND hWnd, UINT uMsg, WPARAM wParam, const void* record) {
    return SendMessageA(hWnd, uMsg, wParam, reinterpret_cast<LPARAM>(record));
}

}  // namespace

int CListView::InsertColumn(int nColumn, const char* pszText, int nWidth) const {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = nWidth;
    // The control copies the text and never writes it.
    column.pszText = const_cast<char*>(pszText);
    column.iSubItem = nColumn;
    return int(Send(m_hWnd, LVM_INSERTCOLUMNA, WPARAM(nColumn), &column));
}

BOOL CListView::DeleteColumn(int nColumn) const {
    return BOOL(SendMessageA(m_hWnd, LVM_DELETECOLUMN, WPARAM(nColumn), 0));
}

BOOL CListView::SetColumnWidth(int nColumn, int nWidth) const {
    return BOOL(SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, WPARAM(nColumn), MAKELPARAM(nWidth, 0)));
}

int CListView::InsertItem(int nItem, const char* pszText) const {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<char*>(pszText);
    return int(Send(m_hWnd, LVM_INSERTITEMA, 0, &item));
}

int CListView::InsertItem(int nItem, const char* pszText, LPARAM lParam) const {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = nItem;
    item.pszText = const_cast<char*>(pszText);
    item.lParam = lParam;
    return int(Send(m_hWnd, LVM_INSERTITEMA, 0, &item));
}

int CListView::InsertItem(int nItem, const char* pszText, int nImage, LPARAM lParam) const {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = nItem;
    item.pszText = const_cast<char*>(pszText);
    item.iImage = nImage;
    item.lParam = lParam;
    return int(Send(m_hWnd, LVM_INSERTITEMA, 0, &item));
}

BOOL CListView::SetSubItem(int nItem, int nSubItem, const char* pszText) const {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<char*>(pszText);
    return BOOL(Send(m_hWnd, LVM_SETITEMA, 0, &item));
}

BOOL CListView::DeleteAllItems() const { return BOOL(SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }

int CListView::GetItemCount() const { return int(SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }

int CListView::GetItemText(int nItem, int nSubItem, char* pszText, int nSize) const {
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = pszText;
    item.cchTextMax = nSize;
    return int(Send(m_hWnd, LVM_GETITEMTEXTA, WPARAM(nItem), &item));
}

UINT CListView::GetItemState(int nItem, UINT nMask) const {
    return UINT(SendMessageA(m_hWnd, LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask)));
}

BOOL CListView::SetItemState(int nItem, UINT nState, UINT nMask) const {
    LVITEMA item = {};
    item.stateMask = nMask;
    item.state = nState;
    return BOOL(Send(m_hWnd, LVM_SETITEMSTATE, WPARAM(nItem), &item));
}

int CListView::GetSelectedCount() const { return int(SendMessageA(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0)); }

HIMAGELIST CListView::SetImageList(int nKind, HIMAGELIST hImages) const {
    return reinterpret_cast<HIMAGELIST>(SendMessageA(m_hWnd, LVM_SETIMAGELIST, WPARAM(nKind),
                                                     reinterpret_cast<LPARAM>(hImages)));
}
