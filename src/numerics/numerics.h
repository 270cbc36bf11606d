// Numerical constants every layer shares, declared once.
#pragma once

#include <limits>

namespace twostar {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The factor a proven bound is inflated by against the rounding of its own
// evaluation: a few operations each off by at most 2^-53 move it by far less
// than 1e-9 of itself.
inline constexpr double kSlack = 1 + 1e-9;

}  // namespace twostar
