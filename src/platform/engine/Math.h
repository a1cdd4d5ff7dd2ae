#pragma once

#include <cstdio>
#include <cstdlib>

namespace vn::platform {

// The shortest decimal that reads back as the same float, as a double for JSON dumps
// (0.9f dumps as 0.9, not 0.8999999761581421).
inline double ShortFloat(float value) {
  char text[32];
  for (int precision = 6; precision < 9; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) return std::strtod(text, nullptr);
  }
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return std::strtod(text, nullptr);
}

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
