// The standard and common controls the program's dialogs hold: buttons (push buttons,
// check boxes, radio groups), statics (texts, icons, pictures), the progress bar and
// the list view, with the class procedures the system classes run, and the
// registration of the common-control classes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui_internal.h"

using namespace vhost;

namespace {

using vsim::ListItem;
using vsim::ListViewState;
using vsim::Window;

// Looks the window up anew on each call and gives a null pointer once it is gone, so the helpers
// below work for a handle whose window a message handler has destroyed.
const Window* Win(HWND h) { return Wnd().Find(Raw(h)); }
// A window that no longer exists has style 0, which the callers read as an enabled control of type
// 0 with no group or sort flags.
uint32_t StyleOf(HWND h) {
    const Window* w = Win(h);
    return w ? w->style : 0;
}
// The id keeps its low 32 bits and its sign, so a control stored with 0xFFFFFFFF reports -1.
int IdOf(HWND h) {
    const Window* w = Win(h);
    return w ? static_cast<int>(static_cast<int32_t>(w->id)) : 0;
}
// Null means either that the window is gone or that it has no parent; callers test for it before
// they send a notification.
HWND ParentOf(HWND h) {
    const Window* w = Win(h);
    return w && w->parent ? Hwnd(w->parent) : nullptr;
}

// What every control does with the messages that are not its own.
bool CommonMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The control procedures come here after their own cases. result is set only when the function
    // gives true; on false the caller hands the message to DefWindowProcA.
    uintptr_t hc = Raw(h);
    switch (msg) {
    case WM_CREATE: Invalidate(hc, false); result = 0; return true;
    case WM_SETFONT:
        // The font is only remembered here, not copied or deleted, so its creator still owns it
        // and must keep it alive while the control uses it.
        Ui().extras[hc].font = wParam;
        if (lParam) Invalidate(hc, false);
        result = 0;
        return true;
    case WM_GETFONT: {
        // Uses find rather than the index operator so that asking for the font adds no entry; a
        // control that was never given one answers 0.
        auto it = Ui().extras.find(hc);
        result = it == Ui().extras.end() ? 0 : static_cast<LRESULT>(it->second.font);
        return true;
    }
    case WM_SETTEXT:
        // The default procedure stores the new text first; the repaint asked for afterwards then
        // shows it.
        result = DefWindowProcA(h, msg, wParam, lParam);
        Invalidate(hc, false);
        return true;
    case WM_SHOWWINDOW:
        // Only showing needs a repaint; a window being hidden has nothing to draw.
        if (wParam) Invalidate(hc, false);
        result = 0;
        return true;
    case WM_ENABLE: Invalidate(hc, false); result = 0; return true;
    // TRUE says the background is done, so nothing further is erased before WM_PAINT.
    case WM_ERASEBKGND: result = TRUE; return true;
    default: return false;
    }
}

// Paints a text control: the parent chooses the colours (WM_CTLCOLORSTATIC or
// WM_CTLCOLORBTN, where the parent may draw into the device context), then the text is
// drawn with the control's font.
void PaintText(HWND h, UINT colourMessage) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    // The parent gets the device context before any text is recorded, so colours it sets there
    // apply to this text. The brush it returns is not used.
    if (HWND parent = ParentOf(h)) SendMessageA(parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
    // The parent's handler may have destroyed the control. Its font and text are then left alone,
    // but EndPaint still runs to match BeginPaint.
    if (IsWindow(h)) {
        auto it = Ui().extras.find(Raw(h));
        // Selected after the parent's handler has run, so the control's own font wins over one the
        // parent put into the device context.
        if (it != Ui().extras.end() && it->second.font) SelectObject(dc, reinterpret_cast<HGDIOBJ>(it->second.font));
        std::string text = vsim::WindowText(h);
        if (!text.empty()) RecordText(dc, text);
    }
    EndPaint(h, &ps);
}

// --- buttons ---

