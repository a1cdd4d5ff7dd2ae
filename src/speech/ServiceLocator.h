#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "speech/IService.h"

namespace vn {

// The speech client's services in registration order, which is also the order they are
// initialised, stepped and disposed in.
class ServiceLocator {
 public:
  template <class T>
  T& Register(std::unique_ptr<T> service) {
    T& ref = *service;
    services_.push_back(std::move(service));
    return ref;
  }

  template <class T>
  T* Get() const {
    for (const auto& s : services_)
      if (auto* typed = dynamic_cast<T*>(s.get())) return typed;
    return nullptr;
  }

  void InitAll() {
    for (const auto& s : services_) s->Init();
  }
  void UpdateAll() {
    for (const auto& s : services_) s->Update();
  }
  float NextDue() const {
    float due = platform::kNeverDue;
    for (const auto& s : services_) due = std::min(due, s->NextDue());
    return due;
  }
  void DisposeAll() {
    for (const auto& s : services_) s->Dispose();
  }

 private:
  std::vector<std::unique_ptr<IService>> services_;
};

}  // namespace vn
