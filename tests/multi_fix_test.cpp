// One position from many measurements: the second crossing that each single
// measurement leaves open, the statistics of the combined position, outliers
// and what bad input gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "fix/locate.h"
#include "models/vector3.h"
#include "models/visibility.h"
#include "multi/combine.h"
#include "quality/chi_square.h"
#include "support/drift.h"
#include "support/draws.h"
#include "support/quality.h"
#include "support/scatter.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Sampling deviations allowed before a statistic counts as off: 4 keeps a
// correct solve from failing by chance (about 1 in 16000 per check).
constexpr double kSigmasOfSampling = 4;
constexpr std::uint64_t kSeed = 20240917;

double metresBetween(const GeoPoint &a, const GeoPoint &b) {
    return lengthForward(minus(geoToEcef(a), geoToEcef(b)));
}

MultiFix multiFix(const std::vector<Measurement> &ms, std::vector<MeasurementFit> *fits = nullptr) {
    MultiFix fix{};
    if (fits) fits->assign(ms.size(), MeasurementFit{});
    TwoStar_MULTI(ms.data(), static_cast<int>(ms.size()), nullptr, &fix, fits ? fits->data() : nullptr);
    return fix;
}

// TwoStar_MULTIS: the fix and its alternative.
struct Fixes {
    MultiFix fix, alternative;
};

Fixes multiFixes(const std::vector<Measurement> &ms, const FixSettings *settings = nullptr) {
    Fixes f{};
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), settings, &f.fix, &f.alternative, nullptr);
    return f;
}

std::vector<WeightedMeasurement> weightedAll(const std::vector<Measurement> &ms) {
    std::vector<WeightedMeasurement> weightedMs;
    for (const Measurement &m : ms) weightedMs.push_back(weighted(m));
    return weightedMs;
}

// Measurements of the drifting pass at the given hours.
std::vector<Measurement> passAt(const std::vector<double> &hours, const ErrorSigmas &sigmas) {
    const DriftingPass pass;
    std::vector<Measurement> ms;
    for (double h : hours) ms.push_back(measurementOf(pass.at(h), sigmas));
    return ms;
}

const std::vector<double> kSixHours = {0, 1.2, 2.4, 3.6, 4.8, 6.0};
// The standard area and mask, its lines traced three times coarser, for the
// tests that fix hundreds of measurements alone: the crossings found are
// refined as over the standard grid.
const FixSettings kCoarseSettings = {{kStandardGrid.area, 0.3, 0.9}, 0};

void printFix(const char *what, const MultiFix &f) {
    std::printf(
        "  %s (%.6f, %.6f): semi-major %.1f m, semi-minor %.1f m, orientation %.2f deg, cep50 %.1f m,\n"
        "    cost %.3g, dof %d, p %.3g, outliers %d, candidates %d, iterations %d, status %d\n",
        what, f.position.lon, f.position.lat, f.semiMajor, f.semiMinor, f.orientation, f.cep50, f.cost,
        f.degreesOfFreedom, f.pValue, f.outliers, f.candidates, f.iterations, f.status);
}

// Every field of a result is a number or +-infinity, never NaN.
void expectNoNan(const MultiFix &f) {
    for (double field :
         {f.position.lon, f.position.lat, f.position.height, f.semiMajor, f.semiMinor, f.orientation, f.cep50,
          f.covarianceEast, f.covarianceNorth, f.covarianceEastNorth, f.cost, f.pValue})
        EXPECT_FALSE(std::isnan(field));
}

void expectNoPosition(const MultiFix &f, int status) {
    EXPECT_EQ(f.status, status);
    EXPECT_EQ(f.position.lon, 999);
    EXPECT_EQ(f.position.lat, 999);
    EXPECT_EQ(f.position.height, 999);
    EXPECT_EQ(f.semiMajor, kInf);
    EXPECT_EQ(f.cep50, kInf);
    EXPECT_EQ(f.covarianceEast, kInf);
    EXPECT_EQ(f.cost, kInf);
    expectNoNan(f);
}

// Whether every measurement's satellites stand above the horizon of point.
bool seenByAll(const std::vector<Measurement> &ms, const GeoPoint &point) {
    const EcefVector at = geoToEcef(point);
    for (const Measurement &m : ms)
        for (const SatState &sat : {m.sat1, m.sat2})
            if (elevation(point, at, {sat.x, sat.y, sat.z}) < 0) return false;
    return true;
}

