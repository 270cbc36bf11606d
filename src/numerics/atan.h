// An arctangent that gives the same bits on every platform.
#pragma once

namespace twostar {

// atan(x) rounded to the nearest double, built from IEEE basic operations
// only, so that it does not depend on the platform's C runtime. About a
// microsecond a call, sixty times glibc's atan: for the few conversions of a
// fix, not for loops over a grid.
double correctlyRoundedAtan(double x);

}  // namespace twostar