bool IsRadio(uint32_t type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
// Tells which button types carry a check state. For the others, such as push buttons and group
// boxes, BM_GETCHECK answers 0 and BM_SETCHECK changes nothing.
bool HasCheck(uint32_t type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE || IsRadio(type);
}

// Radio buttons of the group a button belongs to: from the control with WS_GROUP at or
// before it to the next control with WS_GROUP, among its siblings.
std::vector<uintptr_t> GroupOf(HWND button) {
    std::vector<uintptr_t> out;
    // Works in two passes over the parent's children, which are taken in their stored order: back
    // to the start of the group, then forward to its end. The result holds the button itself and
    // controls of other kinds too, so the caller has to filter it. Without a parent it is empty.
    const Window* w = Win(button);
    const Window* p = w && w->parent ? Wnd().Find(w->parent) : nullptr;
    if (!p) return out;
    const auto& siblings = p->children;
    auto at = std::find(siblings.begin(), siblings.end(), Raw(button));
    if (at == siblings.end()) return out;
    size_t start = static_cast<size_t>(at - siblings.begin());
    // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and the button C, this steps back from C over
    // B and stops at A. If no control before the button has WS_GROUP, the group starts at the
    // first sibling.
    while (start > 0) {
        const Window* s = Wnd().Find(siblings[start]);
        if (s && (s->style & WS_GROUP)) break;
        --start;
    }
    for (size_t i = start; i < siblings.size(); ++i) {
        const Window* s = Wnd().Find(siblings[i]);
        if (!s) continue;
        // The test i > start keeps the WS_GROUP of the group's first control from ending the group
        // at once; in the example above the loop collects A, B and C and stops at D.
        if (i > start && (s->style & WS_GROUP)) break;
        out.push_back(siblings[i]);
    }
    return out;
}

LRESULT CALLBACK ButtonProcedure(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t hb = Raw(h);
    // Read from the window on each message, so a type changed by BM_SETSTYLE takes effect with the
    // next one.
    uint32_t type = StyleOf(h) & BS_TYPEMASK;
    switch (msg) {
    case BM_GETCHECK: return HasCheck(type) ? Ui().buttons[hb].check : 0;
    case BM_SETCHECK: {
        if (!HasCheck(type)) return 0;
        int32_t v = static_cast<int32_t>(wParam);
        // A two-state button can't show the third state, so BST_INDETERMINATE becomes BST_CHECKED.
        // Any value that is still not one of the three states, such as 5, becomes BST_UNCHECKED on
        // the next line.
        if (type != BS_3STATE && type != BS_AUTO3STATE && v == BST_INDETERMINATE) v = BST_CHECKED;
        if (v != BST_UNCHECKED && v != BST_CHECKED && v != BST_INDETERMINATE) v = BST_UNCHECKED;
        auto& b = Ui().buttons[hb];
        // Compared before the new value is stored, so setting the same check again causes no
        // repaint. The parent is not told of a check set this way; only BM_CLICK sends WM_COMMAND.
        if (b.check != v) Invalidate(hb, false);
        b.check = v;
        return 0;
    }
    case BM_GETSTATE: {
        auto& b = Ui().buttons[hb];
        // The check takes the two low bits and the flags lie above them: checked (1), pushed (4)
        // and focused (8) together give 13.
        return (HasCheck(type) ? b.check : 0) | (b.pushed ? BST_PUSHED : 0) | (Ui().focus == hb ? BST_FOCUS : 0);
    }
    case BM_SETSTATE: Ui().buttons[hb].pushed = wParam != 0; return 0;
    case BM_SETSTYLE: {
        Window* w = Wnd().Find(hb);
        // Only the low word, which holds the button styles, is replaced. The high word keeps the
        // window styles such as WS_DISABLED and WS_GROUP, which BM_CLICK and GroupOf rely on.
        if (w) w->style = (w->style & 0xFFFF0000u) | (static_cast<uint32_t>(wParam) & 0xFFFFu);
        if (lParam) Invalidate(hb, false);
        return 0;
    }
    case BM_CLICK: {
        // A click needs an enabled button; the check changes before the parent hears of it.
        if (StyleOf(h) & WS_DISABLED) return 0;
        auto& b = Ui().buttons[hb];
        // Only the automatic types change their own check. A plain BS_CHECKBOX or BS_RADIOBUTTON
        // stays as it is, and the parent has to set the check when it gets BN_CLICKED.
        if (type == BS_AUTOCHECKBOX) b.check = b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        // Goes round unchecked (0), checked (1), indeterminate (2) and back to unchecked.
        if (type == BS_AUTO3STATE) b.check = (b.check + 1) % 3;
        if (type == BS_AUTORADIOBUTTON) {
            for (uintptr_t s : GroupOf(h)) {
                // The group may hold other controls, which must keep their state. Plain radio
                // buttons are cleared along with the automatic ones.
                if (s == hb || !IsRadio(StyleOf(Hwnd(s)) & BS_TYPEMASK)) continue;
                // Only a button that loses its check is repainted.
                if (Ui().buttons[s].check) Invalidate(s, false);
                Ui().buttons[s].check = BST_UNCHECKED;
            }
            Ui().buttons[hb].check = BST_CHECKED;
        }
        Invalidate(hb, false);
        // The notification comes last because the parent may read the checks, or even destroy the
        // button, in its handler; nothing touches the button afterwards.
        if (HWND parent = ParentOf(h))
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(IdOf(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_PAINT:
        PaintText(h, WM_CTLCOLORBTN);
        return 0;
    default: break;
    }
    LRESULT r = 0;
    if (CommonMessage(h, msg, wParam, lParam, r)) return r;
    return DefWindowProcA(h, msg, wParam, lParam);
}

// --- statics ---

LRESULT CALLBACK StaticProcedure(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t hs = Raw(h);
    uint32_t type = StyleOf(h) & SS_TYPEMASK;
    switch (msg) {
    case WM_CREATE: {
        // An icon static created by code names its icon by its window text.
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource id packed into the pointer or a string; LoadIconA takes both.
        if (type == SS_ICON && cs && cs->lpszName && *cs->lpszName) {
            HICON icon = LoadIconA(cs->hInstance, cs->lpszName);
            if (icon) {
                Ui().statics[hs] = {Raw(icon), IMAGE_ICON};
                // The control takes the system icon size whatever size it was created with; the
                // flags keep its position, its place in the z-order and the activation as they
                // were.
                SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        // Leaves the switch rather than returning, so that CommonMessage still handles WM_CREATE
        // and asks for the first paint.
        break;
    }
    case STM_SETIMAGE: {
        // The image has to match the static's type: bitmaps go into SS_BITMAP, icons and cursors
        // into SS_ICON. Anything else is refused with 0 and the current image stays.
        bool fits = (wParam == IMAGE_BITMAP && type == SS_BITMAP) ||
                    ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON);
        if (!fits) return 0;
        auto& s = Ui().statics[hs];
        // The caller gets back only an image of the kind it is setting, so it can't take a cursor
        // for an icon: putting an icon over a cursor returns 0. The replaced image is not
        // destroyed here.
        uintptr_t previous = s.imageType == wParam ? s.image : 0;
        s.image = static_cast<uintptr_t>(lParam);
        s.imageType = static_cast<uint32_t>(wParam);
        Invalidate(hs, false);
        return static_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE: {
        auto it = Ui().statics.find(hs);
        // An image of another kind than the one asked for counts as none, by the same rule as in
        // STM_SETIMAGE.
        return it != Ui().statics.end() && it->second.imageType == wParam ? static_cast<LRESULT>(it->second.image) : 0;
    }
    // The icon travels in wParam here but in lParam for STM_SETIMAGE, so it changes places. Going
    // through the general message keeps the type check and the repaint in one place.
    case STM_SETICON: return SendMessageA(h, STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETICON: return SendMessageA(h, STM_GETIMAGE, IMAGE_ICON, 0);
    case WM_PAINT: {
        if (type == SS_ICON || type == SS_BITMAP) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (HWND parent = ParentOf(h))
                SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
            // Looked up after the parent's handler has run, so an image set or replaced during
            // WM_CTLCOLORSTATIC is the one recorded. Bitmaps go through RecordIcon as well.
            auto it = Ui().statics.find(hs);
            if (it != Ui().statics.end() && it->second.image) RecordIcon(dc, it->second.image, 0, 0);
            EndPaint(h, &ps);
            return 0;
        }
        // The comparison covers SS_LEFT (0), SS_CENTER (1) and SS_RIGHT (2), which have the lowest
        // values; the two other text types are named one by one.
        if (type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
            PaintText(h, WM_CTLCOLORSTATIC);
            return 0;
        }
        // Rectangles, frames and etched lines draw nothing the tests look at.
        PAINTSTRUCT ps;
        // The pair is needed even with nothing to draw: BeginPaint validates the update region,
        // and without it Windows would go on asking for WM_PAINT.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    default: break;
    }
    LRESULT r = 0;
    if (CommonMessage(h, msg, wParam, lParam, r)) return r;
    return DefWindowProcA(h, msg, wParam, lParam);
}

// --- progress bar ---

LRESULT CALLBACK ProgressProcedure(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t hp = Raw(h);
    // Keeps the position between low and high after each change of either. If low is above high,
    // the result is high.
    auto clamp = [](vsim::ProgressState& p) { p.pos = std::min(std::max(p.pos, p.low), p.high); };
    switch (msg) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        auto& p = Ui().progressBars[hp];
        // The old range is packed into two 16-bit halves: 0 to 100 comes back as 0x00640000.
        // Limits beyond 16 bits don't fit in it; PBM_GETRANGE gives them in full.
        LRESULT previous = MAKELONG(p.low, p.high);
        if (msg == PBM_SETRANGE) {
            // PBM_SETRANGE carries both limits as unsigned words in lParam, so they lie between 0
            // and 65535; PBM_SETRANGE32 takes signed 32-bit limits from the two parameters.
            p.low = LOWORD(lParam);
            p.high = HIWORD(lParam);
        } else {
            p.low = static_cast<int32_t>(wParam);
            p.high = static_cast<int32_t>(lParam);
        }
        // A new range may leave the position outside it: at 80, a change to 0 to 50 moves the
        // position to 50.
        clamp(p);
        Invalidate(hp, false);
        return previous;
    }
    case PBM_GETRANGE: {
        auto& p = Ui().progressBars[hp];
        // The structure is optional; with a null lParam the caller still gets one limit as the
        // result, the low one if wParam is not zero.
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = p.low;
            r->iHigh = p.high;
        }
        return wParam ? p.low : p.high;
    }
    case PBM_SETPOS:
    case PBM_DELTAPOS: {
        auto& p = Ui().progressBars[hp];
        int32_t previous = p.pos;
        // PBM_DELTAPOS adds a signed amount, so the bar can move back. With a range of 0 to 100, a
        // position of 90 and a change of 20, the sum 110 is clamped to 100, and 90 is returned.
        p.pos = msg == PBM_SETPOS ? static_cast<int32_t>(wParam) : p.pos + static_cast<int32_t>(wParam);
        clamp(p);
        Invalidate(hp, false);
        return previous;
    }
    case PBM_SETSTEP: {
        auto& p = Ui().progressBars[hp];
        int32_t previous = p.step;
        p.step = static_cast<int32_t>(wParam);
        return previous;
    }
    case PBM_STEPIT: {
        auto& p = Ui().progressBars[hp];
        int32_t previous = p.pos;
        p.pos += p.step;
        // Past the end the bar starts over from the beginning.
        if (p.pos > p.high) p.pos = p.low + (p.pos - p.high);
        if (p.pos < p.low) p.pos = p.high - (p.low - p.pos);
        // Still needed after the wrap, as a step longer than the range can overshoot again: 95
        // with a step of 250 gives 345, wraps to 245 and ends at 100.
        clamp(p);
        Invalidate(hp, false);
        return previous;
    }
    case PBM_GETPOS: return Ui().progressBars[hp].pos;
    // Naming the entry creates it with its default values; the break then lets CommonMessage ask
    // for the first paint.
    case WM_CREATE: Ui().progressBars[hp]; break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    default: break;
    }
    LRESULT r = 0;
    if (CommonMessage(h, msg, wParam, lParam, r)) return r;
    return DefWindowProcA(h, msg, wParam, lParam);
}

// --- list view ---

ListViewState* List(HWND h) {
    // Finds the state without creating it and gives null when there is none. Each message to the
    // parent can run code that changes or destroys the list, so callers look the state up again
    // after one instead of keeping the pointer.
    auto it = Ui().listViews.find(Raw(h));
    return it == Ui().listViews.end() ? nullptr : &it->second;
}

LRESULT Notify(HWND list, NMHDR* header, UINT code) {
    HWND parent = ParentOf(list);
    // Without a parent the answer is 0, which callers read as no objection, so changes to a list
    // that stands alone go through.
    if (!parent) return 0;
    // The header is the first member of the larger notification structures, so the parent can cast
    // lParam to the type that belongs to the code. The structure lives on the sender's stack and
    // is valid only during the call.
    header->hwndFrom = list;
    header->idFrom = static_cast<UINT_PTR>(IdOf(list));
    header->code = code;
    return SendMessageA(parent, WM_NOTIFY, static_cast<WPARAM>(header->idFrom), reinterpret_cast<LPARAM>(header));
}

LRESULT NotifyItem(HWND list, UINT code, int item, UINT newState = 0, UINT oldState = 0, UINT changed = 0) {
    NMLISTVIEW nm = {};
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    ListViewState* lv = List(list);
    // The item's own value goes along so that the parent can recognise its data. Index -1, used
    // for the whole list, leaves it 0. For a deletion this has to be sent while the item is still
    // in the list.
    if (lv && item >= 0 && static_cast<size_t>(item) < lv->items.size()) nm.lParam = lv->items[item].param;
    return Notify(list, &nm.hdr, code);
}

// Changes an item's state as the control does: the parent may refuse the change
// (LVN_ITEMCHANGING), hears of it afterwards (LVN_ITEMCHANGED); one item has the focus
// and, with LVS_SINGLESEL, one the selection.
void SetItemState(HWND list, int item, UINT state) {
    ListViewState* lv = List(list);
    if (!lv || item < 0 || static_cast<size_t>(item) >= lv->items.size()) return;
    UINT old = lv->items[item].state;
    // An unchanged state sends no notifications and causes no repaint.
    if (old == state) return;
    // Any answer but 0 refuses the change, and the item keeps its old state.
    if (NotifyItem(list, LVN_ITEMCHANGING, item, state, old, LVIF_STATE)) return;
    // The parent's handler may have deleted items or the whole control, so the state and the index
    // are checked again before use.
    lv = List(list);
    if (!lv || static_cast<size_t>(item) >= lv->items.size()) return;
    // Example with LVS_SINGLESEL: item 0 is focused and selected (3) and item 1 is to become 3.
    // Item 0 first goes from 3 to 2 here, then from 2 to 0 below, each step with its own pair of
    // notifications, and only then does item 1 get 3. The inner call only removes a flag, so it
    // goes no deeper.
    if ((state & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        int focused = lv->Focused();
        if (focused >= 0 && focused != item) SetItemState(list, focused, lv->items[focused].state & ~LVIS_FOCUSED);
    }
    lv = List(list);
    if (lv && (state & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(list) & LVS_SINGLESEL))
        for (int s : lv->Selected())
            if (s != item) SetItemState(list, s, List(list)->items[s].state & ~LVIS_SELECTED);
    lv = List(list);
    if (!lv || static_cast<size_t>(item) >= lv->items.size()) return;
    // Stored before LVN_ITEMCHANGED is sent, so a parent that asks for the state or the selection
    // in its handler sees the new one.
    lv->items[item].state = state;
    Invalidate(Raw(list), false);
    NotifyItem(list, LVN_ITEMCHANGED, item, state, old, LVIF_STATE);
}

std::string TextArg(LPCSTR text) {
    // LPSTR_TEXTCALLBACKA is a marker value and not an address, so it must not be read as a
    // string; like null it is stored as empty text.
    if (!text || text == LPSTR_TEXTCALLBACKA) return "";
    return text;
}

int CopyText(const std::string& text, LPSTR out, int size) {
    if (!out || size <= 0) return 0;
    // One place is kept for the terminating zero: "hello world" into a buffer of 5 gives "hell"
    // and the result 4. With no buffer or no room nothing is written and the result is 0.
    int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(out, text.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

bool LessText(const std::string& a, const std::string& b) { return vsim::CiLess()(a, b); }

// Width that fits a column's texts: the widest text plus the margins, and the small
// icon in the first column.
int ContentWidth(HWND list, const ListViewState& lv, size_t column) {
    int widest = 0;
    for (size_t i = 0; i < lv.items.size(); ++i) widest = std::max(widest, TextWidth(lv.Text(i, column)));
    // The margins count even without items, so an empty column is 12 wide.
    int width = widest + 12;
    if (column == 0 && lv.imageLists[LVSIL_SMALL]) {
        int cx = 0, cy = 0;
        if (ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(lv.imageLists[LVSIL_SMALL]), &cx, &cy)) width += cx + 4;
    }
    return width;
}

// The list view's items: inserting, changing, reading, deleting, states and texts; handled is false for any other message.
LRESULT ListViewItemMessage(HWND h, ListViewState& lv, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    uintptr_t hl = Raw(h);
    handled = true;
    switch (msg) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(lv.items.size());
    case LVM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        // A row is inserted through its first column only; sub-items are filled in later by
        // LVM_SETITEMA or LVM_SETITEMTEXTA.
        if (!in || in->iSubItem != 0 || in->iItem < 0) return -1;
        ListItem item;
        if (in->mask & LVIF_TEXT) item.text = TextArg(in->pszText);
        if (in->mask & LVIF_IMAGE) item.image = in->iImage;
        if (in->mask & LVIF_PARAM) item.param = in->lParam;
        if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
        // The starting state is stored directly, so a new item sends LVN_INSERTITEM but no
        // LVN_ITEMCHANGING or LVN_ITEMCHANGED.
        if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
        // An index past the end appends: 100 in a list of 3 becomes 3. The result tells the caller
        // the place that was really used.
        size_t at = std::min(static_cast<size_t>(in->iItem), lv.items.size());
        uint32_t style = StyleOf(h);
        // A sorted list ignores the index asked for. Inserting "b" into "a", "c" in ascending
        // order passes "a", stops at "c" and gives 1. Equal texts are passed over, so a new item
        // goes after those already there. This relies on the items being in order already.
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            bool ascending = (style & LVS_SORTASCENDING) != 0;
            at = 0;
            while (at < lv.items.size() && (ascending ? !LessText(item.text, lv.items[at].text)
                                                      : !LessText(lv.items[at].text, item.text)))
                ++at;
        }
        lv.items.insert(lv.items.begin() + static_cast<long>(at), item);
        Invalidate(hl, false);
        NotifyItem(h, LVN_INSERTITEM, static_cast<int>(at));
        return static_cast<LRESULT>(at);
    }
    case LVM_SETITEMA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in || in->iItem < 0 || static_cast<size_t>(in->iItem) >= lv.items.size() || in->iSubItem < 0) return FALSE;
        if (in->iSubItem > 0) {
            if (static_cast<size_t>(in->iSubItem) >= lv.columns.size()) return FALSE;
            if (in->mask & LVIF_TEXT) {
                auto& subs = lv.items[in->iItem].subItems;
                // Sub-item n is kept at index n - 1, because the text of column 0 belongs to the
                // item itself. The vector grows only when needed: sub-item 2 on a row without any
                // makes it 2 long and fills index 1.
                if (subs.size() < static_cast<size_t>(in->iSubItem)) subs.resize(static_cast<size_t>(in->iSubItem));
                subs[in->iSubItem - 1] = TextArg(in->pszText);
            }
            Invalidate(hl, false);
            return TRUE;
        }
        ListItem& item = lv.items[in->iItem];
        if (in->mask & LVIF_TEXT) item.text = TextArg(in->pszText);
        if (in->mask & LVIF_IMAGE) item.image = in->iImage;
        if (in->mask & LVIF_PARAM) item.param = in->lParam;
        if (in->mask & LVIF_INDENT) item.indent = in->iIndent;
        Invalidate(hl, false);
        // Done last because SetItemState calls the parent, which may change the list. Bits outside
        // stateMask are kept: a focused item (1) with mask 2 and state 2 becomes 3.
        if (in->mask & LVIF_STATE) SetItemState(h, in->iItem, (item.state & ~in->stateMask) | (in->state & in->stateMask));
        return TRUE;
    }
    case LVM_GETITEMA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        if (!out || out->iItem < 0 || static_cast<size_t>(out->iItem) >= lv.items.size()) return FALSE;
        const ListItem& item = lv.items[out->iItem];
        if (out->mask & LVIF_TEXT) CopyText(lv.Text(out->iItem, static_cast<size_t>(std::max(out->iSubItem, 0))), out->pszText, out->cchTextMax);
        // Image, value, indent and state belong to the whole row, so a request for a sub-item
        // fills in only the text.
        if (out->iSubItem == 0) {
            if (out->mask & LVIF_IMAGE) out->iImage = item.image;
            if (out->mask & LVIF_PARAM) out->lParam = item.param;
            if (out->mask & LVIF_INDENT) out->iIndent = item.indent;
            if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
        }
        return TRUE;
    }
    case LVM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (i < 0 || static_cast<size_t>(i) >= lv.items.size()) return FALSE;
        // Sent while the item is still there, so that the parent can free what the item's value
        // refers to; the result is ignored, so it can't stop the deletion.
        NotifyItem(h, LVN_DELETEITEM, i);
        // The handler may itself have removed items, so the index is checked again before the
        // erase.
        ListViewState* l = List(h);
        if (!l || static_cast<size_t>(i) >= l->items.size()) return FALSE;
        l->items.erase(l->items.begin() + i);
        Invalidate(hl, false);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        // A parent that answers TRUE to LVN_DELETEALLITEMS hears of no single item.
        bool quiet = NotifyItem(h, LVN_DELETEALLITEMS, -1) != 0;
        if (!quiet) {
            ListViewState* l = List(h);
            for (size_t i = 0; l && i < l->items.size(); ++i) {
                // The items stay in place through the whole loop, so the indexes the parent hears
                // match the list; they are cleared together afterwards.
                NotifyItem(h, LVN_DELETEITEM, static_cast<int>(i));
                l = List(h);
            }
        }
        if (ListViewState* l = List(h)) l->items.clear();
        Invalidate(hl, false);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(wParam);
        UINT flags = LOWORD(lParam) & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
        // An item must have all the states asked for. With no flag need is 0 and the next item of
        // any state matches.
        UINT need = (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0) | (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) |
                    (flags & LVNI_CUT ? LVIS_CUT : 0) | (flags & LVNI_DROPHILITED ? LVIS_DROPHILITED : 0);
        // The search begins after the given item, so -1 starts at the first one. Passing each
        // result back in walks through all matches, such as the selected items, until -1 ends it.
        for (size_t i = static_cast<size_t>(std::max(start + 1, 0)); i < lv.items.size(); ++i)
            if ((lv.items[i].state & need) == need) return static_cast<LRESULT>(i);
        return -1;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in) return FALSE;
        int i = static_cast<int>(wParam);
        // Index -1 runs the change over the whole list. Each item goes through SetItemState, so
        // the parent may still refuse single ones, and LVS_SINGLESEL still holds.
        if (i == -1) {
            for (size_t k = 0; k < lv.items.size(); ++k) {
                ListViewState* l = List(h);
                if (!l || k >= l->items.size()) break;
                SetItemState(h, static_cast<int>(k), (l->items[k].state & ~in->stateMask) | (in->state & in->stateMask));
            }
            return TRUE;
        }
        if (i < 0 || static_cast<size_t>(i) >= lv.items.size()) return FALSE;
        SetItemState(h, i, (lv.items[i].state & ~in->stateMask) | (in->state & in->stateMask));
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        size_t i = wParam;
        // An index of -1 turns into a huge unsigned number here and so counts as out of range,
        // with the result 0.
        return i < lv.items.size() ? static_cast<LRESULT>(lv.items[i].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETITEMTEXTA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        if (!out) return 0;
        size_t i = wParam;
        // A bad index still writes an empty string, so the caller's buffer never keeps its old
        // content.
        if (i >= lv.items.size() || out->iSubItem < 0) return CopyText("", out->pszText, out->cchTextMax);
        return CopyText(lv.Text(i, static_cast<size_t>(out->iSubItem)), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMTEXTA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        size_t i = wParam;
        if (!in || i >= lv.items.size() || in->iSubItem < 0) return FALSE;
        if (in->iSubItem == 0) {
            lv.items[i].text = TextArg(in->pszText);
        } else {
            // A sub-item needs an existing column; the text of the first column can be set even
            // before there are any.
            if (static_cast<size_t>(in->iSubItem) >= lv.columns.size()) return FALSE;
            auto& subs = lv.items[i].subItems;
            if (subs.size() < static_cast<size_t>(in->iSubItem)) subs.resize(static_cast<size_t>(in->iSubItem));
            subs[in->iSubItem - 1] = TextArg(in->pszText);
        }
        Invalidate(hl, false);
        return TRUE;
    }
    case LVM_GETSELECTEDCOUNT: return lv.SelectedCount();
    default: break;
    }
    handled = false;
    return 0;
}

