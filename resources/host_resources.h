// The program's resources on the host build, read from the same resource scripts
// that windres compiles for Windows (tools/rc2cpp.py turns them into tables at
// build time; library vuinst_resources).
//
// Texts are UTF-8 bytes, the host's ANSI code page. Names follow the resource
// compiler: a resource has a number or an upper-case text name, and lookups by
// text ignore case. Nothing here depends on the Win32 declarations; the values of
// styles and flags are the documented Windows ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vres {

// Language of every resource of the program: Chinese (Simplified, PRC).
constexpr unsigned short kLanguage = 2052;

// A resource name (also the text of a control, which may be an icon's number).
struct Name {
    unsigned number;   // the number; 0 when the name is a text
    const char* text;  // the text; "" when the name is a number
    bool IsNumber() const { return number != 0; }
};

struct String {
    unsigned id;
    unsigned short language;
    const char* text;  // zero-terminated
    std::size_t size;  // bytes, without the terminating zero
    std::string_view View() const { return {text, size}; }
};

// One control of a dialog template, as the template holds it.
struct DialogControl {
    int id;                 // -1 for the unnamed statics
    const char* className;  // "Button", "Static", "SysListView32", "msctls_progress32", ...
    Name text;              // text, or for an icon control the icon's number
    std::uint32_t style;    // complete: WS_CHILD, WS_VISIBLE etc. included
    std::uint32_t exStyle;
    short x, y, cx, cy;     // dialog units; an icon control is 0 x 0 and sizes itself
    std::uint32_t helpId;
};

struct Dialog {
    Name name;
    unsigned short language;
    std::uint32_t style;  // complete: DS_SETFONT with a font, WS_CAPTION with a caption
    std::uint32_t exStyle;
    short x, y, cx, cy;
    const char* caption;
    const char* className;  // "" for the system dialog class
    Name menu;              // number 0 and text "" when there is none
    unsigned short fontSize;  // points; 0 without DS_SETFONT
    const char* fontFace;
    unsigned short fontWeight;
    bool fontItalic;
    unsigned char fontCharset;
    const DialogControl* controls;
    std::size_t controlCount;
    std::uint32_t helpId;

    // The first control with this id, or nullptr.
    const DialogControl* FindControl(int id) const;
};

// Menu item flags, the MF_ values LoadMenu gives the items.
constexpr std::uint32_t kMenuGrayed = 0x0001;
constexpr std::uint32_t kMenuDisabled = 0x0002;
constexpr std::uint32_t kMenuChecked = 0x0008;
constexpr std::uint32_t kMenuPopup = 0x0010;
constexpr std::uint32_t kMenuBarBreak = 0x0020;
constexpr std::uint32_t kMenuBreak = 0x0040;
constexpr std::uint32_t kMenuSeparator = 0x0800;
constexpr std::uint32_t kMenuHelp = 0x4000;

struct MenuItem {
    unsigned id;          // 0 for separators and popups
    const char* text;     // "" for separators
    std::uint32_t flags;  // kMenu*
    const MenuItem* items;  // a popup's items
    std::size_t itemCount;
    bool IsSeparator() const { return (flags & kMenuSeparator) != 0; }
    bool IsPopup() const { return (flags & kMenuPopup) != 0; }
};

struct Menu {
    Name name;
    unsigned short language;
    const MenuItem* items;  // the menu bar's items (for a context menu: its popups)
    std::size_t itemCount;
};

struct Bitmap {
    Name name;
    unsigned short language;
    const unsigned char* file;  // the whole .bmp file
    std::size_t fileSize;
    // What a Windows bitmap resource holds: the file without its 14-byte header,
    // so BITMAPINFOHEADER first.
    const unsigned char* Dib() const { return file + 14; }
    std::size_t DibSize() const { return fileSize - 14; }
};

struct Icon {
    Name name;
    unsigned short language;
    const unsigned char* file;  // the whole .ico file
    std::size_t fileSize;
    int width, height;  // of its largest image
};

// Every resource of the program, in the order of the scripts (strings by id).
struct Catalogue {
    const String* strings;
    std::size_t stringCount;
    const Dialog* dialogs;
    std::size_t dialogCount;
    const Menu* menus;
    std::size_t menuCount;
    const Bitmap* bitmaps;
    std::size_t bitmapCount;
    const Icon* icons;
    std::size_t iconCount;
};
const Catalogue& All();

// Lookups; nullptr when there is no such resource. The text forms take what a
// Win32 call takes as a resource name: a text ("IDD_SELECT", any case), "#114"
// for a number, or a MAKEINTRESOURCE value (a number below 0x10000 in the
// pointer). nullptr finds nothing.
const String* FindString(unsigned id);
const Dialog* FindDialog(unsigned number);
const Dialog* FindDialog(const char* name);
const Menu* FindMenu(unsigned number);
const Menu* FindMenu(const char* name);
const Bitmap* FindBitmap(unsigned number);
const Bitmap* FindBitmap(const char* name);
const Icon* FindIcon(unsigned number);
const Icon* FindIcon(const char* name);

// Pixels of a bitmap: 0x00RRGGBB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes an uncompressed device-independent bitmap (BITMAPINFOHEADER first,
// 1, 4, 8, 24 or 32 bits per pixel, bottom-up or top-down). False for anything
// else or a truncated one.
bool DecodeBitmap(const unsigned char* dib, std::size_t size, Image* out);
inline bool DecodeBitmap(const Bitmap& bitmap, Image* out) {
    return DecodeBitmap(bitmap.Dib(), bitmap.DibSize(), out);
}

}  // namespace vres