// Each measurement alone has two exact solutions, and from 1.2 hours on the
// fix calls the wrong one primary; only together do the six tell them apart.
TEST(MultiFix, SixHoursOfDriftResolveTheSecondCrossing) {
    const DriftingPass pass;
    const GeoPoint emitter = pass.setup.emitter;
    const std::vector<Measurement> ms = passAt(kSixHours, kMeasurementErrors);
    const std::vector<WeightedMeasurement> weightedMs = weightedAll(ms);

    std::printf("Single fixes of the six measurements, emitter (%.1f, %.1f):\n", emitter.lon, emitter.lat);
    int wrongPrimaries = 0, visibleWrongCrossings = 0;
    double widestSingle = 0;
    std::vector<GeoPoint> wrongCrossings;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        SCOPED_TRACE(kSixHours[i]);
        // In the order of the nearest line points, before the visible one is put first.
        const FixReport single = locate(ms[i], kStandardSettings);
        for (const FixSolution *s : {&single.primary, &single.secondary})
            ASSERT_TRUE(s->status == TWOSTAR_FIX_FOUND || s->status == TWOSTAR_FIX_NOT_VISIBLE);
        const double toPrimary = metresBetween(single.primary.point, emitter);
        const double toSecondary = metresBetween(single.secondary.point, emitter);
        const FixQuality q = assess(DriftingPass().at(kSixHours[i]), emitter, kMeasurementErrors);
        std::printf(
            "  %.1f h: primary (%.4f, %.4f) %.1f km away, secondary (%.4f, %.4f) %.1f km away;"
            " at the emitter %.1f x %.1f m, crossing %.1f deg\n",
            kSixHours[i], single.primary.point.lon, single.primary.point.lat, toPrimary / 1e3,
            single.secondary.point.lon, single.secondary.point.lat, toSecondary / 1e3, q.semiMajor,
            q.semiMinor, q.crossingAngle);
        // One solution is the emitter, the other a true second crossing far off.
        EXPECT_LT(std::min(toPrimary, toSecondary), 1e-3);
        EXPECT_GT(std::max(toPrimary, toSecondary), 1e6);
        EXPECT_LT(combinedCost(std::span(weightedMs).subspan(i, 1),
                               toPrimary > toSecondary ? single.primary.point : single.secondary.point),
                  1e-12);
        wrongPrimaries += toPrimary > toSecondary;
        const FixSolution &wrong = toPrimary > toSecondary ? single.primary : single.secondary;
        wrongCrossings.push_back(wrong.point);
        visibleWrongCrossings += wrong.status == TWOSTAR_FIX_FOUND;
        EXPECT_EQ((toPrimary > toSecondary ? single.secondary : single.primary).status, TWOSTAR_FIX_FOUND);
        widestSingle = std::max(widestSingle, q.semiMajor);
    }
    EXPECT_GE(wrongPrimaries, 3);

    std::printf("From each second crossing:\n");
    for (const GeoPoint &start : wrongCrossings) {
        const MultiSolve solve = solveFrom(weightedMs, start);
        std::printf("  (%.4f, %.4f), cost there %.0f: to (%.4f, %.4f), cost %.3g, status %d\n", start.lon,
                    start.lat, combinedCost(weightedMs, start), solve.position.lon, solve.position.lat,
                    solve.cost, solve.status);
        // A consistent cost for ten degrees of freedom stays below 40 (p ~ 2e-5).
        EXPECT_GT(combinedCost(weightedMs, start), 1000);
        EXPECT_TRUE(metresBetween(solve.position, emitter) < 1 ||
                    (solve.cost > 1000 && !seenByAll(ms, solve.position)));
    }

    std::vector<MeasurementFit> fits;
    const MultiFix combined = multiFix(ms, &fits);
    printFix("combined", combined);
    EXPECT_EQ(combined.status, TWOSTAR_MULTI_OK);
    EXPECT_LT(metresBetween(combined.position, emitter), 1e-3);
    EXPECT_EQ(combined.position.height, 0);
    EXPECT_EQ(combined.degreesOfFreedom, 10);
    EXPECT_LT(combined.cost, 1e-12);
    EXPECT_EQ(combined.pValue, 1);
    EXPECT_EQ(combined.outliers, 0);
    // The first solve, from a true solution, explains the other five; each
    // second crossing that can be seen is one more start (most lie on the far
    // side of the Earth).
    EXPECT_EQ(combined.candidates, 1 + visibleWrongCrossings);
    EXPECT_LT(visibleWrongCrossings, 6);
    // Those that do not lead to the emitter end where the satellites are
    // below the horizon: no second minimum.
    const Fixes both = multiFixes(ms);
    EXPECT_EQ(both.fix.status, TWOSTAR_MULTI_OK);
    EXPECT_EQ(both.alternative.status, TWOSTAR_MULTI_NO_CANDIDATE);
    // Crossings at different angles pin the position better than any one does.
    EXPECT_LT(combined.semiMajor, widestSingle / 5);
    for (const MeasurementFit &fit : fits) EXPECT_EQ(fit.outlier, 0);
}

