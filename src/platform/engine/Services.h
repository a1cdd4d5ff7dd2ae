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
  // Shares the service, so that replacing it never frees one a caller is using. Ask again for
  // each use rather than keeping it: a replaced service lives on while someone holds it.
  template <class T>
  std::shared_ptr<T> Get() const {
    auto it = entries_.find(std::type_index(typeid(T)));
    return it == entries_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace vn::platform
