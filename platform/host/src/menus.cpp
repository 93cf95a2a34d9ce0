// Menus: menus from the program's resources and made by code, their items' states, the
// windows' system menus, and popup menus, from which the scripted user picks a command
// (vsim::UiState::AnswerPopupMenu).
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "resources/host_resources.h"
#include "ui_internal.h"

using namespace vhost;

namespace {

using vsim::MenuItem;
using vsim::MenuObject;

constexpr uint32_t kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr uint32_t kTypeBits = MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK | MF_BITMAP | MF_OWNERDRAW |
                               MF_RIGHTJUSTIFY;

MenuObject* Menu(HMENU h) {
    auto it = Ui().menus.find(Raw(h));
    return it == Ui().menus.end() ? nullptr : &it->second;
}

uintptr_t NewMenu(bool popup, std::string source = "") {
    MenuObject m;
    m.popup = popup;
    m.source = std::move(source);
    uintptr_t h = Ui().NewHandle();
    Ui().menus[h] = std::move(m);
    return h;
}

uintptr_t Build(const vres::MenuItem* items, size_t count, bool popup, const std::string& source) {
    uintptr_t h = NewMenu(popup, source);
    for (size_t i = 0; i < count; ++i) {
        const vres::MenuItem& r = items[i];
        MenuItem item;
        item.id = r.IsPopup() ? 0 : r.id;
        item.text = r.text;
        item.flags = r.flags & (kStateBits | kTypeBits);
        if (r.IsPopup()) item.submenu = Build(r.items, r.itemCount, true, source);
        Ui().menus[h].items.push_back(item);
    }
    return h;
}

void Destroy(uintptr_t h) {
    auto it = Ui().menus.find(h);
    if (it == Ui().menus.end()) return;
    std::vector<uintptr_t> subs;
    for (const auto& item : it->second.items)
        if (item.submenu) subs.push_back(item.submenu);
    if (uintptr_t w = it->second.systemMenuOf) {
        auto e = Ui().extras.find(w);
        if (e != Ui().extras.end() && e->second.systemMenu == h) e->second.systemMenu = 0;
    }
    Ui().menus.erase(h);
    for (uintptr_t s : subs) Destroy(s);
}

// The item a position or command names: by position in this menu, by command here or in
// any submenu. The menu that holds it and its index, or null.
std::pair<MenuObject*, size_t> FindItem(uintptr_t h, UINT item, UINT flags) {
    auto it = Ui().menus.find(h);
    if (it == Ui().menus.end()) return {nullptr, 0};
    MenuObject& m = it->second;
    if (flags & MF_BYPOSITION) {
        if (item >= m.items.size()) return {nullptr, 0};
        return {&m, item};
    }
    for (size_t i = 0; i < m.items.size(); ++i)
        if (!m.items[i].submenu && !m.items[i].Separator() && m.items[i].id == item) return {&m, i};
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].submenu) {
            auto found = FindItem(m.items[i].submenu, item, flags);
            if (found.first) return found;
        }
    // A popup can be named by its handle.
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].submenu && m.items[i].submenu == static_cast<uintptr_t>(item)) return {&m, i};
    return {nullptr, 0};
}

bool NewItem(UINT flags, UINT_PTR id, LPCSTR text, MenuItem& item) {
    item = MenuItem();
    item.flags = flags & (kStateBits | kTypeBits);
    if (flags & MF_SEPARATOR) {
        item.flags = MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK));
        return true;
    }
    if (flags & MF_POPUP) {
        if (!Menu(reinterpret_cast<HMENU>(id))) return false;
        item.submenu = static_cast<uintptr_t>(id);
        Ui().menus[item.submenu].popup = true;
    } else {
        item.id = static_cast<unsigned>(id);
    }
    if (!(flags & (MF_BITMAP | MF_OWNERDRAW)) && text) item.text = text;
    return true;
}

void AddSystemItem(MenuObject& m, unsigned id, const char* text, bool grayed) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.flags = grayed ? MF_GRAYED : 0;
    m.items.push_back(item);
}

// An enabled command of a menu or its submenus.
bool IsChoosable(uintptr_t menu, unsigned command) {
    auto found = FindItem(menu, command, MF_BYCOMMAND);
    if (!found.first) return false;
    const MenuItem& item = found.first->items[found.second];
    return !item.Separator() && !item.Popup() && !item.Grayed() && !item.Disabled() && command != 0;
}

}  // namespace

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    if (!IsProgramModule(hInstance)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const vres::Menu* m = lpMenuName ? vres::FindMenu(lpMenuName) : nullptr;
    if (!m) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::string source = "menu " + (m->name.IsNumber() ? std::to_string(m->name.number) : std::string(m->name.text));
    return reinterpret_cast<HMENU>(Build(m->items, m->itemCount, false, source));
}

