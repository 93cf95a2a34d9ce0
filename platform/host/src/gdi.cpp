// Painting and drawing: which windows need painting and when they get WM_PAINT,
// device contexts, GDI objects (fonts, bitmaps, brushes, stock objects), icons and
// cursors, bitmaps from the program's resources, and image lists. Nothing is rendered:
// what would be drawn is recorded (vsim::UiState::drawing) with the window, the image
// and the font.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "resources/host_resources.h"
#include "ui_internal.h"

using namespace vhost;

namespace {

using vsim::DcObject;
using vsim::DrawRecord;
using vsim::GdiKind;
using vsim::GdiObject;
using vsim::IconObject;
using vsim::ImageListObject;
using vsim::Window;

// Fixed handles of the objects every program shares.
constexpr uintptr_t kStockBase = 0x009F0000;     // GetStockObject(i)
constexpr uintptr_t kSysBrushBase = 0x009E0000;  // GetSysColorBrush(i)
constexpr uintptr_t kSysIconBase = 0x009D0000;   // IDI_* icons
constexpr uintptr_t kSysCursorBase = 0x009C0000; // IDC_* cursors

template <class Map>
auto* Lookup(Map& map, uintptr_t h) {
    auto it = map.find(h);
    return it == map.end() ? nullptr : &it->second;
}

vsim::LogFont FontOf(int32_t height, int32_t weight, uint8_t charSet, const char* face) {
    vsim::LogFont f;
    f.height = height;
    f.weight = weight;
    f.charSet = charSet;
    f.faceName = face;
    return f;
}

bool StockIndexValid(int i) { return (i >= WHITE_BRUSH && i <= NULL_PEN) || (i >= OEM_FIXED_FONT && i <= DC_PEN); }

// The stock object of an index, made on first use.
uintptr_t Stock(int i) {
    uintptr_t h = kStockBase + 4 * static_cast<uintptr_t>(i);
    auto& gdi = Ui().gdi;
    if (gdi.count(h)) return h;
    GdiObject o;
    o.stock = true;
    o.stockIndex = i;
    switch (i) {
    case WHITE_BRUSH: o.kind = GdiKind::Brush; o.colour = 0xFFFFFF; break;
    case LTGRAY_BRUSH: o.kind = GdiKind::Brush; o.colour = 0xC0C0C0; break;
    case GRAY_BRUSH: o.kind = GdiKind::Brush; o.colour = 0x808080; break;
    case DKGRAY_BRUSH: o.kind = GdiKind::Brush; o.colour = 0x404040; break;
    case BLACK_BRUSH: o.kind = GdiKind::Brush; o.colour = 0; break;
    case NULL_BRUSH: o.kind = GdiKind::Brush; o.style = BS_NULL; break;
    case WHITE_PEN: o.kind = GdiKind::Pen; o.colour = 0xFFFFFF; break;
    case BLACK_PEN: o.kind = GdiKind::Pen; break;
    case NULL_PEN: o.kind = GdiKind::Pen; o.style = 5; break;  // PS_NULL
    case DC_BRUSH: o.kind = GdiKind::Brush; o.colour = 0xFFFFFF; break;
    case DC_PEN: o.kind = GdiKind::Pen; break;
    case DEFAULT_PALETTE: o.kind = GdiKind::Palette; break;
    // The fonts of a Simplified Chinese system.
    case SYSTEM_FONT: o.font = FontOf(16, FW_BOLD, GB2312_CHARSET, "System"); break;
    case DEFAULT_GUI_FONT: o.font = FontOf(-12, FW_NORMAL, GB2312_CHARSET, "\xE5\xAE\x8B\xE4\xBD\x93"); break;
    case ANSI_VAR_FONT: o.font = FontOf(12, FW_NORMAL, ANSI_CHARSET, "MS Sans Serif"); break;
    case DEVICE_DEFAULT_FONT: o.font = FontOf(16, FW_BOLD, GB2312_CHARSET, "System"); break;
    default: o.font = FontOf(12, FW_NORMAL, ANSI_CHARSET, "Terminal"); break;  // the fixed fonts
    }
    gdi[h] = o;
    return h;
}

GdiObject* Object(HGDIOBJ h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (v >= kStockBase && v < kStockBase + 4 * 20 && (v - kStockBase) % 4 == 0 &&
        StockIndexValid(static_cast<int>((v - kStockBase) / 4)))
        Stock(static_cast<int>((v - kStockBase) / 4));
    GdiObject* o = Lookup(Ui().gdi, v);
    return o && !o->deleted ? o : nullptr;
}

DcObject* Dc(HDC dc) { return Lookup(Ui().dcs, Raw(dc)); }

ImageListObject* ImageList(HIMAGELIST h) {
    ImageListObject* list = Lookup(Ui().imageLists, Raw(h));
    return list && !list->destroyed ? list : nullptr;
}

HDC NewDc(uintptr_t window, bool paint) {
    DcObject d;
    d.window = window;
    d.paint = paint;
    auto it = Ui().extras.find(window);
    if (it != Ui().extras.end()) d.font = it->second.font;
    uintptr_t h = Ui().NewHandle();
    Ui().dcs[h] = d;
    return reinterpret_cast<HDC>(h);
}

void Record(DrawRecord r, HDC dc) {
    const DcObject* d = Dc(dc);
    r.sequence = ++Ui().drawSequence;
    r.time = Clock();
    r.dc = Raw(dc);
    r.window = d ? d->window : 0;
    if (!r.font && d) r.font = d->font ? d->font : Stock(SYSTEM_FONT);
    Ui().drawing.push_back(std::move(r));
}

// A system icon or cursor handle, made on first use.
uintptr_t SystemIcon(unsigned id, bool cursor) {
    uintptr_t h = (cursor ? kSysCursorBase : kSysIconBase) + 4 * static_cast<uintptr_t>(id - 32512);
    auto& icons = Ui().icons;
    if (!icons.count(h)) {
        IconObject o;
        o.cursor = cursor;
        o.systemId = id;
        o.source = (cursor ? "IDC " : "IDI ") + std::to_string(id);
        icons[h] = o;
    }
    return h;
}

bool KnownSystemIcon(uintptr_t id) { return id >= 32512 && id <= 32518; }
bool KnownSystemCursor(uintptr_t id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651 && id != 32647); }

