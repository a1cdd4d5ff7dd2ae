#pragma once

namespace vn::platform {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const Vector3&) const = default;
};

// Four single-precision channels, each 0..1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;
  bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle; y grows upward from the bottom-left corner.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const Rect&) const = default;
};

}  // namespace vn::platform
