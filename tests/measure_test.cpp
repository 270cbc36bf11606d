// The measurement of a carrier's time and frequency difference from two
// recordings: what it finds, what it reports, how it fails.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/recordings.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::CarrierSpec;
using testing::makeRecordings;
using testing::RecordingPair;

MeasureResult measureOf(const RecordingPair &pair, int samples, const MeasureSettings &settings,
                        MeasureSurface *surface = nullptr) {
    MeasureResult r{};
    TwoStar_MEASURE(pair.first.data(), pair.second.data(), samples, &settings, &r, surface);
    return r;
}

// Quiet recordings: the peak where the delay and shift put it, to far below a
// cell, in both channel selections (the whole band; a carrier cut from it).
TEST(Measure, FindsTheDelayAndShiftOfQuietRecordings) {
    struct Case {
        double offsetHz, bandwidthHz, channelHz, dto, dfo;
    };
    const Case cases[] = {
        {0, 8e5, 0, 3.3e-6, 123.4},          // whole band
        {2e5, 1e5, 1e5, -41.27e-6, -517.9},  // a carrier of a tenth of the band
        {-3e5, 2e5, 2e5, 7.5e-6, 1204.6},
    };
    for (const Case &c : cases) {
        const CarrierSpec spec{1e6, 16384, c.offsetHz, c.bandwidthHz, c.dto, c.dfo, 1e4, 7};
        const RecordingPair pair = makeRecordings(spec);
        const MeasureSettings settings{1e6, c.offsetHz, c.channelHz, -1e-4, 1e-4, -2e3, 2e3, 0, 0};
        const MeasureResult r = measureOf(pair, spec.samples, settings);
        const double cellSeconds = c.channelHz > 0 ? 1 / c.channelHz : 1e-6;
        const double cellHz = 1e6 / spec.samples;
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_FOUND) << TwoStar_NAME(TWOSTAR_STATUS_MEASURE, r.status);
        EXPECT_NEAR(r.dtoSeconds, c.dto, 1e-3 * cellSeconds) << c.offsetHz;
        EXPECT_NEAR(r.dfoHertz, c.dfo, 1e-3 * cellHz) << c.offsetHz;
        EXPECT_NEAR(r.bandwidthHz, pair.rmsBandwidthHz, 0.05 * pair.rmsBandwidthHz);
        EXPECT_GT(r.coherence, 0.99);
        std::printf("%g %g  %.9g %.9g  coh %.6f snr %.2f dB  B %.1f  sig %.3g %.3g  2nd %.3f\n", c.dto, c.dfo,
                    r.dtoSeconds, r.dfoHertz, r.coherence, r.snrDb, r.bandwidthHz, r.dtoSigmaSeconds,
                    r.dfoSigmaHertz, r.secondPeakRatio);
    }
}

}  // namespace
}  // namespace twostar