std::string NameText(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return std::to_string(LOWORD(name));
    return name;
}

// The pixels of a bitmap resource, or false.
bool ReadBitmap(LPCSTR name, vres::Image& image, std::string& source) {
    const vres::Bitmap* b = vres::FindBitmap(name);
    if (!b || !vres::DecodeBitmap(*b, &image)) return false;
    source = "bitmap " + (b->name.IsNumber() ? std::to_string(b->name.number) : std::string(b->name.text));
    return true;
}

// Splits a strip of images cx pixels wide into an image list's images.
void AddImages(ImageListObject& list, const std::vector<uint32_t>& pixels, int width, int height) {
    if (list.cx <= 0) return;
    for (int left = 0; left + list.cx <= width; left += list.cx) {
        std::vector<uint32_t> one;
        one.reserve(static_cast<size_t>(list.cx) * static_cast<size_t>(list.cy));
        for (int y = 0; y < list.cy; ++y)
            for (int x = 0; x < list.cx; ++x)
                one.push_back(y < height ? pixels[static_cast<size_t>(y) * width + left + x] : 0);
        list.images.push_back(std::move(one));
    }
}

}  // namespace

// --- painting ---

namespace vhost {

void Invalidate(uintptr_t window, Children children) {
    const Window* w = Wnd().Find(window);
    if (!w) return;
    if (w->Own()) Ui().invalid.insert(window);
    if (children == Children::None) return;
    if (children == Children::Implicit && (w->style & WS_CLIPCHILDREN)) return;
    for (uintptr_t c : std::vector<uintptr_t>(w->children)) Invalidate(c, children);
}

void PaintNow(uintptr_t window) {
    if (!Wnd().Find(window)) return;
    if (Ui().invalid.count(window) && Wnd().IsVisible(window)) {
        Ui().invalid.erase(window);
        SendMessageA(Hwnd(window), WM_PAINT, 0, 0);
    }
    const Window* w = Wnd().Find(window);
    if (!w) return;
    for (uintptr_t c : std::vector<uintptr_t>(w->children)) PaintNow(c);
}

void RecordText(HDC dc, const std::string& text) {
    DrawRecord r;
    r.kind = DrawRecord::Kind::Text;
    r.text = text;
    Record(std::move(r), dc);
}

void RecordIcon(HDC dc, uintptr_t icon, int x, int y) {
    DrawRecord r;
    r.kind = DrawRecord::Kind::Icon;
    r.icon = icon;
    r.x = x;
    r.y = y;
    Record(std::move(r), dc);
}

uintptr_t NewFont(const vsim::LogFont& font) {
    GdiObject o;
    o.kind = GdiKind::Font;
    o.font = font;
    uintptr_t h = Ui().NewHandle();
    Ui().gdi[h] = o;
    return h;
}

uintptr_t ProgramIcon(unsigned number) {
    for (const auto& kv : Ui().icons)
        if (kv.second.resource == number && !kv.second.cursor && kv.second.shared && !kv.second.systemId) return kv.first;
    const vres::Icon* icon = vres::FindIcon(number);
    if (!icon) return 0;
    IconObject o;
    o.resource = number;
    o.source = "icon " + std::to_string(number);
    o.width = GetSystemMetrics(SM_CXICON);
    o.height = GetSystemMetrics(SM_CYICON);
    uintptr_t h = Ui().NewHandle();
    Ui().icons[h] = o;
    return h;
}

}  // namespace vhost

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    std::vector<uintptr_t> targets;
    if (!hWnd) {
        targets = Wnd().top;
    } else {
        if (!Wnd().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        targets.push_back(Raw(hWnd));
    }
    Children children = (flags & RDW_NOCHILDREN) ? Children::None
                        : (flags & RDW_ALLCHILDREN) ? Children::All
                                                    : Children::Implicit;
    for (uintptr_t h : targets) {
        if (flags & RDW_INVALIDATE) Invalidate(h, children);
        if (flags & RDW_VALIDATE) {
            Ui().invalid.erase(h);
            if (children != Children::None)
                for (const auto& kv : Wnd().windows)
                    if (Wnd().IsDescendant(h, kv.first)) Ui().invalid.erase(kv.first);
        }
        if (flags & RDW_UPDATENOW) PaintNow(h);
    }
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (!hWnd) {
        // The whole screen: every window repaints.
        for (uintptr_t h : std::vector<uintptr_t>(Wnd().top)) Invalidate(h, Children::All);
        return TRUE;
    }
    if (!Wnd().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    Invalidate(Raw(hWnd), Children::Implicit);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (hWnd && !Wnd().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (hWnd) Ui().invalid.erase(Raw(hWnd));
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!Wnd().Find(Raw(hWnd))) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    PaintNow(Raw(hWnd));
    return TRUE;
}

// --- device contexts ---

HDC WINAPI GetDC(HWND hWnd) {
    if (hWnd && !Wnd().Find(Raw(hWnd))) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return NewDc(Raw(hWnd), false);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    DcObject* d = Dc(hDC);
    if (!d || d->paint || d->window != Raw(hWnd)) return 0;
    Ui().dcs.erase(Raw(hDC));
    return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
    DcObject* d = Dc(hDC);
    return d ? Hwnd(d->window) : nullptr;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    const Window* w = Wnd().Find(Raw(hWnd));
    if (!w) {
        Fail(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!lpPaint) {
        Fail(ERROR_NOACCESS);
        return nullptr;
    }
    Ui().invalid.erase(Raw(hWnd));
    HDC dc = NewDc(Raw(hWnd), true);
    std::memset(lpPaint, 0, sizeof *lpPaint);
    lpPaint->hdc = dc;
    lpPaint->fErase = FALSE;
    lpPaint->rcPaint = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (!lpPaint) return FALSE;
    DcObject* d = Dc(lpPaint->hdc);
    if (d && d->paint && d->window == Raw(hWnd)) Ui().dcs.erase(Raw(lpPaint->hdc));
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DcObject* d = Dc(hdc);
    GdiObject* o = Object(h);
    if (!d || !o) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    uintptr_t previous = 0;
    switch (o->kind) {
    case GdiKind::Font:
        previous = d->font ? d->font : Stock(SYSTEM_FONT);
        d->font = v;
        break;
    case GdiKind::Brush:
        previous = d->brush ? d->brush : Stock(WHITE_BRUSH);
        d->brush = v;
        break;
    default: previous = v; break;
    }
    return reinterpret_cast<HGDIOBJ>(previous);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    DcObject* d = Dc(hdc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = d->bkMode;
    d->bkMode = mode;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DcObject* d = Dc(hdc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->textColour;
    d->textColour = color;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DcObject* d = Dc(hdc);
    if (!d) return CLR_INVALID;
    COLORREF previous = d->bkColour;
    d->bkColour = color;
    return previous;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    if (!Dc(hdc) || c < 0 || (c > 0 && !lpString)) return FALSE;
    DrawRecord r;
    r.kind = DrawRecord::Kind::Text;
    r.x = x;
    r.y = y;
    r.text.assign(lpString ? lpString : "", static_cast<size_t>(c));
    Record(std::move(r), hdc);
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    if (!Dc(hdc) || !lpchText || !lprc) return 0;
    std::string text = cchText < 0 ? std::string(lpchText) : std::string(lpchText, static_cast<size_t>(cchText));
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + TextWidth(text);
        lprc->bottom = lprc->top + vsim::kDialogBaseY;
        return vsim::kDialogBaseY;
    }
    DrawRecord r;
    r.kind = DrawRecord::Kind::Text;
    r.x = lprc->left;
    r.y = lprc->top;
    r.text = text;
    Record(std::move(r), hdc);
    return vsim::kDialogBaseY;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) { return Dc(hDC) && lprc && Object(hbr) ? 1 : 0; }

DWORD WINAPI GetSysColor(int nIndex) {
    switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    default: return RGB(0, 0, 0);
    }
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex > 30) return nullptr;
    uintptr_t h = kSysBrushBase + 4 * static_cast<uintptr_t>(nIndex);
    if (!Ui().gdi.count(h)) {
        GdiObject o;
        o.kind = GdiKind::Brush;
        o.stock = true;
        o.colour = GetSysColor(nIndex);
        Ui().gdi[h] = o;
    }
    return reinterpret_cast<HBRUSH>(h);
}

int WINAPI GetSystemMetrics(int nIndex) {
    const vsim::Rect& screen = Wnd().desktop.rect;
    switch (nIndex) {
    case SM_CXSCREEN: return screen.right - screen.left;
    case SM_CYSCREEN: return screen.bottom - screen.top;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// --- GDI objects ---

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    GdiObject* o = Object(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto copy = [&](const void* data, int size) {
        if (!pv) return size;
        if (c <= 0) return 0;
        int n = std::min(c, size);
        std::memcpy(pv, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->kind) {
    case GdiKind::Font: {
        LOGFONTA lf;
        std::memset(&lf, 0, sizeof lf);
        lf.lfHeight = o->font.height;
        lf.lfWidth = o->font.width;
        lf.lfEscapement = o->font.escapement;
        lf.lfOrientation = o->font.orientation;
        lf.lfWeight = o->font.weight;
        lf.lfItalic = o->font.italic;
        lf.lfUnderline = o->font.underline;
        lf.lfStrikeOut = o->font.strikeOut;
        lf.lfCharSet = o->font.charSet;
        lf.lfOutPrecision = o->font.outPrecision;
        lf.lfClipPrecision = o->font.clipPrecision;
        lf.lfQuality = o->font.quality;
        lf.lfPitchAndFamily = o->font.pitchAndFamily;
        vsim::CopyOut(o->font.faceName, lf.lfFaceName, LF_FACESIZE);
        return copy(&lf, sizeof lf);
    }
    case GdiKind::Bitmap: {
        BITMAP bm;
        std::memset(&bm, 0, sizeof bm);
        bm.bmWidth = o->width;
        bm.bmHeight = o->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = o->bitsPixel;
        bm.bmWidthBytes = ((o->width * o->bitsPixel + 15) / 16) * 2;
        return copy(&bm, sizeof bm);
    }
    case GdiKind::Brush: {
        LOGBRUSH lb = {o->style, o->colour, 0};
        return copy(&lb, sizeof lb);
    }
    default: return 0;
    }
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
    if (Dc(reinterpret_cast<HDC>(h))) return OBJ_DC;
    GdiObject* o = Object(h);
    if (!o) return 0;
    switch (o->kind) {
    case GdiKind::Font: return OBJ_FONT;
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Palette: return OBJ_PAL;
    }
    return 0;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    vsim::LogFont f;
    f.height = lplf->lfHeight;
    f.width = lplf->lfWidth;
    f.escapement = lplf->lfEscapement;
    f.orientation = lplf->lfOrientation;
    f.weight = lplf->lfWeight;
    f.italic = lplf->lfItalic;
    f.underline = lplf->lfUnderline;
    f.strikeOut = lplf->lfStrikeOut;
    f.charSet = lplf->lfCharSet;
    f.outPrecision = lplf->lfOutPrecision;
    f.clipPrecision = lplf->lfClipPrecision;
    f.quality = lplf->lfQuality;
    f.pitchAndFamily = lplf->lfPitchAndFamily;
    // The face name need not end within its field.
    f.faceName.assign(lplf->lfFaceName, strnlen(lplf->lfFaceName, LF_FACESIZE - 1));
    return reinterpret_cast<HFONT>(NewFont(f));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    GdiObject o;
    o.kind = GdiKind::Brush;
    o.colour = color;
    uintptr_t h = Ui().NewHandle();
    Ui().gdi[h] = o;
    return reinterpret_cast<HBRUSH>(h);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    GdiObject* o = Object(ho);
    if (!o) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stock objects are not deleted; asking is harmless.
    if (!o->stock) o->deleted = true;
    return TRUE;
}

HGDIOBJ WINAPI GetStockObject(int i) {
    if (!StockIndexValid(i)) return nullptr;
    return reinterpret_cast<HGDIOBJ>(Stock(i));
}

// --- icons, cursors, bitmaps ---

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!hInstance) {
        uintptr_t id = reinterpret_cast<uintptr_t>(lpIconName);
        if (!IS_INTRESOURCE(lpIconName) || !KnownSystemIcon(id)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<HICON>(SystemIcon(static_cast<unsigned>(id), false));
    }
    if (!IsProgramModule(hInstance)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const vres::Icon* icon = vres::FindIcon(lpIconName);
    if (!icon) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (icon->name.IsNumber()) return reinterpret_cast<HICON>(ProgramIcon(icon->name.number));
    // An icon with a text name: shared by that name.
    std::string source = std::string("icon ") + icon->name.text;
    for (const auto& kv : Ui().icons)
        if (kv.second.source == source && kv.second.shared) return reinterpret_cast<HICON>(kv.first);
    IconObject o;
    o.source = source;
    uintptr_t h = Ui().NewHandle();
    Ui().icons[h] = o;
    return reinterpret_cast<HICON>(h);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!lpCursorName) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (hInstance) {
        // The program has no cursor resources.
        SetLastError(IsProgramModule(hInstance) ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
    if (!IS_INTRESOURCE(lpCursorName) || !KnownSystemCursor(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(SystemIcon(static_cast<unsigned>(id), true));
}

HCURSOR WINAPI GetCursor() {
    auto& ui = Ui();
    // The arrow is the cursor until the program sets another.
    if (!ui.cursor) ui.cursor = SystemIcon(32512, true);
    return ui.cursor == static_cast<uintptr_t>(-1) ? nullptr : reinterpret_cast<HCURSOR>(ui.cursor);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR previous = GetCursor();
    if (hCursor && !Lookup(Ui().icons, Raw(hCursor))) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    // No cursor is remembered apart from "none yet", so a removed cursor stays removed.
    Ui().cursor = hCursor ? Raw(hCursor) : static_cast<uintptr_t>(-1);
    return previous;
}

BOOL WINAPI DestroyIcon(HICON hIcon) {
    IconObject* o = Lookup(Ui().icons, Raw(hIcon));
    if (!o) return Fail(ERROR_INVALID_CURSOR_HANDLE);
    if (!o->shared) Ui().icons.erase(Raw(hIcon));
    return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (fuLoad & LR_LOADFROMFILE) {
        // Pictures are read from the program's resources only.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    switch (type) {
    case IMAGE_BITMAP: {
        if (!hInst || !IsProgramModule(hInst)) {
            SetLastError(hInst ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        vres::Image image;
        std::string source;
        if (!ReadBitmap(name, image, source)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        if (fuLoad & LR_SHARED)
            for (const auto& kv : Ui().gdi)
                if (kv.second.kind == GdiKind::Bitmap && kv.second.stock && !kv.second.deleted && kv.second.source == source)
                    return reinterpret_cast<HANDLE>(kv.first);
        GdiObject o;
        o.kind = GdiKind::Bitmap;
        o.width = image.width;
        o.height = image.height;
        o.pixels = std::move(image.pixels);
        o.source = source;
        // A shared bitmap lives as long as the program, as a stock object does.
        o.stock = (fuLoad & LR_SHARED) != 0;
        uintptr_t h = Ui().NewHandle();
        Ui().gdi[h] = std::move(o);
        return reinterpret_cast<HANDLE>(h);
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR: {
        bool cursor = type == IMAGE_CURSOR;
        if (!hInst) {
            uintptr_t id = reinterpret_cast<uintptr_t>(name);
            bool known = IS_INTRESOURCE(name) && (cursor ? KnownSystemCursor(id) : KnownSystemIcon(id));
            if (!known) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return nullptr;
            }
            return reinterpret_cast<HANDLE>(SystemIcon(static_cast<unsigned>(id), cursor));
        }
        if (cursor || !IsProgramModule(hInst)) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return nullptr;
        }
        const vres::Icon* icon = vres::FindIcon(name);
        if (!icon) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        if ((fuLoad & LR_SHARED) && icon->name.IsNumber()) return reinterpret_cast<HANDLE>(ProgramIcon(icon->name.number));
        IconObject o;
        o.resource = icon->name.IsNumber() ? icon->name.number : 0;
        o.source = "icon " + NameText(name);
        o.width = cx > 0 ? cx : ((fuLoad & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width);
        o.height = cy > 0 ? cy : ((fuLoad & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height);
        o.shared = (fuLoad & LR_SHARED) != 0;
        uintptr_t h = Ui().NewHandle();
        Ui().icons[h] = o;
        return reinterpret_cast<HANDLE>(h);
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    return reinterpret_cast<HBITMAP>(LoadImageA(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

// --- image lists ---

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    if (cx <= 0 || cy <= 0) return nullptr;
    ImageListObject list;
    list.cx = cx;
    list.cy = cy;
    list.flags = flags;
    list.grow = cGrow;
    uintptr_t h = Ui().NewHandle();
    Ui().imageLists[h] = std::move(list);
    return reinterpret_cast<HIMAGELIST>(h);
}

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                       UINT uFlags) {
    if (uType != IMAGE_BITMAP || !hi || !IsProgramModule(hi) || !lpbmp || (uFlags & LR_LOADFROMFILE)) return nullptr;
    vres::Image image;
    std::string source;
    if (!ReadBitmap(lpbmp, image, source)) return nullptr;
    ImageListObject list;
    // Without a width the images are square.
    list.cx = cx > 0 ? cx : image.height;
    list.cy = image.height;
    list.grow = cGrow;
    list.source = source;
    if (crMask == CLR_DEFAULT && !image.pixels.empty())
        list.maskColour = RGB((image.pixels[0] >> 16) & 0xFF, (image.pixels[0] >> 8) & 0xFF, image.pixels[0] & 0xFF);
    else
        list.maskColour = crMask;
    list.flags = (list.maskColour != CLR_NONE ? ILC_MASK : 0) | ILC_COLOR24;
    AddImages(list, image.pixels, image.width, image.height);
    uintptr_t h = Ui().NewHandle();
    Ui().imageLists[h] = std::move(list);
    return reinterpret_cast<HIMAGELIST>(h);
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    ImageListObject* list = ImageList(himl);
    if (!list) return FALSE;
    list->destroyed = true;
    return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    ImageListObject* list = ImageList(himl);
    return list ? list->Count() : 0;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    ImageListObject* list = ImageList(himl);
    if (!list || !cx || !cy) return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    ImageListObject* list = ImageList(himl);
    GdiObject* bitmap = Object(hbmImage);
    if (!list || !bitmap || bitmap->kind != GdiKind::Bitmap) return -1;
    int first = list->Count();
    if (list->maskColour == CLR_NONE) list->maskColour = crMask;
    AddImages(*list, bitmap->pixels, bitmap->width, bitmap->height);
    return list->Count() > first ? first : -1;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    ImageListObject* list = ImageList(himl);
    if (!list || !Dc(hdcDst) || i < 0 || i >= list->Count()) return FALSE;
    DrawRecord r;
    r.kind = DrawRecord::Kind::Image;
    r.imageList = Raw(himl);
    r.image = i;
    r.x = x;
    r.y = y;
    r.style = fStyle;
    Record(std::move(r), hdcDst);
    return TRUE;
}
