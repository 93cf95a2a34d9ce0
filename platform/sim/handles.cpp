#include "handles.h"

namespace vsim {

uintptr_t HandleTable::Add(std::unique_ptr<HandleObject> object) {
    uintptr_t h = next_;
    next_ += 4;
    objects_[h] = std::move(object);
    return h;
}

bool HandleTable::Close(uintptr_t handle) { return objects_.erase(handle) != 0; }

}  // namespace vsim
