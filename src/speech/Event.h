#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vn {

// A list of subscribers called in subscription order. A handler may subscribe or unsubscribe
// during a raise; one that is unsubscribed before its turn is not called.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler handler) {
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }

  void Raise(Args... args) const {
    const auto snapshot = handlers_;
    for (const auto& [id, handler] : snapshot) {
      const bool live = std::any_of(handlers_.begin(), handlers_.end(),
                                    [id = id](const auto& h) { return h.first == id; });
      if (live) handler(args...);
    }
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace vn
