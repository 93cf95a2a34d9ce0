// A list-view control, wrapped thinly in the names of its messages. The wrapper does not
// own the control: the control is its dialog's, and goes with it.
#pragma once

#include "platform/win.h"

class CListView {
public:
    CListView() : m_hWnd(nullptr) {}
    explicit CListView(HWND hWnd) : m_hWnd(hWnd) {}

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Handle() const { return m_hWnd; }

    // A left-aligned column of the width at the position, for sub-item nColumn; its
    // index, or -1.
    int InsertColumn(int nColumn, const char* pszText, int nWidth) const;
    BOOL DeleteColumn(int nColumn) const;
    // A width in pixels, or LVSCW_AUTOSIZE / LVSCW_AUTOSIZE_USEHEADER.
    BOOL SetColumnWidth(int nColumn, int nWidth) const;

    // An item with its text at the position (with its parameter; with its image too);
    // its index, or -1.
    int InsertItem(int nItem, const char* pszText) const;
    int InsertItem(int nItem, const char* pszText, LPARAM lParam) const;
    int InsertItem(int nItem, const char* pszText, int nImage, LPARAM lParam) const;
    // The text of one sub-item of an item (1 and up: the columns after the first).
    BOOL SetSubItem(int nItem, int nSubItem, const char* pszText) const;
    BOOL DeleteAllItems() const;

    int GetItemCount() const;
    // The text of a sub-item into the buffer of nSize bytes; its length. A text that
    // does not fit is cut, and under Wine then has no end in the buffer: a caller keeps
    // a zero byte after the nSize it gives.
    int GetItemText(int nItem, int nSubItem, char* pszText, int nSize) const;
    // The state bits of the mask that the item has.
    UINT GetItemState(int nItem, UINT nMask) const;
    // Sets the state bits of the mask to those of nState.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask) const;
    bool IsItemSelected(int nItem) const { return (GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED) != 0; }
    int GetSelectedCount() const;

    // One of the image lists (LVSIL_NORMAL, LVSIL_SMALL); the one it replaces.
    HIMAGELIST SetImageList(int nKind, HIMAGELIST hImages) const;

private:
    HWND m_hWnd;
};