// One measurement: TwoStar_FIXS's primary as the fix and its secondary as
// the alternative, each with the ellipse TwoStar_ERR gives there (satellite
// errors and their target-reference correlation included); ambiguous exactly
// where the secondary can be seen. Copies of it change nothing but the
// ellipses, which shrink as one over the copies (variances).
TEST(MultiFix, OneMeasurementGivesItsPrimaryAndItsSecondaryAsTheAlternative) {
    const ErrorSigmas sigmas = {100e-9, 10e-3, 150, 2e-3};
    const struct {
        const char *name;
        Scenario s;
    } cases[] = {{"wide crossing", wideCrossing()},
                 {"shallow crossing", shallowCrossing()},
                 {"mirror solution", mirrorSolution()},
                 {"drifting pass at 0 h", DriftingPass().at(0)},
                 {"drifting pass at 3.6 h", DriftingPass().at(3.6)}};
    const auto expectTheSingleFix = [&sigmas](const MultiFix &f, const Scenario &s, const FixSolution &single,
                                              double copies) {
        EXPECT_LT(metresBetween(f.position, single.point), 1e-3);
        EXPECT_LT(f.cost, 1e-12 * copies);
        EXPECT_EQ(f.degreesOfFreedom, 2 * copies - 2);
        const FixQuality q = assess(s, f.position, sigmas);
        ASSERT_EQ(q.status, TWOSTAR_QUALITY_OK);
        EXPECT_NEAR(f.semiMajor * std::sqrt(copies) / q.semiMajor, 1, 1e-6);
        EXPECT_NEAR(f.semiMinor * std::sqrt(copies) / q.semiMinor, 1, 1e-6);
        EXPECT_NEAR(f.orientation, q.orientation, 1e-4);
    };
    int ambiguous = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixReport single{};
        const Measurement m = measurementOf(c.s, sigmas);
        TwoStar_FIXS(&m, nullptr, &single);
        ASSERT_EQ(single.primary.status, TWOSTAR_FIX_FOUND);
        // A secondary that is the primary once more is no second position.
        const bool secondSeen = (single.secondary.status == TWOSTAR_FIX_FOUND ||
                                 single.secondary.status == TWOSTAR_FIX_NOT_CONVERGED) &&
                                metresBetween(single.primary.point, single.secondary.point) > kSameMinimum;
        ambiguous += secondSeen;
        for (const double copies : {1.0, 1000.0}) {
            SCOPED_TRACE(copies);
            const Fixes f = multiFixes(std::vector<Measurement>(static_cast<std::size_t>(copies), m));
            EXPECT_EQ(f.fix.status, secondSeen ? TWOSTAR_MULTI_AMBIGUOUS : TWOSTAR_MULTI_OK);
            expectTheSingleFix(f.fix, c.s, single.primary, copies);
            if (copies == 1) {
                EXPECT_EQ(f.fix.pValue, 1);
                EXPECT_EQ(multiFix({m}).position.lon, f.fix.position.lon);  // TwoStar_MULTI: the same fix
            }
            if (secondSeen) {
                EXPECT_EQ(f.alternative.status, TWOSTAR_MULTI_AMBIGUOUS);
                expectTheSingleFix(f.alternative, c.s, single.secondary, copies);
            } else {
                EXPECT_EQ(f.alternative.status, TWOSTAR_MULTI_NO_CANDIDATE);
                EXPECT_EQ(f.alternative.position.lat, 999);
            }
        }
    }
    EXPECT_GT(ambiguous, 0);
    EXPECT_LT(ambiguous, std::size(cases));
}

