// The plausibility check of a measurement before it is fixed (TwoStar_CHECK).
#pragma once

#include <array>

#include "twostar.h"

namespace twostar {

// Each code at most once, in rising order of code.
struct Findings {
    std::array<CheckFinding, TWOSTAR_CHECK_MAX_FINDINGS> items;
    int count = 0;
};

// Every finding of a measurement (nullptr: the one finding NULL_MEASUREMENT),
// with the emitter's when it is given.
Findings checkMeasurement(const Measurement *measurement, const GeoPoint *emitter);

}  // namespace twostar
