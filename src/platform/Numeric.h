// Number conversions that C leaves undefined out of range, made total.
#pragma once

#include <climits>
#include <cmath>

namespace platform {

// Truncation toward zero, clamped to the int range; NaN gives 0.
inline int truncatedInt(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace platform