// The attack that found the wrong crossing returned as OK: 100,000 copies of
// one measurement, whose two crossings fit every copy exactly.
TEST(MultiFix, ManyCopiesOfOneMeasurementAreAmbiguous) {
    std::mt19937_64 random(kSeed);
    const Measurement m = measurementOf(withErrors(StillPass().at(0), kMeasurementErrors, random), kMeasurementErrors);
    const std::vector<Measurement> ms(100000, m);
    std::vector<MeasurementFit> fits(ms.size());
    Fixes f{};
    TwoStar_MULTIS(ms.data(), static_cast<int>(ms.size()), nullptr, &f.fix, &f.alternative, fits.data());
    printFix("fix", f.fix);
    printFix("alternative", f.alternative);
    EXPECT_EQ(f.fix.status, TWOSTAR_MULTI_AMBIGUOUS);
    EXPECT_EQ(f.alternative.status, TWOSTAR_MULTI_AMBIGUOUS);
    EXPECT_EQ(f.fix.degreesOfFreedom, 199998);
    EXPECT_GT(metresBetween(f.fix.position, f.alternative.position), 3e6);
    for (const MeasurementFit &fit : fits) EXPECT_EQ(fit.tdoaResidual, fits[0].tdoaResidual);
}

// Seeded Monte Carlo: measurements taken every five minutes from 3.6 hours
// on, with measurement and satellite errors drawn; the solve is started at
// the truth (AgreesWithTheFullExport checks that the export lands on the
// same minimum), which keeps thousands of trials fast.
constexpr int kTrials = 4000;
const ErrorSigmas kDrawnErrors = {50e-9, 2e-3, 20, 0.1e-3};

std::vector<double> everyFiveMinutes(int count) {
    std::vector<double> hours;
    for (int i = 0; i < count; ++i) hours.push_back(3.6 + i / 12.0);
    return hours;
}

template <class Pass = DriftingPass>
std::vector<Measurement> drawn(const std::vector<double> &hours, std::mt19937_64 &random,
                               const ErrorSigmas &errors = kDrawnErrors, const Pass &pass = {}) {
    std::vector<Measurement> ms;
    for (double h : hours) ms.push_back(measurementOf(withErrors(pass.at(h), errors, random), errors));
    return ms;
}

double trace(const Symmetric2 &c) { return c.xx + c.yy; }
double determinant(const Symmetric2 &c) { return c.xx * c.yy - c.xy * c.xy; }

