// The two-thread fix: TwoStar_FIXS's report bit for bit, whatever the lines
// and however the grid cuts into bands. In the concurrency tests, so that
// ThreadSanitizer watches the helper thread.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/draws.h"
#include "support/quality.h"
#include "support/random_scenarios.h"
#include "support/same_bits.h"
#include "support/settings_cases.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

struct NamedMeasurement {
    std::string name;
    Measurement measurement;
};

// The standard scenarios (satellites at rest: every point on the
// frequency-difference line; the Americas: lines outside the standard area),
// drawn errors on one, and random scenarios.
std::vector<NamedMeasurement> variedMeasurements() {
    std::vector<NamedMeasurement> ms = {
        {"wide crossing", measurementOf(wideCrossing(), kMeasurementErrors)},
        {"shallow crossing", measurementOf(shallowCrossing(), kMeasurementErrors)},
        {"mirror solution", measurementOf(mirrorSolution(), kMeasurementErrors)},
        {"no crossing", measurementOf(noCrossing(), kMeasurementErrors)},
        {"satellites at rest", measurementOf(satellitesAtRest(), kMeasurementErrors)},
        {"americas", measurementOf(americas(), kMeasurementErrors)},
    };
    std::mt19937_64 draws(20270103);
    ms.push_back({"mirror solution with errors",
                  measurementOf(withErrors(mirrorSolution(), kMeasurementErrors, draws), kMeasurementErrors)});
    RandomScenarios random(20270104);
    for (int i = 0; i < 5; ++i) ms.push_back({"random " + std::to_string(i), measurementOf(random.next())});
    return ms;
}

// The frequency-difference line the finer: the threads meet in its bands.
constexpr FixSettings kFinerFrequencyLine = {{-50, 50, 0, 120, 0.4, 0.1}, 0};
// 41 and 14 rows: each line one band, shorter than a band.
constexpr FixSettings kFewRows = {{38, 42, 10, 40, 0.1, 0.3}, 0};
constexpr FixSettings kOneRow = {{45, 45, -180, 180, 0.1, 0.3}, 0};

const SettingsCase kSettings[] = {{"standard", nullptr},
                                  {"masked", &kMasked},
                                  {"own grid", &kOwnGrid},
                                  {"finer frequency-difference line", &kFinerFrequencyLine},
                                  {"fewer rows than a band", &kFewRows},
                                  {"one row", &kOneRow}};

TEST(FixPair, EveryReportIsTheSingleThreadFixs) {
    for (const SettingsCase &c : kSettings)
        for (const NamedMeasurement &m : variedMeasurements()) {
            FixReport alone{}, paired{};
            TwoStar_FIXS(&m.measurement, c.settings, &alone);
            TwoStar_FIXP(&m.measurement, c.settings, &paired);
            EXPECT_TRUE(sameBits(paired, alone)) << m.name << ", " << c.name << " settings";
        }
}

TEST(FixPair, RefusesWhatTheSingleFixRefuses) {
    const Measurement good = measurementOf(wideCrossing(), kMeasurementErrors);
    Measurement negativeSigma = good;
    negativeSigma.sigmas.timeDifference = -1e-9;
    Measurement nanSigma = good;
    nanSigma.sigmas.frequencyDifference = std::nan("");
    const FixSettings aboveZenith = {kMasked.grid, 91};
    const FixSettings noStep = {{-60, 60, 0, 150, 0, 0.3}, 0};
    const FixSettings nanArea = {{std::nan(""), 60, 0, 150, 0.1, 0.3}, 0};
    const struct {
        const char *name;
        const Measurement *measurement;
        const FixSettings *settings;
    } cases[] = {{"null measurement", nullptr, nullptr},
                 {"negative sigma", &negativeSigma, nullptr},
                 {"sigma not a number", &nanSigma, nullptr},
                 {"mask above the zenith", &good, &aboveZenith},
                 {"step of 0", &good, &noStep},
                 {"area not a number", &good, &nanArea}};
    for (const auto &c : cases) {
        FixReport alone{}, paired{};
        TwoStar_FIXS(c.measurement, c.settings, &alone);
        TwoStar_FIXP(c.measurement, c.settings, &paired);
        EXPECT_EQ(paired.primary.status, TWOSTAR_FIX_INVALID_INPUT) << c.name;
        EXPECT_TRUE(sameBits(paired, alone)) << c.name;
    }
    TwoStar_FIXP(&good, nullptr, nullptr);  // skipped, no crash
}

}  // namespace
}  // namespace twostar::testing
