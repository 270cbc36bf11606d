// The batch fix: every report bit for bit the single fix of its measurement,
// in input order, on any number of threads. In the concurrency tests, so that
// ThreadSanitizer watches the batch's own threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "support/draws.h"
#include "support/quality.h"
#include "support/same_bits.h"
#include "support/settings_cases.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

// Measurements whose reports differ from one to the next, so that a report
// in the wrong slot shows: the standard scenarios, the Americas outside the
// standard area, and drawn errors on each.
std::vector<Measurement> variedMeasurements() {
    std::vector<Measurement> ms;
    std::mt19937_64 random(20270102);
    for (Scenario (*make)() : {wideCrossing, shallowCrossing, mirrorSolution, noCrossing, satellitesAtRest, americas}) {
        const Scenario truth = make();
        ms.push_back(measurementOf(truth, kMeasurementErrors));
        for (int draw = 0; draw < 3; ++draw)
            ms.push_back(measurementOf(withErrors(truth, kMeasurementErrors, random), kMeasurementErrors));
    }
    return ms;
}

TEST(FixBatch, EveryReportIsTheSingleFixsOnAnyNumberOfThreads) {
    const std::vector<Measurement> ms = variedMeasurements();
    const int count = static_cast<int>(ms.size());
    const SettingsCase cases[] = {{"standard", nullptr}, {"masked", &kMasked}, {"own grid", &kOwnGrid}};
    for (const SettingsCase &c : cases) {
        std::vector<FixReport> alone(ms.size());
        for (int i = 0; i < count; ++i) TwoStar_FIXS(&ms[i], c.settings, &alone[i]);
        if (!c.settings) {
            FixReport viaFix{};
            TwoStar_FIX(&ms[0], nullptr, &viaFix);
            ASSERT_TRUE(sameBits(viaFix, alone[0])) << "TwoStar_FIX and TwoStar_FIXS differ";
        }
        // 0: the hardware's; 64: more threads asked than there are measurements.
        for (int threads : {1, 2, 0, 7, 64}) {
            std::vector<FixReport> batch(ms.size());
            TwoStar_FIXB(ms.data(), count, c.settings, threads, batch.data());
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(sameBits(batch[i], alone[i])) << c.name << ", " << threads << " threads, record " << i;
        }
    }
}

TEST(FixBatch, RefusesWhatItCannotFixAndWritesNothingForNoRecords) {
    const std::vector<Measurement> ms = variedMeasurements();
    FixReport untouched{};
    untouched.primary.passes = 12345;
    std::vector<FixReport> reports(3, untouched);
    TwoStar_FIXB(ms.data(), 0, nullptr, 2, reports.data());
    TwoStar_FIXB(ms.data(), -4, nullptr, 2, reports.data());
    for (const FixReport &r : reports) EXPECT_TRUE(sameBits(r, untouched)) << "a count below 1 wrote";

    FixReport refused{};
    TwoStar_FIXS(nullptr, nullptr, &refused);
    for (const auto &[what, measurements, threads] :
         {std::tuple{"null measurements", static_cast<const Measurement *>(nullptr), 2},
          std::tuple{"threads below 0", ms.data(), -1}}) {
        std::fill(reports.begin(), reports.end(), untouched);
        TwoStar_FIXB(measurements, 3, nullptr, threads, reports.data());
        for (const FixReport &r : reports) EXPECT_TRUE(sameBits(r, refused)) << what;
    }
    TwoStar_FIXB(ms.data(), 3, nullptr, 2, nullptr);  // skipped, no crash
}

}  // namespace
}  // namespace twostar::testing