TEST(MultiFix, CovarianceShrinksAsOneOverNAndMatchesTheScatter) {
    const GeoPoint emitter = DriftingPass().setup.emitter;
    std::mt19937_64 random(kSeed);
    double singleTrace = 0, singleDeterminant = 0;
    std::printf("Monte Carlo, %d trials each: predicted and sample covariance (m^2), cost\n", kTrials);
    for (int count : {1, 2, 4, 8}) {
        SCOPED_TRACE(count);
        const std::vector<double> hours = everyFiveMinutes(count);
        const MultiSolve exact = solveFrom(weightedAll(passAt(hours, kDrawnErrors)), emitter);
        ASSERT_EQ(exact.status, TWOSTAR_MULTI_OK);
        const Symmetric2 predicted = exact.covariance;

        std::vector<EastNorth> offsets;
        double costSum = 0;
        int lowP = 0;
        const int dof = 2 * count - 2;
        for (int trial = 0; trial < kTrials; ++trial) {
            const MultiSolve solve = solveFrom(weightedAll(drawn(hours, random)), emitter);
            ASSERT_EQ(solve.status, TWOSTAR_MULTI_OK);
            offsets.push_back(offset(solve.position, emitter));
            costSum += solve.cost;
            lowP += chiSquareUpperTail(solve.cost, dof) < 0.1;
        }
        const Symmetric2 sample = sampleCovariance(offsets);
        const double meanCost = costSum / kTrials;
        std::printf(
            "  N = %d: predicted (%.4g, %.4g, %.4g) trace %.4g det %.4g | sample (%.4g, %.4g, %.4g) trace "
            "%.4g"
            " det %.4g | mean cost %.3f (dof %d), p < 0.1 in %.3f\n",
            count, predicted.xx, predicted.xy, predicted.yy, trace(predicted), determinant(predicted),
            sample.xx, sample.xy, sample.yy, trace(sample), determinant(sample), meanCost, dof,
            static_cast<double>(lowP) / kTrials);

        // The sample variance along a principal axis of variance l has
        // variance 2 l^2 / (n - 1); the trace sums the two axes.
        const ErrorEllipse axes = ellipseOf(predicted);
        const double major = axes.semiMajor * axes.semiMajor, minor = axes.semiMinor * axes.semiMinor;
        const double traceSpread =
            std::sqrt(2 * (major * major + minor * minor) / (kTrials - 1)) / trace(predicted);
        EXPECT_NEAR(trace(sample) / trace(predicted), 1, kSigmasOfSampling * traceSpread);
        // ln det of a 2x2 sample covariance has variance 2 / (n - 1) + 2 / (n - 2);
        // its bias, about -3 / n, is far inside the tolerance.
        const double logDeterminantSpread = std::sqrt(2.0 / (kTrials - 1) + 2.0 / (kTrials - 2));
        EXPECT_NEAR(std::log(determinant(sample) / determinant(predicted)), 0,
                    kSigmasOfSampling * logDeterminantSpread);

        // The cost is chi-square with 2N - 2 degrees of freedom: mean dof,
        // variance 2 dof; and a tenth of the trials fall below p = 0.1.
        if (dof == 0) {
            EXPECT_LT(meanCost, 1e-12);
        } else {
            EXPECT_NEAR(meanCost, dof, kSigmasOfSampling * std::sqrt(2.0 * dof / kTrials));
            EXPECT_NEAR(static_cast<double>(lowP) / kTrials, 0.1,
                        kSigmasOfSampling * std::sqrt(0.1 * 0.9 / kTrials));
        }

        // Near-repeated geometry: N measurements carry about N times the information.
        if (count == 1) {
            singleTrace = trace(predicted);
            singleDeterminant = determinant(predicted);
        } else {
            EXPECT_NEAR(trace(predicted) * count / singleTrace, 1, 0.25);
            EXPECT_NEAR(std::sqrt(determinant(predicted) / singleDeterminant) * count, 1, 0.25);
        }
    }
}

// The export, started from the single fixes, reaches the minimum that a
// solve from the truth reaches, once the measurements span hours: minutes
// apart they leave the second crossing in place, and a draw may then fit
// there better.
TEST(MultiFix, AgreesWithTheFullExport) {
    std::mt19937_64 random(kSeed);
    const std::vector<Measurement> ms = drawn(kSixHours, random);
    const MultiSolve fromTruth = solveFrom(weightedAll(ms), DriftingPass().setup.emitter);
    const MultiFix combined = multiFix(ms);
    ASSERT_EQ(combined.status, TWOSTAR_MULTI_OK);
    EXPECT_LT(metresBetween(combined.position, fromTruth.position), 1e-2 * combined.semiMinor);
    EXPECT_NEAR(combined.cost, fromTruth.cost, 1e-6 * (1 + fromTruth.cost));
}

// Six noisy measurements a trial, 200 seeded trials. Spread over the six
// hours of the drifting pass, the wrong crossings move off and cost
// thousands: every fix is OK at the emitter. Without drift both crossings fit
// the same measurements alike (their costs differ by rounding): every fix is
// AMBIGUOUS, the emitter one of its two positions. None is ever OK at the
// wrong crossing.
TEST(MultiFix, NoTrialIsOkAtTheWrongCrossing) {
    constexpr int kCrossingTrials = 200;
    // The combined ellipse is some 130 km long; the wrong crossings lie 3,500 km and more away.
    constexpr double kNearTheEmitter = 1e6;  // metres
    const GeoPoint emitter = DriftingPass().setup.emitter;
    const std::vector<double> stillHours(6, 0);
    const struct {
        const char *name;
        bool drifting;
        int status;
    } passes[] = {{"six hours of drift", true, TWOSTAR_MULTI_OK}, {"without drift", false, TWOSTAR_MULTI_AMBIGUOUS}};
    std::mt19937_64 random(kSeed);
    for (const auto &pass : passes) {
        SCOPED_TRACE(pass.name);
        int ok = 0, ambiguous = 0, wrong = 0;
        for (int trial = 0; trial < kCrossingTrials; ++trial) {
            const std::vector<Measurement> ms =
                pass.drifting ? drawn(kSixHours, random, kMeasurementErrors)
                              : drawn(stillHours, random, kMeasurementErrors, StillPass());
            const Fixes f = multiFixes(ms, &kCoarseSettings);
            const bool fixNear = metresBetween(f.fix.position, emitter) < kNearTheEmitter;
            const bool alternativeNear = metresBetween(f.alternative.position, emitter) < kNearTheEmitter;
            ok += f.fix.status == TWOSTAR_MULTI_OK;
            ambiguous += f.fix.status == TWOSTAR_MULTI_AMBIGUOUS;
            wrong += f.fix.status == TWOSTAR_MULTI_AMBIGUOUS ? !fixNear && !alternativeNear : !fixNear;
            EXPECT_EQ(f.fix.status, pass.status) << trial;
        }
        std::printf("  %s: %d trials, %d OK, %d AMBIGUOUS, %d without the emitter\n", pass.name, kCrossingTrials, ok,
                    ambiguous, wrong);
        EXPECT_EQ(wrong, 0);
    }
}