// The list view's columns and their widths; handled is false for any other message.
LRESULT ListViewColumnMessage(HWND h, ListViewState& lv, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    uintptr_t hl = Raw(h);
    handled = true;
    switch (msg) {
    case LVM_INSERTCOLUMNA: {
        const auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        int index = static_cast<int>(wParam);
        if (!in || index < 0) return -1;
        vsim::ListColumn c;
        if (in->mask & LVCF_TEXT) c.text = TextArg(in->pszText);
        if (in->mask & LVCF_WIDTH) c.width = in->cx;
        if (in->mask & LVCF_FMT) c.format = in->fmt;
        size_t at = std::min(static_cast<size_t>(index), lv.columns.size());
        c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : static_cast<int32_t>(at);
        // The first column is always left-aligned.
        if (at == 0) c.format &= ~LVCFMT_JUSTIFYMASK;
        lv.columns.insert(lv.columns.begin() + static_cast<long>(at), c);
        // Sub-item data follows its column.
        if (at > 0)
            for (auto& item : lv.items)
                if (item.subItems.size() >= at) item.subItems.insert(item.subItems.begin() + static_cast<long>(at - 1), "");
        Invalidate(hl, false);
        return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN: {
        size_t i = wParam;
        if (i >= lv.columns.size()) return FALSE;
        lv.columns.erase(lv.columns.begin() + static_cast<long>(i));
        for (auto& item : lv.items) {
            // Without the first column the second one takes its place, so its text becomes the
            // item's own: "a" with "b", "c" turns into "b" with "c". Deleting column 2 of the same
            // row instead removes index 1, the "c".
            if (i == 0) {
                item.text = item.subItems.empty() ? "" : item.subItems.front();
                if (!item.subItems.empty()) item.subItems.erase(item.subItems.begin());
            } else if (item.subItems.size() >= i) {
                item.subItems.erase(item.subItems.begin() + static_cast<long>(i - 1));
            }
        }
        Invalidate(hl, false);
        return TRUE;
    }
    case LVM_GETCOLUMNA: {
        auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!out || wParam >= lv.columns.size()) return FALSE;
        const vsim::ListColumn& c = lv.columns[wParam];
        if (out->mask & LVCF_TEXT) CopyText(c.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_WIDTH) out->cx = c.width;
        if (out->mask & LVCF_FMT) out->fmt = c.format;
        if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
        return TRUE;
    }
    case LVM_SETCOLUMNA: {
        const auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!in || wParam >= lv.columns.size()) return FALSE;
        vsim::ListColumn& c = lv.columns[wParam];
        if (in->mask & LVCF_TEXT) c.text = TextArg(in->pszText);
        if (in->mask & LVCF_WIDTH) c.width = in->cx;
        // The first column stays left-aligned here too; 0 is LVCFMT_LEFT.
        if (in->mask & LVCF_FMT) c.format = wParam == 0 ? 0 : in->fmt;
        Invalidate(hl, false);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < lv.columns.size() ? lv.columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        uint32_t view = StyleOf(h) & LVS_TYPEMASK;
        // The cast to short restores the sign: a low word of 0xFFFF is -1, LVSCW_AUTOSIZE, and
        // 0xFFFE is -2, LVSCW_AUTOSIZE_USEHEADER.
        int cx = static_cast<short>(LOWORD(lParam));
        if (view == LVS_ICON || view == LVS_SMALLICON) return FALSE;
        if (view == LVS_LIST) {
            // One width for every column of list view; the automatic sizes are report view's.
            if (wParam != 0 || cx < 0) return FALSE;
            return TRUE;
        }
        if (wParam >= lv.columns.size()) return FALSE;
        int width = cx;
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            width = ContentWidth(h, lv, wParam);
            if (cx == LVSCW_AUTOSIZE_USEHEADER) {
                // The header text is measured with the same margin as the items, and the wider of
                // the two wins.
                width = std::max(width, TextWidth(lv.columns[wParam].text) + 12);
                if (wParam + 1 == lv.columns.size()) {
                    // The last column fills what the others leave of the control.
                    RECT client;
                    GetClientRect(h, &client);
                    int others = 0;
                    for (size_t i = 0; i + 1 < lv.columns.size(); ++i) others += lv.columns[i].width;
                    // With a first column of 100 and a client width of 300 the last column gets at
                    // least 200. If the others already fill the control, the width of the texts
                    // stands.
                    width = std::max(width, static_cast<int>(client.right) - others);
                }
            }
        } else if (cx < 0) {
            return FALSE;
        }
        lv.columns[wParam].width = width;
        Invalidate(hl, false);
        return TRUE;
    }
    default: break;
    }
    handled = false;
    return 0;
}

