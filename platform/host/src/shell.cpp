// Shell folders over the simulated machine's table of special folders: the task allocator,
// item lists for special folders and their file-system paths.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sim/machine.h"
#include "platform/win.h"

namespace {

const vsim::SystemState& Sys() { return vsim::Current().system; }

// The shell's task allocator: one object for the process, never destroyed.
class TaskAllocator final : public IMalloc {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override { return references_ > 1 ? --references_ : 1; }
    void* Alloc(SIZE_T cb) override { return malloc(cb ? cb : 1); }
    void* Realloc(void* pv, SIZE_T cb) override { return realloc(pv, cb ? cb : 1); }
    void Free(void* pv) override { free(pv); }
    SIZE_T GetSize(void*) override { return SIZE_T(-1); }

private:
    ULONG references_ = 1;
};

TaskAllocator& Allocator() {
    static TaskAllocator allocator;
    return allocator;
}

// Item lists name a special folder by its number: one item carrying a marker and the
// number, then the terminating empty item. The desktop, the root of the namespace, is the
// empty list, as on Windows.
constexpr uint16_t kMarker = 0x5653;

struct FolderItem {
    uint16_t cb;
    uint16_t marker;
    int32_t csidl;
    uint16_t terminator;
};

LPITEMIDLIST MakeItemList(int csidl) {
    if (csidl == CSIDL_DESKTOP) {
        auto* empty = static_cast<uint16_t*>(Allocator().Alloc(sizeof(uint16_t)));
        if (empty) *empty = 0;
        return reinterpret_cast<LPITEMIDLIST>(empty);
    }
    auto* item = static_cast<FolderItem*>(Allocator().Alloc(sizeof(FolderItem)));
    if (!item) return nullptr;
    item->cb = uint16_t(offsetof(FolderItem, terminator));
    item->marker = kMarker;
    item->csidl = csidl;
    item->terminator = 0;
    return reinterpret_cast<LPITEMIDLIST>(item);
}

// The folder number of one of our item lists; -1 for anything else.
int FolderOf(LPCITEMIDLIST pidl) {
    uint16_t cb;
    memcpy(&cb, pidl, sizeof cb);
    if (cb == 0) return CSIDL_DESKTOP;
    if (cb != offsetof(FolderItem, terminator)) return -1;
    FolderItem item;
    memcpy(&item, pidl, sizeof item);
    return item.marker == kMarker && item.terminator == 0 ? item.csidl : -1;
}

const std::string* FolderPath(int csidl) {
    const auto& folders = Sys().shellFolders;
    auto it = folders.find(csidl);
    return it == folders.end() ? nullptr : &it->second;
}

}  // namespace

HRESULT WINAPI SHGetMalloc(LPMALLOC* ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = nullptr;
    if (Sys().IsWin32s()) return E_NOTIMPL;
    Allocator().AddRef();
    *ppMalloc = &Allocator();
    return S_OK;
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* ppidl) {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    if (Sys().IsWin32s()) return E_NOTIMPL;
    csidl &= ~CSIDL_FLAG_MASK;
    if (!FolderPath(csidl)) return E_INVALIDARG;
    *ppidl = MakeItemList(csidl);
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    *pszPath = 0;
    if (!pidl) return FALSE;
    int csidl = FolderOf(pidl);
    const std::string* path = csidl < 0 ? nullptr : FolderPath(csidl);
    // Virtual folders (the printers folder, the control panel) have no path.
    if (!path || path->empty() || path->size() >= MAX_PATH) return FALSE;
    memcpy(pszPath, path->c_str(), path->size() + 1);
    return TRUE;
}

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (!pszPath) return E_INVALIDARG;
    *pszPath = 0;
    if (Sys().IsWin32s()) return E_NOTIMPL;
    bool create = csidl & CSIDL_FLAG_CREATE;
    const std::string* path = FolderPath(csidl & ~CSIDL_FLAG_MASK);
    if (!path) return E_INVALIDARG;
    if (path->empty() || path->size() >= MAX_PATH) return E_FAIL;
    if (create && !vsim::Current().files.IsDir(*path)) vsim::Current().files.MakeDir(*path);
    memcpy(pszPath, path->c_str(), path->size() + 1);
    return S_OK;
}

void WINAPI ILFree(LPITEMIDLIST pidl) { free(pidl); }

void WINAPI CoTaskMemFree(LPVOID pv) { free(pv); }
