// The machine's table of open handles. Every kind of handle the program opens
// (keys, files, searches, printers, services, tokens, modules, processes) is an
// object in this table; a handle value is only valid while its object is here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace vsim {

struct HandleObject {
    virtual ~HandleObject() = default;
};

// Objects that CloseHandle closes (files, searches are not: FindClose; keys, printers
// and service handles have their own close functions too).
struct KernelObject : HandleObject {};

class HandleTable {
public:
    // Stores the object and returns its handle value (never 0, never -1,
    // never one of the predefined registry roots).
    uintptr_t Add(std::unique_ptr<HandleObject> object);

    template <class T>
    T* Get(uintptr_t handle) const {
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
    }

    // Removes the handle; false when it is not open.
    bool Close(uintptr_t handle);

    size_t Count() const { return objects_.size(); }
    template <class T>
    size_t CountOf() const {
        size_t n = 0;
        for (auto& kv : objects_)
            if (dynamic_cast<T*>(kv.second.get())) ++n;
        return n;
    }

private:
    std::map<uintptr_t, std::unique_ptr<HandleObject>> objects_;
    uintptr_t next_ = 0x1000;
};

}  // namespace vsim
