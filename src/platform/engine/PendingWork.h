#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vn::platform {

// What the app is still waiting for from outside (HTTP replies, long-running recognitions, ads
// loading…), so a scripted run can wait until it has all come in. Each source adds a probe that
// names its work while some of it is pending; installed as an engine service.
class PendingWork {
 public:
  // `probe` returns a short description of what is pending, or the empty text when nothing is.
  int Add(std::function<std::string()> probe) {
    probes_.emplace_back(++lastId_, std::move(probe));
    return lastId_;
  }
  void Remove(int id) {
    std::erase_if(probes_, [id](const auto& p) { return p.first == id; });
  }
  // The descriptions of every source with pending work, in the order the sources were added.
  std::vector<std::string> Pending() const {
    std::vector<std::string> out;
    for (const auto& [id, probe] : probes_)
      if (std::string what = probe(); !what.empty()) out.push_back(std::move(what));
    return out;
  }

 private:
  std::vector<std::pair<int, std::function<std::string()>>> probes_;
  int lastId_ = 0;
};

}  // namespace vn::platform
