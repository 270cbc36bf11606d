// The sizes of one measurement, all derived from the settings and the length
// of the recordings before any sample is read.
#pragma once

#include <optional>

#include "twostar.h"

namespace twostar::measure {

// The channel cut from each recording's spectrum: bins first..last of a
// transform of `recordingLength` (the recording, zero-padded), re-centred on
// bin `centre` and brought back as `length` samples at `rateHz`. `whole`:
// the recording taken as it is.
struct ChannelPlan {
    bool whole;
    long long recordingLength;
    long long first, last, centre;
    long long length;
    double rateHz;
    double independentSamples;  // channel bandwidth times duration
};

// The coarse grid: lags first .. first + lags - 1 (channel samples), bins
// firstBin .. firstBin + bins - 1 of step stepHz about centreHz. The blocks:
// `blocks` of blockLength samples, each correlated by transforms of
// blockFftLength, then transforms of acrossLength across the blocks.
struct CoarsePlan {
    long long firstLag;
    int lags;
    double centreHz, stepHz;
    int firstBin, bins;
    int blockLength, blocks, blockFftLength, acrossLength;
};

struct MeasurePlan {
    ChannelPlan channel;
    CoarsePlan coarse;
    int fineLength;  // the zero-padded length of the exact evaluations
    double detectionThresholdDb;
    double ambiguityRatio;
};

// The plan, or nothing when the settings or the length are out of range.
std::optional<MeasurePlan> planMeasurement(const MeasureSettings &settings, long long samples);

}  // namespace twostar::measure
