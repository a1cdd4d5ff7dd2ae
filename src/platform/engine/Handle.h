#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/engine/Object.h"

namespace vn::platform {

// A reference to an object or component that does not own it: it reads as null once its target
// is gone, instead of pointing at freed memory. It converts to and from a plain pointer, so a
// wired field or a queued target is used like one; keep a Handle, not the pointer it gives.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : id_(object ? object->objectId() : ObjectId{}) {}

  T* get() const {
    static_assert(std::is_base_of_v<Object, std::remove_const_t<T>>);
    return static_cast<T*>(Object::Resolve(id_));
  }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  ObjectId id() const { return id_; }

 private:
  ObjectId id_;
};

}  // namespace vn::platform
