#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace vn::platform {

// The device adapters of one engine (preferences, data folder, microphone, HTTP, sound…),
// installed once at start-up and replaceable in tests.
class Services {
 public:
  template <class T>
  void Set(std::shared_ptr<T> service) {
    entries_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(service));
  }
  template <class T>
  T* Get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace vn::platform
