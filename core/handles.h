// Move-only owners of the system's handles: each owner releases what it holds exactly
// once, when it goes out of scope, is reset or is assigned another handle. Product code
// releases no handle by hand; it opens into an owner (Receive() gives the address an
// opening call writes to) and lets the owner close it.
//
// Every kind has its own rule for the value that means "no handle" and its own release
// function; both are written beside the kind below. An owner never releases its invalid
// value, so an owner may take a failed call's result as it is.
#pragma once

#include <cstdlib>
#include <utility>

#include "platform/win.h"

namespace handles {

// The common part of all owners: Traits gives the handle type, its invalid value and
// its release function.
template <class Traits>
class Owner {
public:
    using Handle = typename Traits::Handle;

    Owner() noexcept : m_h(Traits::Invalid()) {}
    explicit Owner(Handle h) noexcept : m_h(h) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    Owner(Owner&& other) noexcept : m_h(other.Release()) {}
    Owner& operator=(Owner&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    ~Owner() { Reset(); }

    Handle Get() const noexcept { return m_h; }
    bool IsValid() const noexcept { return m_h != Traits::Invalid(); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Releases the handle held (if any) and takes h.
    void Reset(Handle h = Traits::Invalid()) noexcept {
        Handle old = m_h;
        m_h = h;
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    // Gives up the handle without releasing it.
    Handle Release() noexcept {
        Handle h = m_h;
        m_h = Traits::Invalid();
        return h;
    }
    // Releases the handle held and returns the address of the empty slot, for a call
    // that returns its handle through a pointer (RegOpenKeyExA, OpenProcessToken).
    Handle* Receive() noexcept {
        Reset();
        return &m_h;
    }

private:
    Handle m_h;
};

// Registry key from RegOpenKeyExA / RegCreateKeyExA. Invalid: null. Released with
// RegCloseKey. A predefined root (HKEY_LOCAL_MACHINE...) is never put in an owner.
struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

// Printer from OpenPrinterA / AddPrinterA. Invalid: null (a failed OpenPrinterA leaves
// null). Released with ClosePrinter.
struct PrinterTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ClosePrinter(h); }
};

// Service manager from OpenSCManagerA, or a service from OpenServiceA / CreateServiceA.
// Invalid: null. Released with CloseServiceHandle (one function for both).
struct ServiceTraits {
    using Handle = SC_HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseServiceHandle(h); }
};

// Search from FindFirstFileA. Invalid: INVALID_HANDLE_VALUE (a failed search returns
// that, not null). Released with FindClose, never CloseHandle.
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

// File or device from CreateFileA. Invalid: INVALID_HANDLE_VALUE (CreateFileA's
// failure value; null is not a value it returns). Released with CloseHandle.
struct FileTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

// Kernel object that fails as null: an access token from OpenProcessToken, a process
// or thread from OpenProcess / CreateProcessA, an event. Invalid: null. Released with
// CloseHandle. (The pseudo handle of GetCurrentProcess is never put in an owner.)
struct KernelTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};

// Library from LoadLibraryA. Invalid: null. Released with FreeLibrary. A module from
// GetModuleHandleA is not counted and is never put in an owner.
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

// Security identifier from AllocateAndInitializeSid. Invalid: null. Released with
// FreeSid.
struct SidTraits {
    using Handle = PSID;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeSid(h); }
};

// GDI object (bitmap, font, brush, pen, region) from the Create... and Load... calls.
// Invalid: null. Released with DeleteObject; an object still selected into a device
// context must be selected out first. Stock objects are never put in an owner.
struct GdiTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};

// Image list from ImageList_Create / ImageList_LoadImageA. Invalid: null. Released
// with ImageList_Destroy; a list given to a list-view control without LVS_SHAREIMAGELISTS
// belongs to the control, and its owner must Release() it.
struct ImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ImageList_Destroy(h); }
};

// Menu from LoadMenuA or CreatePopupMenu that no window holds. Invalid: null. Released
// with DestroyMenu, which also destroys its submenus (never put a submenu in an owner).
struct MenuTraits {
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DestroyMenu(h); }
};

}  // namespace handles

using CRegKey = handles::Owner<handles::RegKeyTraits>;
using CPrinterHandle = handles::Owner<handles::PrinterTraits>;
using CServiceHandle = handles::Owner<handles::ServiceTraits>;
using CFindHandle = handles::Owner<handles::FindTraits>;
using CFileHandle = handles::Owner<handles::FileTraits>;
using CKernelHandle = handles::Owner<handles::KernelTraits>;
using CModule = handles::Owner<handles::ModuleTraits>;
using CSid = handles::Owner<handles::SidTraits>;
using CGdiObject = handles::Owner<handles::GdiTraits>;
using CImageList = handles::Owner<handles::ImageListTraits>;
using CMenu = handles::Owner<handles::MenuTraits>;

// A buffer from the C heap (malloc). Empty: no buffer and size 0. Released with free.
// Move-only like the handle owners.
class CHeapBuffer {
public:
    CHeapBuffer() = default;
    explicit CHeapBuffer(DWORD size) { Allocate(size); }
    CHeapBuffer(const CHeapBuffer&) = delete;
    CHeapBuffer& operator=(const CHeapBuffer&) = delete;
    CHeapBuffer(CHeapBuffer&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr)), m_size(std::exchange(other.m_size, DWORD(0))) {}
    CHeapBuffer& operator=(CHeapBuffer&& other) noexcept {
        if (this != &other) {
            std::free(m_p);
            m_p = std::exchange(other.m_p, nullptr);
            m_size = std::exchange(other.m_size, DWORD(0));
        }
        return *this;
    }
    ~CHeapBuffer() { std::free(m_p); }

    // Replaces the buffer by one of size bytes (at least one byte is asked for, so a
    // size of 0 still gives a buffer); false, and no buffer, when there is none.
    bool Allocate(DWORD size) {
        std::free(m_p);
        m_p = static_cast<BYTE*>(std::malloc(size ? size : 1));
        m_size = m_p ? size : 0;
        return m_p != nullptr;
    }
    BYTE* Data() const { return m_p; }
    DWORD Size() const { return m_size; }

private:
    BYTE* m_p = nullptr;
    DWORD m_size = 0;
};
