// The measurement of a carrier's time and frequency difference from two
// recordings: what it finds, what it reports, how it fails.
#include <gtest/gtest.h>

#include <algorithm>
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
    }
}

// A wide recording at 1 MHz with an 800 kHz carrier, quiet, and a window
// about its delay and shift; the cases below change one thing each.
struct Fixture {
    CarrierSpec spec{1e6, 8192, 0, 8e5, 2.2e-6, 310.0, 1e3, 11};
    MeasureSettings settings{1e6, 0, 0, -2e-5, 2e-5, -1500, 1500, 0, 0};
};

TEST(Measure, SurfaceIsFilledWhenItFitsAndSizedWhenNot) {
    const Fixture f;
    const RecordingPair pair = makeRecordings(f.spec);
    MeasureSurface small{nullptr, 1, 1, 0, 0, 0, 0};
    const MeasureResult sized = measureOf(pair, f.spec.samples, f.settings, &small);
    EXPECT_EQ(sized.status, TWOSTAR_MEASURE_FOUND);
    ASSERT_GT(small.lags, 1);
    ASSERT_GT(small.bins, 1);

    std::vector<float> values(static_cast<std::size_t>(small.lags) * small.bins, -1.0f);
    MeasureSurface surface{values.data(), small.lags, small.bins, 0, 0, 0, 0};
    const MeasureResult r = measureOf(pair, f.spec.samples, f.settings, &surface);
    EXPECT_EQ(r.dtoSeconds, sized.dtoSeconds);
    // The window is covered, and the best cell is the one nearest the truth.
    const double slack = 1e-9;  // of a step
    EXPECT_LE(surface.dtoFirstSeconds, f.settings.dtoMinSeconds + slack * surface.dtoStepSeconds);
    EXPECT_GE(surface.dtoFirstSeconds + (surface.lags - 1) * surface.dtoStepSeconds,
              f.settings.dtoMaxSeconds - slack * surface.dtoStepSeconds);
    EXPECT_LE(surface.dfoFirstHertz, f.settings.dfoMinHertz + slack * surface.dfoStepHertz);
    EXPECT_GE(surface.dfoFirstHertz + (surface.bins - 1) * surface.dfoStepHertz,
              f.settings.dfoMaxHertz - slack * surface.dfoStepHertz);
    const auto best = std::max_element(values.begin(), values.end()) - values.begin();
    EXPECT_NEAR(surface.dtoFirstSeconds + static_cast<double>(best % surface.lags) * surface.dtoStepSeconds,
                f.spec.dtoSeconds, surface.dtoStepSeconds);
    EXPECT_NEAR(surface.dfoFirstHertz + static_cast<double>(best / surface.lags) * surface.dfoStepHertz,
                f.spec.dfoHertz, surface.dfoStepHertz);
    for (float v : values) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, r.coherence * 1.001);
    }
}

// Samples near the largest or the smallest normal float measure as in any
// other unit: nothing overflows or underflows on the way.
TEST(Measure, ResultsDoNotDependOnTheRecordingsUnits) {
    const Fixture f;
    const RecordingPair pair = makeRecordings(f.spec);
    const MeasureResult plain = measureOf(pair, f.spec.samples, f.settings);
    for (float unit : {1e37f, 1e-36f}) {
        RecordingPair scaled = pair;
        for (float &v : scaled.first) v *= unit;
        for (float &v : scaled.second) v *= unit;
        const MeasureResult r = measureOf(scaled, f.spec.samples, f.settings);
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_FOUND) << unit;
        EXPECT_NEAR(r.dtoSeconds, plain.dtoSeconds, 1e-6 * plain.dtoSigmaSeconds) << unit;
        EXPECT_NEAR(r.dfoHertz, plain.dfoHertz, 1e-6 * plain.dfoSigmaHertz) << unit;
        EXPECT_NEAR(r.snrDb, plain.snrDb, 1e-6) << unit;
    }
}

// Each status the measurement gives besides found, from recordings that
// should give it.
TEST(Measure, StatusesSayWhatIsWrongWithThePeak) {
    const Fixture f;
    {
        // No common signal: two independent noise recordings.
        CarrierSpec other = f.spec;
        other.seed = 12;
        const RecordingPair a = makeRecordings(f.spec), b = makeRecordings(other);
        MeasureResult r{};
        TwoStar_MEASURE(a.first.data(), b.second.data(), f.spec.samples, &f.settings, &r, nullptr);
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_NO_PEAK) << r.snrDb;
        EXPECT_LT(r.coherence, 0.1);
    }
    {
        // The truth just below the window (its first lag 2 us): the edge
        // holds the peak.
        MeasureSettings late = f.settings;
        late.dtoMinSeconds = f.spec.dtoSeconds + 0.6e-6;
        const MeasureResult r = measureOf(makeRecordings(f.spec), f.spec.samples, late);
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_ON_EDGE) << TwoStar_NAME(TWOSTAR_STATUS_MEASURE, r.status);
    }
    {
        // Two paths of equal power 8 us apart: either is as likely.
        CarrierSpec echo = f.spec;
        echo.dtoSeconds += 8e-6;
        RecordingPair a = makeRecordings(f.spec);
        const RecordingPair b = makeRecordings(echo);
        for (std::size_t i = 0; i < a.second.size(); ++i) a.second[i] += b.second[i];
        const MeasureResult r = measureOf(a, f.spec.samples, f.settings);
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_AMBIGUOUS) << TwoStar_NAME(TWOSTAR_STATUS_MEASURE, r.status);
        EXPECT_GT(r.secondPeakRatio, 0.9);
        EXPECT_TRUE(std::abs(r.dtoSeconds - f.spec.dtoSeconds) < 1e-7 || std::abs(r.dtoSeconds - echo.dtoSeconds) < 1e-7)
            << r.dtoSeconds;
    }
}

