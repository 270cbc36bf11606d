// An arctangent that gives the same bits on every platform.
#pragma once

namespace twostar {

// atan(x) rounded to the nearest double, built from IEEE basic operations
// only, so that it does not depend on the platform's C runtime. Some hundred
// times slower than the runtime's atan.
double correctlyRoundedAtan(double x);

}  // namespace twostar
