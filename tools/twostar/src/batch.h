// Many fixes at once, on all cores.
#pragma once

#include <vector>

#include "scenario.h"
#include "solve.h"

namespace twostar::cli {

// With at least this many scenarios a terminal gets a progress bar.
inline constexpr std::size_t kProgressBarThreshold = 16;

// The fixes of all scenarios, in their order, each computed on one of the
// machine's threads (the library keeps no state between calls). A progress
// bar goes to standard error when that is a terminal and many are queued.
std::vector<Fix> computeFixes(const std::vector<Scenario> &scenarios);

}  // namespace twostar::cli