HMENU WINAPI CreateMenu() { return reinterpret_cast<HMENU>(NewMenu(false)); }
HMENU WINAPI CreatePopupMenu() { return reinterpret_cast<HMENU>(NewMenu(true)); }

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Destroy(Raw(hMenu));
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu) { return Menu(hMenu) ? TRUE : FALSE; }

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    MenuObject* m = Menu(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
    return reinterpret_cast<HMENU>(m->items[nPos].submenu);
}

HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
    const vsim::Window* w = Wnd().Find(Raw(hWnd));
    if (!w || !w->Own()) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    uintptr_t h = Raw(hWnd);
    auto& extras = Ui().extras[h];
    if (bRevert) {
        if (extras.systemMenu) Destroy(extras.systemMenu);
        return nullptr;
    }
    if (!(w->style & WS_SYSMENU)) return nullptr;
    if (extras.systemMenu && Ui().menus.count(extras.systemMenu)) return reinterpret_cast<HMENU>(extras.systemMenu);
    uint32_t style = w->style;
    uintptr_t menu = NewMenu(true, "system menu");
    MenuObject& m = Ui().menus[menu];
    m.systemMenuOf = h;
    bool minimized = (style & WS_MINIMIZE) != 0, maximized = (style & WS_MAXIMIZE) != 0;
    if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) {
        // The states Windows shows for the window as it is.
        AddSystemItem(m, SC_RESTORE, "&Restore", !minimized && !maximized);
        AddSystemItem(m, SC_MOVE, "&Move", maximized);
        AddSystemItem(m, SC_SIZE, "&Size", !(style & WS_THICKFRAME) || minimized || maximized);
        AddSystemItem(m, SC_MINIMIZE, "Mi&nimize", !(style & WS_MINIMIZEBOX) || minimized);
        AddSystemItem(m, SC_MAXIMIZE, "Ma&ximize", !(style & WS_MAXIMIZEBOX) || maximized);
    } else {
        // The short menu of a dialog box without sizing or boxes.
        AddSystemItem(m, SC_MOVE, "&Move", false);
    }
    MenuItem separator;
    separator.flags = MF_SEPARATOR;
    m.items.push_back(separator);
    AddSystemItem(m, SC_CLOSE, "&Close\tAlt+F4", false);
    m.items.back().flags |= MF_DEFAULT;
    Ui().extras[h].systemMenu = menu;
    return reinterpret_cast<HMENU>(menu);
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    MenuObject* m = Menu(hMenu);
    if (!m) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    MenuObject* m = Menu(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = m->items[nPos];
    if (item.submenu) return static_cast<UINT>(-1);
    return item.Separator() ? 0 : item.id;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    if (!Menu(hMenu)) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return static_cast<UINT>(-1);
    }
    auto found = FindItem(Raw(hMenu), uId, uFlags);
    if (!found.first) return static_cast<UINT>(-1);
    const MenuItem& item = found.first->items[found.second];
    if (item.submenu) {
        // A submenu: its flags in the low byte, its number of items in the high byte.
        MenuObject* sub = Menu(reinterpret_cast<HMENU>(item.submenu));
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        return (count << 8) | (item.flags & 0xFF) | MF_POPUP;
    }
    return item.flags;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    auto found = FindItem(Raw(hMenu), uIDItem, flags);
    if (!found.first) return 0;
    const std::string& text = found.first->items[found.second].text;
    if (!lpString || cchMax <= 0) return static_cast<int>(text.size());
    return static_cast<int>(vsim::CopyOut(text, lpString, static_cast<size_t>(cchMax)));
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    auto found = FindItem(Raw(hMenu), uPosition, uFlags);
    if (!found.first) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    uintptr_t sub = found.first->items[found.second].submenu;
    found.first->items.erase(found.first->items.begin() + static_cast<long>(found.second));
    if (sub) Destroy(sub);
    return TRUE;
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    auto found = FindItem(Raw(hMenu), uPosition, uFlags);
    if (!found.first) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    found.first->items.erase(found.first->items.begin() + static_cast<long>(found.second));
    return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    if (!Menu(hMenu)) return static_cast<DWORD>(-1);
    auto found = FindItem(Raw(hMenu), uIDCheckItem, uCheck);
    if (!found.first) return static_cast<DWORD>(-1);
    MenuItem& item = found.first->items[found.second];
    DWORD previous = item.flags & MF_CHECKED;
    item.flags = (item.flags & ~static_cast<uint32_t>(MF_CHECKED)) | (uCheck & MF_CHECKED);
    return previous;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    if (!Menu(hMenu)) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    auto found = FindItem(Raw(hMenu), uIDEnableItem, uEnable);
    if (!found.first) return -1;
    MenuItem& item = found.first->items[found.second];
    BOOL previous = static_cast<BOOL>(item.flags & (MF_GRAYED | MF_DISABLED));
    item.flags = (item.flags & ~static_cast<uint32_t>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    MenuObject* m = Menu(hMenu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    if (uItem == static_cast<UINT>(-1)) {
        for (auto& item : m->items) item.flags &= ~static_cast<uint32_t>(MF_DEFAULT);
        return TRUE;
    }
    // The default item is one of this menu's own items.
    size_t index = m->items.size();
    if (fByPos) {
        if (uItem < m->items.size()) index = uItem;
    } else {
        for (size_t i = 0; i < m->items.size(); ++i)
            if (!m->items[i].submenu && !m->items[i].Separator() && m->items[i].id == uItem) index = i;
    }
    if (index == m->items.size()) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    for (auto& item : m->items) item.flags &= ~static_cast<uint32_t>(MF_DEFAULT);
    m->items[index].flags |= MF_DEFAULT;
    return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
    MenuObject* m = Menu(hMenu);
    if (!m) {
        Fail(ERROR_INVALID_MENU_HANDLE);
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].Default()) return fByPos ? static_cast<UINT>(i) : m->items[i].id;
    return static_cast<UINT>(-1);
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    if (!NewItem(uFlags, uIDNewItem, lpNewItem, item)) return Fail(ERROR_INVALID_MENU_HANDLE);
    Menu(hMenu)->items.push_back(item);
    return TRUE;
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    MenuObject* m = Menu(hMenu);
    if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    if (!NewItem(uFlags, uIDNewItem, lpNewItem, item)) return Fail(ERROR_INVALID_MENU_HANDLE);
    if (uFlags & MF_BYPOSITION) {
        m = Menu(hMenu);
        size_t at = uPosition >= m->items.size() ? m->items.size() : uPosition;
        m->items.insert(m->items.begin() + static_cast<long>(at), item);
        return TRUE;
    }
    auto found = FindItem(Raw(hMenu), uPosition, MF_BYCOMMAND);
    if (!found.first) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    found.first->items.insert(found.first->items.begin() + static_cast<long>(found.second), item);
    return TRUE;
}

BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    if (!Menu(hMnu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    auto found = FindItem(Raw(hMnu), uPosition, uFlags);
    if (!found.first) return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    MenuItem item;
    if (!NewItem(uFlags, uIDNewItem, lpNewItem, item)) return Fail(ERROR_INVALID_MENU_HANDLE);
    found.first->items[found.second] = item;
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect) {
    if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    if (!Wnd().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!(uFlags & TPM_NONOTIFY)) {
        SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, FALSE));
        if (!Menu(hMenu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    }
    auto& ui = Ui();
    vsim::PopupMenuRecord record;
    record.menu = Raw(hMenu);
    record.owner = Raw(hWnd);
    record.flags = uFlags;
    record.x = x;
    record.y = y;
    record.items = Menu(hMenu)->items;
    if (!ui.user.popupChoices.empty()) {
        record.requested = ui.user.popupChoices.front();
        ui.user.popupChoices.pop_front();
    }
    if (record.requested) {
        if (IsChoosable(Raw(hMenu), record.requested))
            record.chosen = record.requested;
        else
            record.refused = true;
    }
    unsigned chosen = record.chosen;
    ui.popupMenus.push_back(std::move(record));
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // The menu posts its command to the owner, as a click on the item does.
    if (chosen) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// --- the user, for tests ---

namespace vsim {

bool ChooseSystemMenuItem(WindowRef window, unsigned command) {
    if (!CanTakeInput(window)) return false;
    HMENU menu = GetSystemMenu(Hwnd(window.h), FALSE);
    if (!menu || !IsChoosable(Raw(menu), command)) return false;
    PostMessageA(Hwnd(window.h), WM_SYSCOMMAND, command, MAKELPARAM(Ui().cursorX, Ui().cursorY));
    return true;
}

}  // namespace vsim
