// Lookups over the generated resource tables (see host_resources.h).
#include "resources/host_resources.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vres {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (Upper(*a) != Upper(*b)) return false;
    }
    return *a == *b;
}

// What a Win32 resource-name argument names: a number (MAKEINTRESOURCE value or
// "#123") or a text.
struct Wanted {
    bool valid = false;
    unsigned number = 0;
    const char* text = nullptr;
};

Wanted Parse(const char* name) {
    Wanted w;
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value == 0) return w;
    if ((value >> 16) == 0) {
        w.valid = true;
        w.number = static_cast<unsigned>(value);
        return w;
    }
    if (name[0] == '#') {
        unsigned n = 0;
        const char* p = name + 1;
        if (*p == '\0') return w;
        for (; *p; ++p) {
            if (*p < '0' || *p > '9' || n > 0xFFFF) return w;
            n = n * 10 + static_cast<unsigned>(*p - '0');
        }
        if (n == 0 || n > 0xFFFF) return w;
        w.valid = true;
        w.number = n;
        return w;
    }
    w.valid = true;
    w.text = name;
    return w;
}

bool Matches(const Name& name, const Wanted& w) {
    if (!w.valid) return false;
    if (w.text == nullptr) return name.IsNumber() && name.number == w.number;
    return !name.IsNumber() && SameText(name.text, w.text);
}

template <typename T>
const T* FindIn(const T* items, std::size_t count, const Wanted& w) {
    for (std::size_t i = 0; i < count; ++i) {
        if (Matches(items[i].name, w)) return &items[i];
    }
    return nullptr;
}

Wanted Number(unsigned number) {
    Wanted w;
    w.valid = number != 0;
    w.number = number;
    return w;
}

std::uint32_t Read32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

unsigned Read16(const unsigned char* p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }

}  // namespace

const DialogControl* Dialog::FindControl(int id) const {
    for (std::size_t i = 0; i < controlCount; ++i) {
        if (controls[i].id == id) return &controls[i];
    }
    return nullptr;
}

const String* FindString(unsigned id) {
    const Catalogue& all = All();
    for (std::size_t i = 0; i < all.stringCount; ++i) {
        if (all.strings[i].id == id) return &all.strings[i];
    }
    return nullptr;
}

const Dialog* FindDialog(unsigned number) { return FindIn(All().dialogs, All().dialogCount, Number(number)); }
const Dialog* FindDialog(const char* name) { return FindIn(All().dialogs, All().dialogCount, Parse(name)); }
const Menu* FindMenu(unsigned number) { return FindIn(All().menus, All().menuCount, Number(number)); }
const Menu* FindMenu(const char* name) { return FindIn(All().menus, All().menuCount, Parse(name)); }
const Bitmap* FindBitmap(unsigned number) { return FindIn(All().bitmaps, All().bitmapCount, Number(number)); }
const Bitmap* FindBitmap(const char* name) { return FindIn(All().bitmaps, All().bitmapCount, Parse(name)); }
const Icon* FindIcon(unsigned number) { return FindIn(All().icons, All().iconCount, Number(number)); }
const Icon* FindIcon(const char* name) { return FindIn(All().icons, All().iconCount, Parse(name)); }

bool DecodeBitmap(const unsigned char* dib, std::size_t size, Image* out) {
    if (dib == nullptr || out == nullptr || size < 40) return false;
    const std::uint32_t headerSize = Read32(dib);
    const auto width = static_cast<std::int32_t>(Read32(dib + 4));
    const auto rawHeight = static_cast<std::int32_t>(Read32(dib + 8));
    const unsigned planes = Read16(dib + 12);
    const unsigned bits = Read16(dib + 14);
    const std::uint32_t compression = Read32(dib + 16);
    std::uint32_t colours = Read32(dib + 32);
    if (headerSize < 40 || headerSize > size || planes != 1 || compression != 0) return false;
    if (width <= 0 || width > 0x4000 || rawHeight == 0 || rawHeight < -0x4000 || rawHeight > 0x4000)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;

    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (bits > 8) colours = 0;
    if (colours > 256) return false;
    const std::size_t paletteAt = headerSize;
    const std::size_t pixelsAt = paletteAt + 4u * colours;
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (pixelsAt > size || stride * static_cast<std::size_t>(height) > size - pixelsAt) return false;

    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = dib + pixelsAt + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb = 0;
            if (bits >= 24) {
                const unsigned char* p = row + static_cast<std::size_t>(x) * (bits / 8);
                rgb = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                const unsigned byte = row[bit / 8];
                const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= colours) return false;
                const unsigned char* q = dib + paletteAt + 4u * index;
                rgb = (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
            }
            image.pixels[static_cast<std::size_t>(y) * width + x] = rgb;
        }
    }
    *out = std::move(image);
    return true;
}

}  // namespace vres
