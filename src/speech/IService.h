#pragma once

namespace vn {

// A service of the speech client, stepped by the client's per-frame step.
class IService {
 public:
  virtual ~IService() = default;
  virtual void Init() = 0;
  virtual void Update() = 0;
  virtual void Dispose() = 0;
};

}  // namespace vn