// The list view's image lists and extended styles; handled is false for any other message.
LRESULT ListViewSettingMessage(HWND h, ListViewState& lv, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    uintptr_t hl = Raw(h);
    handled = true;
    switch (msg) {
    case LVM_GETIMAGELIST: return wParam <= LVSIL_STATE ? static_cast<LRESULT>(lv.imageLists[wParam]) : 0;
    case LVM_SETIMAGELIST: {
        if (wParam > LVSIL_STATE) return 0;
        uintptr_t previous = lv.imageLists[wParam];
        // The replaced list is handed back and not destroyed, so from here on it is the caller's
        // to free; the new one is destroyed with the control unless LVS_SHAREIMAGELISTS is set.
        lv.imageLists[wParam] = static_cast<uintptr_t>(lParam);
        Invalidate(hl, false);
        return static_cast<LRESULT>(previous);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        uint32_t previous = lv.exStyle;
        // A mask of 0 means every bit. With styles 0x21, mask 0x20 and value 0, only 0x20 is
        // cleared and 0x01 stays; with mask 0 the value replaces them all.
        uint32_t mask = wParam ? static_cast<uint32_t>(wParam) : 0xFFFFFFFFu;
        lv.exStyle = (lv.exStyle & ~mask) | (static_cast<uint32_t>(lParam) & mask);
        Invalidate(hl, false);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv.exStyle;
    default: break;
    }
    handled = false;
    return 0;
}

LRESULT CALLBACK ListViewProcedure(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    uintptr_t hl = Raw(h);
    // Handled before the state is fetched below, because the index operator there would create a
    // new entry for a list that is going away.
    if (msg == WM_NCDESTROY) {
        // The control destroys its image lists unless they are shared.
        if (ListViewState* lv = List(h))
            if (!(StyleOf(h) & LVS_SHAREIMAGELISTS))
                for (uintptr_t il : lv->imageLists)
                    if (il) ImageList_Destroy(reinterpret_cast<HIMAGELIST>(il));
        return DefWindowProcA(h, msg, wParam, lParam);
    }
    // Creates the state with the first message the control receives, so the handlers below can
    // rely on having one.
    ListViewState& lv = Ui().listViews[hl];
    bool handled = false;
    for (auto group : {ListViewItemMessage, ListViewColumnMessage, ListViewSettingMessage}) {
        LRESULT result = group(h, lv, msg, wParam, lParam, handled);
        // The flag decides and not the result, since 0 is also a proper answer, such as the count
        // of an empty list.
        if (handled) return result;
    }
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    default: break;
    }
    LRESULT r = 0;
    if (CommonMessage(h, msg, wParam, lParam, r)) return r;
    return DefWindowProcA(h, msg, wParam, lParam);
}

