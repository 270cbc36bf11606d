// The fine search: the surface evaluated exactly at fractional lags and
// frequencies around the best coarse cell.
#pragma once

#include "measure/fft.h"
#include "measure/plan.h"

namespace twostar::measure {

struct FinePeak {
    double lag;            // channel samples
    double frequencyHz;
    double magnitude;      // |A| at (lag, frequencyHz)
    double energy1;        // of u1 delayed by lag, over u2's samples
    double rmsBandwidthHz; // of the aligned cross-spectrum about its mean
    double rmsDurationSeconds;  // of the aligned product about its mean
    int rounds;            // of the alternate searches, each two transforms
};

// From lag `startLag`, frequency `startHz` (a coarse cell) to the peak, each
// searched within 1.5 cells (1 sample, CoarsePlan::stepHz) of where it starts.
FinePeak refinePeak(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan, double startLag, double startHz);

}  // namespace twostar::measure
