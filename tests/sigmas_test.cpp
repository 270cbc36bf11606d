// What a standard deviation must be, for each export that takes one: 0
// (exactly known; a measured difference's weights the combined fix cannot
// use it) or within 1e-50 .. 1e50, where its square and the products the
// covariances form stay normal numbers. Outside, the input is invalid, never
// a result that is not finite or singular.
#include <gtest/gtest.h>

#include "support/contract.h"
#include "support/quality.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

TEST(Sigmas, EachExportAcceptsTheRangeAndRefusesWhatLiesBeyond) {
    const ErrorSigmas base = {100e-9, 10e-3, 50, 1e-3};
    const struct {
        const char *name;
        double ErrorSigmas::*field;  // null: every field
        double value;
        int quality, fix, multi;  // FixQuality.status, FixSolution.status (primary), MultiFix.status
    } cases[] = {
        // clang-format off
        // The squares (of c sigma for a time) overflow or underflow.
        {"time 1e200 s", &ErrorSigmas::timeDifference, 1e200, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_MULTI_INVALID_INPUT},
        {"time subnormal", &ErrorSigmas::timeDifference, 1e-310, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_MULTI_INVALID_INPUT},
        {"frequency 1e-200 Hz", &ErrorSigmas::frequencyDifference, 1e-200, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_MULTI_INVALID_INPUT},
        // The fix does not use the satellites' deviations.
        {"satellite position 1e160 m", &ErrorSigmas::satPosition, 1e160, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_FOUND, TWOSTAR_MULTI_INVALID_INPUT},
        {"satellite velocity 1e-170 m/s", &ErrorSigmas::satVelocity, 1e-170, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_FOUND, TWOSTAR_MULTI_INVALID_INPUT},
        // Just outside the range, and at its ends: finite results, whatever
        // they are worth (at 1e-50 rounding alone exceeds the fix's tolerance).
        {"time just below 1e-50 s", &ErrorSigmas::timeDifference, 0.99e-50, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_MULTI_INVALID_INPUT},
        {"frequency just above 1e50 Hz", &ErrorSigmas::frequencyDifference, 1.01e50, TWOSTAR_QUALITY_INVALID_INPUT, TWOSTAR_FIX_INVALID_INPUT, TWOSTAR_MULTI_INVALID_INPUT},
        {"every deviation 1e50", nullptr, 1e50, TWOSTAR_QUALITY_OK, TWOSTAR_FIX_FOUND, TWOSTAR_MULTI_OK},
        {"every deviation 1e-50", nullptr, 1e-50, TWOSTAR_QUALITY_OK, TWOSTAR_FIX_NOT_CONVERGED, TWOSTAR_MULTI_OK},
        // Exactly known: no ellipse to speak of, and nothing to weight by.
        {"every deviation 0", nullptr, 0, TWOSTAR_QUALITY_OK, TWOSTAR_FIX_FOUND, TWOSTAR_MULTI_INVALID_INPUT},
        // clang-format on
    };
    const Scenario s = wideCrossing();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorSigmas sigmas = base;
        if (c.field)
            sigmas.*c.field = c.value;
        else
            sigmas = {c.value, c.value, c.value, c.value};

        const FixQuality q = assess(s, s.emitter, sigmas);
        EXPECT_EQ(q.status, c.quality);
        EXPECT_EQ(qualityViolation(q), nullptr);
        EXPECT_EQ(invalidQualityInput(s.emitter, sigmas), c.quality == TWOSTAR_QUALITY_INVALID_INPUT);

        const Measurement m = measurementOf(s, sigmas);
        FixReport report{};
        TwoStar_FIX(&m, nullptr, &report);
        EXPECT_EQ(report.primary.status, c.fix);
        EXPECT_EQ(fixReportViolation(report), nullptr);

        MultiFix combined{};
        MeasurementFit fit{};
        TwoStar_MULTI(&m, 1, nullptr, &combined, &fit);
        EXPECT_EQ(combined.status, c.multi);
        EXPECT_EQ(multiFixViolation(combined, 1, &fit), nullptr);
        EXPECT_EQ(invalidMultiSigmas(sigmas), c.multi == TWOSTAR_MULTI_INVALID_INPUT);
    }
}

}  // namespace
}  // namespace twostar::testing