// Registers a common-control class once, as comctl32 does when it is initialised.
void RegisterCommonClass(const char* name) {
    auto& s = Wnd();
    for (const auto& c : s.classes)
        if (c.system && vsim::EqualsCi(c.name, name)) return;
    vsim::WindowClass c;
    c.name = name;
    c.system = true;
    // No procedure is set here; SystemClassProcedure finds it by the class name.
    c.style = CS_GLOBALCLASS | CS_DBLCLKS;
    c.atom = s.ClassAtomFor(name);
    s.classes.push_back(std::move(c));
}

// Screen position of an item, where the user's click lands: rows of 16 pixels.
POINT ItemPoint(HWND list, int item) {
    RECT r = {0, 0, 0, 0};
    GetWindowRect(list, &r);
    POINT p;
    p.x = r.left + 10;
    // Item 2 of a list whose top is at 100 gives 100 + 24 + 32 + 8 = 164, where 8 is half a row. A
    // negative item stands for empty space and gives a point just above the bottom edge.
    p.y = item >= 0 ? r.top + 24 + 16 * item + 8 : r.bottom - 4;
    return p;
}

}  // namespace

namespace vhost {

int MulDivRound(int a, int b, int c) { return MulDiv(a, b, c); }

WNDPROC SystemClassProcedure(const std::string& className) {
    // #32770 is the class name Windows gives its dialogs. Names are compared without regard to
    // case, and a class not listed here gets the default procedure.
    if (vsim::EqualsCi(className, "#32770")) return reinterpret_cast<WNDPROC>(DefDlgProcA);
    if (vsim::EqualsCi(className, "Button")) return ButtonProcedure;
    if (vsim::EqualsCi(className, "Static")) return StaticProcedure;
    if (vsim::EqualsCi(className, WC_LISTVIEWA)) return ListViewProcedure;
    if (vsim::EqualsCi(className, PROGRESS_CLASSA)) return ProgressProcedure;
    return DefWindowProcA;
}

int TextWidth(const std::string& text) {
    // Single-byte characters are narrow, every multi-byte character (the host's texts are
    // UTF-8) is wide.
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of a UTF-8 character: "aé" is one narrow byte and one
        // two-byte character, so one narrow and one wide width. A stray continuation byte counts
        // as one narrow character. Only lead bytes are read, so a character cut off at the end
        // just ends the loop.
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        width += n == 1 ? vsim::kNarrowCharWidth : vsim::kWideCharWidth;
        i += n;
    }
    return width;
}

}  // namespace vhost

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    // The product is formed in 64 bits, where two 32-bit numbers always fit; only the quotient can
    // be too large for the result.
    long long n = static_cast<long long>(nNumber) * nNumerator;
    long long d = nDenominator;
    bool negative = (n < 0) != (d < 0);
    long long an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
    // Works on absolute values, so halves round away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4,
    // and -7 * 1 / 2 gives -4.
    long long q = (an + ad / 2) / ad;
    // A quotient that doesn't fit gives -1, the same as a denominator of 0, so a caller can't tell
    // -1 as a result from a failure.
    if (q > 0x7FFFFFFFll) return -1;
    return static_cast<int>(negative ? -q : q);
}