// Every kind of bad input gives INVALID_INPUT, every value 0 and the surface
// left alone; none crashes.
TEST(Measure, BadInputIsRefused) {
    const Fixture f;
    const RecordingPair good = makeRecordings(f.spec);
    const int n = f.spec.samples;
    struct Case {
        const char *what;
        long long samples;
        void (*change)(MeasureSettings &, std::vector<float> &, std::vector<float> &);
    };
    const Case cases[] = {
        {"no samples", 0, nullptr},
        {"negative length", -8, nullptr},
        {"fewer samples than 16", 15, nullptr},
        {"more samples than the most", TWOSTAR_MEASURE_MAX_SAMPLES + 1, nullptr},
        {"zero rate", n, [](MeasureSettings &s, auto &, auto &) { s.sampleRateHz = 0; }},
        {"negative rate", n, [](MeasureSettings &s, auto &, auto &) { s.sampleRateHz = -1e6; }},
        {"rate not a number", n, [](MeasureSettings &s, auto &, auto &) { s.sampleRateHz = std::nan(""); }},
        {"negative bandwidth", n, [](MeasureSettings &s, auto &, auto &) { s.channelBandwidthHz = -1; }},
        {"channel beyond the band", n,
         [](MeasureSettings &s, auto &, auto &) { s.channelOffsetHz = 4.9e5, s.channelBandwidthHz = 1e5; }},
        {"time window longer than the recording", n,
         [](MeasureSettings &s, auto &, auto &) { s.dtoMinSeconds = -9e-3, s.dtoMaxSeconds = 9e-3; }},
        {"time window past half the recording", n, [](MeasureSettings &s, auto &, auto &) { s.dtoMaxSeconds = 4.1e-3; }},
        {"time window reversed", n, [](MeasureSettings &s, auto &, auto &) { s.dtoMinSeconds = 1e-5, s.dtoMaxSeconds = -1e-5; }},
        {"frequency window wider than half the rate", n,
         [](MeasureSettings &s, auto &, auto &) { s.dfoMinHertz = -3e5, s.dfoMaxHertz = 3e5; }},
        {"frequency window infinite", n, [](MeasureSettings &s, auto &, auto &) { s.dfoMaxHertz = HUGE_VAL; }},
        {"ambiguity ratio above 1", n, [](MeasureSettings &s, auto &, auto &) { s.ambiguityRatio = 1.5; }},
        {"threshold not a number", n, [](MeasureSettings &s, auto &, auto &) { s.detectionThreshold = std::nan(""); }},
        {"a sample not a number", n, [](MeasureSettings &, auto &a, auto &) { a[1001] = std::nanf(""); }},
        {"a sample infinite", n, [](MeasureSettings &, auto &, auto &b) { b[4000] = -HUGE_VALF; }},
        {"recording 1 all zero", n, [](MeasureSettings &, auto &a, auto &) { std::fill(a.begin(), a.end(), 0.0f); }},
        {"recording 2 all zero", n, [](MeasureSettings &, auto &, auto &b) { std::fill(b.begin(), b.end(), 0.0f); }},
        {"the same recording twice", n, [](MeasureSettings &, auto &a, auto &b) { b = a; }},
    };
    for (const Case &c : cases) {
        MeasureSettings s = f.settings;
        std::vector<float> a = good.first, b = good.second;
        if (c.change) c.change(s, a, b);
        float sentinel = 7;
        MeasureSurface surface{&sentinel, 1000000, 1000000, 0, 0, 0, 0};
        MeasureResult r{};
        r.dtoSeconds = 1;
        TwoStar_MEASURE(a.data(), b.data(), c.samples, &s, &r, &surface);
        EXPECT_EQ(r.status, TWOSTAR_MEASURE_INVALID_INPUT) << c.what;
        EXPECT_EQ(r.dtoSeconds, 0) << c.what;
        EXPECT_EQ(r.snrDb, 0) << c.what;
        EXPECT_EQ(sentinel, 7) << c.what;
    }
    MeasureResult r{};
    TwoStar_MEASURE(nullptr, good.second.data(), n, &f.settings, &r, nullptr);
    EXPECT_EQ(r.status, TWOSTAR_MEASURE_INVALID_INPUT);
    r.status = -1;
    TwoStar_MEASURE(good.first.data(), nullptr, n, &f.settings, &r, nullptr);
    EXPECT_EQ(r.status, TWOSTAR_MEASURE_INVALID_INPUT);
    r.status = -1;
    TwoStar_MEASURE(good.first.data(), good.second.data(), n, nullptr, &r, nullptr);
    EXPECT_EQ(r.status, TWOSTAR_MEASURE_INVALID_INPUT);
    TwoStar_MEASURE(good.first.data(), good.second.data(), n, &f.settings, nullptr, nullptr);  // nothing to write
}

}  // namespace
}  // namespace twostar
