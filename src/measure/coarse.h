// The coarse cross-ambiguity surface on the plan's grid, and its peaks.
#pragma once

#include <vector>

#include "measure/fft.h"
#include "measure/plan.h"

namespace twostar::measure {

// |A(lag, bin)| / sqrt(energy1 energy2), row-major by bin (bin * lags + lag),
// of the channel samples u1, u2 (ChannelPlan::length each).
std::vector<float> coarseSurface(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan, double energy1,
                                 double energy2);

struct CoarsePeak {
    int lag, bin;            // indices into the surface
    bool onEdge;             // on the first or last lag or bin
    double secondPeakRatio;  // the highest local maximum outside the main lobe / the peak
};

CoarsePeak findPeak(const std::vector<float> &surface, int lags, int bins);

}  // namespace twostar::measure