// A solve that ends where a satellite stands below the mask is no minimum.
// With the mask just above the satellites' elevation at the combined
// position, some single fixes around it can still be seen and give starts,
// but the position itself cannot: no position comes back.
TEST(MultiFix, PositionBelowTheMaskIsNoMinimum) {
    std::mt19937_64 random(kSeed);
    const std::vector<Measurement> ms = drawn(kSixHours, random, kMeasurementErrors);
    const MultiFix unmasked = multiFix(ms);
    ASSERT_EQ(unmasked.status, TWOSTAR_MULTI_OK);
    const EcefVector at = geoToEcef(unmasked.position);
    double lowest = 90;
    for (const Measurement &m : ms)
        for (const SatState &sat : {m.sat1, m.sat2})
            lowest = std::min(lowest, elevation(unmasked.position, at, {sat.x, sat.y, sat.z}));
    FixSettings settings = kStandardSettings;
    settings.elevationMask = lowest + 1e-3;  // degrees: a few hundred metres of the ground
    int startsSeen = 0;
    for (const Measurement &m : ms) {
        FixReport single{};
        TwoStar_FIXS(&m, &settings, &single);
        startsSeen += single.primary.status == TWOSTAR_FIX_FOUND;
    }
    ASSERT_GT(startsSeen, 0);
    const Fixes masked = multiFixes(ms, &settings);
    expectNoPosition(masked.fix, TWOSTAR_MULTI_NO_CANDIDATE);
    EXPECT_GE(masked.fix.candidates, 1);
    EXPECT_EQ(masked.alternative.status, TWOSTAR_MULTI_NO_CANDIDATE);
}

// The work of a combined fix grows as the number of measurements: the
// residual pairs evaluated per measurement stay bounded (the starts solved,
// the single fixes and the search over them are), where solving every start
// over all measurements made them grow with it (some 30 a start, two starts a
// measurement: 60,000 per measurement at 1000 measurements).
TEST(MultiFix, EvaluationsPerMeasurementStayBounded) {
    // A start far from the emitter takes up to some 200 sweeps to get there;
    // past kMaxSingleFixes measurements the search runs over that many only.
    constexpr double kBound = 2000;
    std::mt19937_64 random(kSeed);
    for (int count : {10, 100, 1000, 3000}) {
        for (const bool drifting : {true, false}) {
            SCOPED_TRACE(::testing::Message() << count << (drifting ? " drifting" : " without drift"));
            std::vector<double> hours;
            for (int i = 0; i < count; ++i) hours.push_back(drifting ? 6.0 * i / count : 0);
            const std::vector<Measurement> ms = drifting ? drawn(hours, random, kMeasurementErrors)
                                                         : drawn(hours, random, kMeasurementErrors, StillPass());
            std::vector<MeasurementFit> fits(ms.size());
            const Combination c = combine(ms, kCoarseSettings, fits);
            const double perMeasurement = static_cast<double>(c.evaluations) / count;
            std::printf("  %d measurements, %s: %d starts, %.0f evaluations per measurement, status %d\n", count,
                        drifting ? "drifting" : "without drift", c.fix.candidates, perMeasurement, c.fix.status);
            EXPECT_LE(c.fix.candidates, kMaxStarts);
            EXPECT_LT(perMeasurement, kBound);
        }
    }
}

