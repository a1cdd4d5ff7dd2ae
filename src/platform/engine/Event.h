#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"

namespace vn::platform {

// A list of subscribers called in subscription order. A handler may subscribe or unsubscribe
// during a raise; one that is unsubscribed before its turn is not called. A subscription made
// for an owner (the behaviour whose state the handler uses) ends when the owner is gone, so a
// raise never calls into a freed object.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler handler) { return Add({}, std::move(handler)); }
  int Subscribe(const Object& owner, Handler handler) {
    return Add(owner.objectId(), std::move(handler));
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const Entry& h) { return h.id == id; });
  }
  void Clear() { handlers_.clear(); }
  bool empty() const {
    return std::none_of(handlers_.begin(), handlers_.end(),
                        [](const Entry& h) { return h.Live(); });
  }

  void Raise(Args... args) const {
    const auto snapshot = handlers_;
    for (const auto& entry : snapshot) {
      const bool subscribed = std::any_of(handlers_.begin(), handlers_.end(),
                                          [id = entry.id](const Entry& h) { return h.id == id; });
      if (subscribed && entry.Live()) entry.handler(args...);
    }
  }

 private:
  struct Entry {
    int id;
    ObjectId owner;  // none: the subscription lasts until it is ended
    Handler handler;
    bool Live() const { return owner == ObjectId{} || Object::Resolve(owner) != nullptr; }
  };
  int Add(ObjectId owner, Handler handler) {
    std::erase_if(handlers_, [](const Entry& h) { return !h.Live(); });
    handlers_.push_back({++lastId_, owner, std::move(handler)});
    return lastId_;
  }
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};

}  // namespace vn::platform
