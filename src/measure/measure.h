// The measurement of one carrier's time and frequency difference from two
// recordings: the steps of TwoStar_MEASURE over plain records.
#pragma once

#include "twostar.h"

namespace twostar::measure {

// TwoStar_MEASURE's result; the surface filled as its header says. Throws
// std::bad_alloc when the window needs more memory than there is.
MeasureResult measure(const float *recording1, const float *recording2, long long samples,
                      const MeasureSettings &settings, MeasureSurface *surface);

// The result of bad input: every value 0.
MeasureResult invalidResult();

}  // namespace twostar::measure