// --- common controls ---

void WINAPI InitCommonControls() {
    RegisterCommonClass(WC_LISTVIEWA);
    RegisterCommonClass(PROGRESS_CLASSA);
    Ui().commonControls = true;
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // The size must match exactly, as it marks the layout the caller was built with. Flags for
    // other classes are ignored, and the call still gives TRUE.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (picce->dwICC & ICC_LISTVIEW_CLASSES) RegisterCommonClass(WC_LISTVIEWA);
    if (picce->dwICC & ICC_PROGRESS_CLASS) RegisterCommonClass(PROGRESS_CLASSA);
    Ui().commonControls = true;
    return TRUE;
}

// --- the user, for tests ---

namespace vsim {

bool ClickListItem(WindowRef listView, int item, bool control) {
    HWND h = Hwnd(listView.h);
    ListViewState* lv = List(h);
    if (!lv || !CanTakeInput(listView)) return false;
    // Only indexes past the end are refused; a negative one is a click on the empty space, which
    // clears the selection.
    if (item >= static_cast<int>(lv->items.size())) return false;
    POINT p = ItemPoint(h, item);
    // The cursor moves before any notification goes out, so a handler that asks for its position
    // gets the place of the click.
    Ui().cursorX = p.x;
    Ui().cursorY = p.y;
    bool single = (StyleOf(h) & LVS_SINGLESEL) != 0;
    if (control && !single && item >= 0) {
        // Control toggles this one item and leaves the rest: a selected and focused item (3)
        // becomes 1, and an item with state 0 becomes 3. In a single-selection list the key has no
        // effect.
        SetItemState(h, item, (List(h)->items[item].state ^ LVIS_SELECTED) | LVIS_FOCUSED);
    } else {
        // The state is fetched again at each use, since every SetItemState runs the parent's
        // handlers and these may shorten or destroy the list. The old selection goes before the
        // new item is selected.
        for (size_t i = 0; List(h) && i < List(h)->items.size(); ++i) {
            if (static_cast<int>(i) == item) continue;
            UINT s = List(h)->items[i].state;
            if (s & LVIS_SELECTED) SetItemState(h, static_cast<int>(i), s & ~LVIS_SELECTED);
        }
        if (item >= 0 && List(h)) SetItemState(h, item, List(h)->items[item].state | LVIS_SELECTED | LVIS_FOCUSED);
    }
    NMITEMACTIVATE nm = {};
    nm.iItem = item;
    POINT client = p;
    ScreenToClient(h, &client);
    nm.ptAction = client;
    // Sent after the selection has changed, so the handler sees the list as the click left it. The
    // point is in client coordinates, while the cursor position is kept in screen coordinates.
    Notify(h, &nm.hdr, NM_CLICK);
    return true;
}

bool RightClickListItem(WindowRef listView, int item) {
    HWND h = Hwnd(listView.h);
    ListViewState* lv = List(h);
    if (!lv || !CanTakeInput(listView)) return false;
    if (item >= static_cast<int>(lv->items.size())) return false;
    POINT p = ItemPoint(h, item);
    // A right click on an item that is already selected keeps the whole selection, so a command
    // chosen next can apply to all of it; only the focus moves. Elsewhere the clicked item becomes
    // the only selected one, or the selection is cleared for a negative item.
    if (item < 0 || !(lv->items[item].state & LVIS_SELECTED)) {
        // Like a plain click, without its notification.
        for (size_t i = 0; List(h) && i < List(h)->items.size(); ++i) {
            if (static_cast<int>(i) == item) continue;
            UINT s = List(h)->items[i].state;
            if (s & LVIS_SELECTED) SetItemState(h, static_cast<int>(i), s & ~LVIS_SELECTED);
        }
        if (item >= 0 && List(h)) SetItemState(h, item, List(h)->items[item].state | LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        SetItemState(h, item, lv->items[item].state | LVIS_FOCUSED);
    }
    // Set before NM_RCLICK goes out, because a handler often opens a context menu at the cursor.
    Ui().cursorX = p.x;
    Ui().cursorY = p.y;
    NMITEMACTIVATE nm = {};
    nm.iItem = item;
    POINT client = p;
    ScreenToClient(h, &client);
    nm.ptAction = client;
    Notify(h, &nm.hdr, NM_RCLICK);
    return true;
}

}  // namespace vsim