// A gross error in one time difference: that measurement is flagged, the
// others fit, and the chi-square test rejects the set.
TEST(MultiFix, GrossTimeErrorIsFlagged) {
    constexpr std::size_t kBad = 2;
    constexpr double kGrossError = 1.2e-6;  // s, 8.5 standard deviations of the residual
    std::mt19937_64 random(kSeed);
    std::vector<Measurement> ms;
    for (double h : kSixHours)
        ms.push_back(
            measurementOf(withErrors(DriftingPass().at(h), kMeasurementErrors, random), kMeasurementErrors));
    const MultiFix consistent = multiFix(ms);
    ms[kBad].dtoTarget += kGrossError;
    std::vector<MeasurementFit> fits;
    const MultiFix combined = multiFix(ms, &fits);
    printFix("consistent", consistent);
    printFix("with a gross error", combined);
    for (std::size_t i = 0; i < fits.size(); ++i)
        std::printf("    measurement %zu: normalised %.2f %.2f%s\n", i, fits[i].tdoaNormalised,
                    fits[i].fdoaNormalised, fits[i].outlier ? "  outlier" : "");

    EXPECT_EQ(consistent.outliers, 0);
    EXPECT_GT(consistent.pValue, 0.01);
    ASSERT_EQ(combined.status, TWOSTAR_MULTI_OK);
    EXPECT_EQ(combined.outliers, 1);
    for (std::size_t i = 0; i < fits.size(); ++i) EXPECT_EQ(fits[i].outlier, i == kBad ? 1 : 0) << i;
    EXPECT_GT(std::fabs(fits[kBad].tdoaNormalised), kOutlierLimit);
    EXPECT_LT(combined.pValue, 1e-6);
}

TEST(MultiFix, InvalidInputs) {
    const Measurement valid = measurementOf(wideCrossing(), kMeasurementErrors);
    const struct {
        const char *name;
        double ErrorSigmas::*field;
        double value;
    } badSigmas[] = {
        {"time sigma 0", &ErrorSigmas::timeDifference, 0},
        {"time sigma negative", &ErrorSigmas::timeDifference, -1e-7},
        {"time sigma NaN", &ErrorSigmas::timeDifference, kNan},
        {"time sigma infinite", &ErrorSigmas::timeDifference, kInf},
        {"frequency sigma 0", &ErrorSigmas::frequencyDifference, 0},
        {"frequency sigma NaN", &ErrorSigmas::frequencyDifference, kNan},
        {"satellite position sigma negative", &ErrorSigmas::satPosition, -1},
        {"satellite position sigma NaN", &ErrorSigmas::satPosition, kNan},
        {"satellite velocity sigma negative", &ErrorSigmas::satVelocity, -1e-3},
        {"satellite velocity sigma infinite", &ErrorSigmas::satVelocity, kInf},
    };
    for (const auto &bad : badSigmas) {
        SCOPED_TRACE(bad.name);
        // Bad in the second of two measurements: one is enough.
        std::vector<Measurement> ms = {valid, valid};
        ms[1].sigmas.*bad.field = bad.value;
        std::vector<MeasurementFit> fits;
        expectNoPosition(multiFix(ms, &fits), TWOSTAR_MULTI_INVALID_INPUT);
        for (const MeasurementFit &fit : fits) {
            EXPECT_EQ(fit.tdoaNormalised, kInf);
            EXPECT_EQ(fit.outlier, 0);
        }
    }

    MultiFix f{};
    TwoStar_MULTI(nullptr, 1, nullptr, &f, nullptr);
    SCOPED_TRACE("null measurements");
    expectNoPosition(f, TWOSTAR_MULTI_INVALID_INPUT);
    for (int count : {0, -1}) {
        SCOPED_TRACE(count);
        TwoStar_MULTI(&valid, count, nullptr, &f, nullptr);
        expectNoPosition(f, TWOSTAR_MULTI_INVALID_INPUT);
    }
    for (double step : {0.0, -0.1, kNan}) {
        SCOPED_TRACE(step);
        FixGrid grid = kStandardGrid;
        grid.tdoaStep = step;
        TwoStar_MULTI(&valid, 1, &grid, &f, nullptr);
        expectNoPosition(f, TWOSTAR_MULTI_INVALID_INPUT);
    }
    TwoStar_MULTI(&valid, 1, nullptr, nullptr, nullptr);  // no fix to write: nothing happens

    // TwoStar_MULTIS: more measurements than it combines, or a mask beyond
    // the zenith, are refused on both records; null settings are the standard
    // ones; without a fix the alternative is left alone.
    const std::vector<Measurement> tooMany(TWOSTAR_MULTI_MAX_MEASUREMENTS + 1, valid);
    Fixes refused = multiFixes(tooMany);
    expectNoPosition(refused.fix, TWOSTAR_MULTI_INVALID_INPUT);
    expectNoPosition(refused.alternative, TWOSTAR_MULTI_INVALID_INPUT);
    FixSettings beyondZenith = kStandardSettings;
    beyondZenith.elevationMask = 90.5;
    refused = multiFixes({valid}, &beyondZenith);
    expectNoPosition(refused.fix, TWOSTAR_MULTI_INVALID_INPUT);
    expectNoPosition(refused.alternative, TWOSTAR_MULTI_INVALID_INPUT);
    const MultiFix standard = multiFix({valid});
    EXPECT_EQ(multiFixes({valid}).fix.position.lat, standard.position.lat);
    MultiFix alone{};
    TwoStar_MULTIS(&valid, 1, nullptr, &alone, nullptr, nullptr);
    EXPECT_EQ(alone.position.lat, standard.position.lat);
    MultiFix untouched{};
    untouched.status = -7;
    TwoStar_MULTIS(&valid, 1, nullptr, nullptr, &untouched, nullptr);
    EXPECT_EQ(untouched.status, -7);
}

TEST(MultiFix, NoSingleFixGivesNoCandidate) {
    const std::vector<Measurement> ms = {measurementOf(noCrossing(), kMeasurementErrors)};
    const MultiFix f = multiFix(ms);
    expectNoPosition(f, TWOSTAR_MULTI_NO_CANDIDATE);
    EXPECT_EQ(f.candidates, 0);
}

// Satellites at rest: the frequency residual is the same everywhere, so
// nothing places the emitter along its time-difference line.
TEST(MultiFix, FlatFrequencyResidualIsSingular) {
    const Scenario s = satellitesAtRest();
    const std::vector<Measurement> ms = {measurementOf(s, kMeasurementErrors),
                                         measurementOf(s, kMeasurementErrors)};
    const MultiSolve solve = solveFrom(weightedAll(ms), s.emitter);
    EXPECT_EQ(solve.status, TWOSTAR_MULTI_SINGULAR);
    // The single fixes break down on it too, so the export has no start.
    expectNoPosition(multiFix(ms), TWOSTAR_MULTI_NO_CANDIDATE);
}

// A satellite position that is not a number makes every cost NaN: the
// other measurement's fix gives starts, but no solve ends at a position.
TEST(MultiFix, MeasurementThatIsNotANumberGivesNoPosition) {
    std::vector<Measurement> ms = {measurementOf(wideCrossing(), kMeasurementErrors),
                                   measurementOf(wideCrossing(), kMeasurementErrors)};
    ms[1].sat1.x = kNan;
    std::vector<MeasurementFit> fits;
    const MultiFix f = multiFix(ms, &fits);
    expectNoPosition(f, TWOSTAR_MULTI_SINGULAR);
    EXPECT_GE(f.candidates, 1);
    for (const MeasurementFit &fit : fits) EXPECT_FALSE(std::isnan(fit.tdoaResidual));
}

// The satellite model: velocity is the time derivative of position.
TEST(DriftingSatellites, VelocityIsTheRateOfPosition) {
    const DriftingPass pass;
    for (double seconds : {0.0, 5000.0, 20000.0}) {
        for (const NearGeostationaryOrbit &orbit : {pass.orbit1, pass.orbit2}) {
            constexpr double h = 1;  // s
            const SatState before = stateAt(orbit, seconds - h), after = stateAt(orbit, seconds + h);
            const SatState now = stateAt(orbit, seconds);
            EXPECT_NEAR((after.x - before.x) / (2 * h), now.vx, 1e-5);
            EXPECT_NEAR((after.y - before.y) / (2 * h), now.vy, 1e-5);
            EXPECT_NEAR((after.z - before.z) / (2 * h), now.vz, 1e-5);
        }
    }
}

}  // namespace
}  // namespace twostar::testing
