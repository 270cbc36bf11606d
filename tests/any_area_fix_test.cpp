// TwoStar_FIX: the fix over a grid the caller chooses, with a status, final
// residuals and a pass count for each solution.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "fix/locate.h"
#include "support/same_bits.h"
#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "support/contract.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::geostationary;
using testing::makeScenario;
using testing::measurementOf;
using testing::sameBits;
using testing::Scenario;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

FixReport fixOver(const Measurement &m, const FixGrid *grid) {
    FixReport report{};
    TwoStar_FIX(&m, grid, &report);
    return report;
}

// The fields of a solution agree with its status.
void expectConsistent(const FixSolution &s) {
    const bool hasPoint = s.status == TWOSTAR_FIX_FOUND || s.status == TWOSTAR_FIX_NOT_CONVERGED ||
                          s.status == TWOSTAR_FIX_NOT_VISIBLE;
    if (hasPoint) {
        EXPECT_TRUE(std::isfinite(s.tdoaResidual) && std::isfinite(s.fdoaResidual));
        EXPECT_GT(s.point.lon, -180);
        EXPECT_LE(s.point.lon, 180);
        EXPECT_LE(s.passes, 20);
    } else {
        EXPECT_EQ(s.point.lon, 999);
        EXPECT_EQ(s.point.lat, 999);
        EXPECT_EQ(s.point.height, 999);
        EXPECT_EQ(s.tdoaResidual, kInfinity);
        EXPECT_EQ(s.fdoaResidual, kInfinity);
    }
}

double distanceMeters(const GeoPoint &a, const GeoPoint &b) {
    const EcefVector p = geoToEcef(a), q = geoToEcef(b);
    return std::hypot(p.x - q.x, std::hypot(p.y - q.y, p.z - q.z));
}

void expectAt(const FixSolution &s, const GeoPoint &expected, double degrees) {
    EXPECT_EQ(s.status, TWOSTAR_FIX_FOUND);
    EXPECT_NEAR(s.point.lon, expected.lon, degrees);
    EXPECT_NEAR(s.point.lat, expected.lat, degrees);
    EXPECT_NEAR(s.point.height, 0, 1e-6);
}

TEST(AnyAreaFix, StandardGridGivesTheBitsOfTheFixedAreaFix) {
    struct Case {
        const char *name;
        Scenario scenario;
        int primary, secondary;  // statuses
    };
    const Case cases[] = {
        {"wide crossing", testing::wideCrossing(), TWOSTAR_FIX_FOUND, TWOSTAR_FIX_NO_SECOND_CROSSING},
        {"shallow crossing", testing::shallowCrossing(), TWOSTAR_FIX_FOUND, TWOSTAR_FIX_SAME_AS_PRIMARY},
        {"mirror solution", testing::mirrorSolution(), TWOSTAR_FIX_FOUND, TWOSTAR_FIX_FOUND},
        {"no crossing", testing::noCrossing(), TWOSTAR_FIX_NO_LINE, TWOSTAR_FIX_NO_LINE},
    };
    const FixGrid standard = TWOSTAR_STANDARD_GRID;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixResult fixed = testing::fix(c.scenario);
        for (const FixGrid *grid : {&standard, static_cast<const FixGrid *>(nullptr)}) {
            const FixReport r = fixOver(measurementOf(c.scenario), grid);
            EXPECT_TRUE(sameBits(r.primary.point, fixed.primary));
            if (c.secondary == TWOSTAR_FIX_SAME_AS_PRIMARY) {
                // TwoStar_DTFO_DW gives the second refinement's point: the primary again.
                EXPECT_LE(distanceMeters(fixed.secondary, fixed.primary), kSamePoint);
                EXPECT_GT(r.secondary.passes, 0);
            } else {
                EXPECT_TRUE(sameBits(r.secondary.point, fixed.secondary));
            }
            EXPECT_EQ(r.primary.status, c.primary);
            EXPECT_EQ(r.secondary.status, c.secondary);
            expectConsistent(r.primary);
            expectConsistent(r.secondary);
        }
    }
}

TEST(AnyAreaFix, SecondaryWithinAMillimetreOfThePrimaryIsTheSameCrossing) {
    const GeoPoint primary = {12.08, 16.66, 0};
    const auto east = [&](double metres) {
        const EcefVector p = geoToEcef(primary);
        const double lambda = primary.lon * kDegToRad;
        return ecefToGeo({p.x - std::sin(lambda) * metres, p.y + std::cos(lambda) * metres, p.z});
    };
    const auto solution = [](const GeoPoint &point, int status) { return FixSolution{point, 1e-9, 1e-12, 7, status}; };
    const FixSolution none = {{999, 999, 999}, kInfinity, kInfinity, 3, TWOSTAR_FIX_SINGULAR};
    struct Case {
        const char *name;
        FixReport report;
        bool same;
    };
    const Case cases[] = {
        {"the same point", {solution(primary, TWOSTAR_FIX_FOUND), solution(primary, TWOSTAR_FIX_FOUND)}, true},
        {"0.9 mm away", {solution(primary, TWOSTAR_FIX_FOUND), solution(east(0.9e-3), TWOSTAR_FIX_NOT_CONVERGED)}, true},
        {"a point that cannot be seen", {solution(primary, TWOSTAR_FIX_NOT_VISIBLE), solution(primary, TWOSTAR_FIX_NOT_VISIBLE)}, true},
        {"1.1 mm away", {solution(primary, TWOSTAR_FIX_FOUND), solution(east(1.1e-3), TWOSTAR_FIX_FOUND)}, false},
        {"no primary point", {none, solution(primary, TWOSTAR_FIX_FOUND)}, false},
        {"no secondary point", {solution(primary, TWOSTAR_FIX_FOUND), none}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixReport r = distinctSecondary(c.report);
        EXPECT_TRUE(sameBits(r.primary.point, c.report.primary.point));
        EXPECT_EQ(r.primary.status, c.report.primary.status);
        if (c.same) {
            EXPECT_EQ(r.secondary.status, TWOSTAR_FIX_SAME_AS_PRIMARY);
            EXPECT_EQ(r.secondary.passes, c.report.secondary.passes);
            expectConsistent(r.secondary);
        } else {
            EXPECT_TRUE(sameBits(r.secondary.point, c.report.secondary.point));
            EXPECT_EQ(r.secondary.status, c.report.secondary.status);
        }
    }
}

TEST(AnyAreaFix, CountsACrossingAtMinusOneThatTheFixedAreaFixWouldLose) {
    // The grid's one row holds both lines' only crossings, at exactly -1.
    const Measurement m = measurementOf(testing::onTheReferenceSite({-1, 45, 0}));
    const FixSettings oneRow = {{{45, 45, -1, 1}, 0.1, 0.3}, 0};
    const FixReport counted = locate(m, oneRow);
    expectAt(counted.primary, m.refSite, 1e-9);
    // Read through the line exports' -1, as TwoStar_DTFO_DW reads its lines, both are empty.
    EXPECT_EQ(locate(m, oneRow, FixSearch::fixedAreaFix).primary.status, TWOSTAR_FIX_NO_LINE);
}

TEST(AnyAreaFix, LocatesAnEmitterInTheAmericas) {
    // Out of reach of the fixed area (longitudes 0 to 150 east).
    const Scenario s = testing::americas();
    const FixGrid americas = {{0, 70, -130, -20}, 0.1, 0.3};
    const FixReport r = fixOver(measurementOf(s), &americas);
    expectAt(r.primary, s.emitter, 1e-10);
    // From a coarse point a few hundredths of a degree off, Gauss-Newton
    // settles to a micrometre well within the twenty passes.
    EXPECT_GT(r.primary.passes, 1);
    EXPECT_LT(r.primary.passes, 10);
    expectConsistent(r.primary);
    expectConsistent(r.secondary);
}

// Satellites 3.7 degrees apart north-south: both lines run east-west and
// cross twice at a shallow angle, 3.5 degrees of longitude apart.
Scenario eastWestLens() {
    testing::Setup u;
    u.sat1 = geostationary(-176.957, {1.225, -0.282, 2.548}, 1.865);
    u.sat2 = geostationary(-177.366, {-1.368, 0.061, -2.015}, -1.865);
    u.station1 = {-174.927, 6.925, 0};
    u.station2 = {-175.338, 7.542, 0};
    u.refSite = {-179.381, -29.707, 0};
    u.emitter = {-177.179, 21.547, 0};
    return makeScenario(u);
}

TEST(AnyAreaFix, CrossingsWhereTheLinesRunAlongTheRowsAreFound) {
    struct Case {
        const char *name;
        Scenario scenario;
        FixGrid grid;
        int rowsSecondary;  // the status the rows alone give the secondary
    };
    const Case cases[] = {
        // The frequency-difference line turns between the rows at 39.9 and
        // 40.2 N, right at the emitter: no row comes near it. The rows take
        // the crossing on the far side of the Earth for the primary and see
        // no other; with rows at 40.0 they find both.
        {"turn between the rows", testing::americas(), {{-90, 90, -180, 180}, 0.1, 0.3},
         TWOSTAR_FIX_NO_SECOND_CROSSING},
        {"turn on a row", testing::americas(), {{-80, 80, -180, 180}, 0.1, 0.3}, TWOSTAR_FIX_NOT_VISIBLE},
        // Both lines run along the rows: only their columns show the second crossing.
        {"both along the rows", eastWestLens(), {{10, 30, 170, 200}, 0.1, 0.3}, TWOSTAR_FIX_SINGULAR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Measurement m = measurementOf(c.scenario);
        const FixReport rows = locate(m, {c.grid, 0}, FixSearch::fixedAreaFix);
        ASSERT_EQ(rows.secondary.status, c.rowsSecondary) << "the geometry no longer shows the case";
        const FixReport r = fixOver(m, &c.grid);
        // One solution is the emitter; the crossing the rows found keeps its bits.
        const bool emitterFirst = testing::planeDistance(r.primary.point, c.scenario.emitter) < 1e-6;
        expectAt(emitterFirst ? r.primary : r.secondary, c.scenario.emitter, 1e-9);
        const FixSolution &other = emitterFirst ? r.secondary : r.primary;
        EXPECT_TRUE(other.status == TWOSTAR_FIX_FOUND || other.status == TWOSTAR_FIX_NOT_VISIBLE);
        EXPECT_GT(testing::planeDistance(other.point, c.scenario.emitter), 1.0);
        EXPECT_TRUE(sameBits(rows.primary.point, r.primary.point) || sameBits(rows.primary.point, r.secondary.point));
        EXPECT_EQ(testing::fixReportViolation(r), nullptr);
    }
}

TEST(AnyAreaFix, AreaAcrossTheAntimeridianGivesANormalisedLongitude) {
    // Satellites either side of 180; the emitter given at 185 east is at 175 west.
    testing::Setup u;
    u.sat1 = geostationary(178.5, {0.4, -0.9, 2.6});
    u.sat2 = geostationary(181.5, {-0.7, 0.6, -1.8});
    u.station1 = {178.4, -18.1, 50};
    u.station2 = {177.4, -17.8, 30};
    u.refSite = {-171.8, -13.8, 5};
    u.emitter = {185.0, -21.0, 0};
    const Scenario s = makeScenario(u);
    const GeoPoint expected = {-175.0, -21.0, 0};
    // The same stretch of the globe in two spellings of its longitudes.
    const FixGrid grids[] = {{{-50, 10, 170, 200}, 0.1, 0.3}, {{-50, 10, -190, -160}, 0.1, 0.3}};
    for (const FixGrid &grid : grids) {
        SCOPED_TRACE(grid.area.lonMin);
        const FixReport r = fixOver(measurementOf(s), &grid);
        expectAt(r.primary, expected, 1e-10);
        expectConsistent(r.primary);
        expectConsistent(r.secondary);
    }
}

TEST(AnyAreaFix, InvalidGridsAndSigmasGiveInvalidInput) {
    const FixGrid standard = TWOSTAR_STANDARD_GRID;
    struct Case {
        const char *name;
        FixGrid grid;
        ErrorSigmas sigmas;
    };
    const auto withArea = [&](SearchArea area) { return FixGrid{area, standard.tdoaStep, standard.fdoaStep}; };
    const auto withSteps = [&](double tdoa, double fdoa) { return FixGrid{standard.area, tdoa, fdoa}; };
    const Case cases[] = {
        {"zero step", withSteps(0, 0.3), {}},
        {"negative step", withSteps(0.1, -0.3), {}},
        {"step not a number", withSteps(kNan, 0.3), {}},
        {"infinite step", withSteps(0.1, kInfinity), {}},
        {"latitude below -90", withArea({-90.5, 0, 0, 10}), {}},
        {"latitude beyond 90", withArea({0, 90.5, 0, 10}), {}},
        {"latitudes inverted", withArea({10, 0, 0, 10}), {}},
        {"no longitude span", withArea({0, 10, 20, 20}), {}},
        {"longitudes inverted", withArea({0, 10, 20, 10}), {}},
        {"more than a full turn", withArea({0, 10, -180, 180.5}), {}},
        {"bound not a number", withArea({0, 10, kNan, 10}), {}},
        {"infinite bound", withArea({0, 10, -kInfinity, 10}), {}},
        // 120001 rows of 150001 cells: far beyond 1e8 cells.
        {"too many cells", withSteps(0.001, 0.3), {}},
        // Steps of 0.01 degree no longer move a longitude of 1e15.
        {"step that stalls", FixGrid{{0, 0, 1e15, 1e15 + 100}, 0.01, 0.3}, {}},
        {"negative time sigma", standard, {-1e-9, 0, 0, 0}},
        {"frequency sigma not a number", standard, {0, kNan, 0, 0}},
    };
    const Scenario s = testing::wideCrossing();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixReport r = fixOver(measurementOf(s, c.sigmas), &c.grid);
        for (const FixSolution *solution : {&r.primary, &r.secondary}) {
            EXPECT_EQ(solution->status, TWOSTAR_FIX_INVALID_INPUT);
            EXPECT_EQ(solution->passes, 0);
            expectConsistent(*solution);
        }
    }
    FixReport r{};
    TwoStar_FIX(nullptr, &standard, &r);
    EXPECT_EQ(r.primary.status, TWOSTAR_FIX_INVALID_INPUT);
    EXPECT_EQ(r.secondary.status, TWOSTAR_FIX_INVALID_INPUT);
    expectConsistent(r.primary);
    const Measurement m = measurementOf(s);
    TwoStar_FIX(&m, &standard, nullptr);  // nowhere to write: skipped
}

TEST(AnyAreaFix, GridsAtTheLimitsAreTracable) {
    const FixGrid limits[] = {
        {{-90, 90, -180, 180}, 0.1, 0.3},  // the whole globe, a full turn of longitude
        {{45, 45, 10, 10.5}, 0.1, 0.3},    // a single row
        {{-60, 60, 170, 200}, 1e-2, 0.3},  // 12001 rows of 3001 cells, below 1e8
    };
    for (const FixGrid &grid : limits) EXPECT_TRUE(tracableGrid(grid)) << grid.area.latMin << " " << grid.tdoaStep;
}

TEST(AnyAreaFix, ResidualsAboveAHundredthOfTheirDeviationAreNotConverged) {
    // The tolerance is 1/100 of c sigma_t sqrt(2) for the time line and of
    // sigma_f sqrt(2) for the frequency line; sigmas just either side of the
    // final residuals change the status and nothing else.
    const Scenario s = testing::wideCrossing();
    const FixSolution exact = fixOver(measurementOf(s), nullptr).primary;
    ASSERT_EQ(exact.status, TWOSTAR_FIX_FOUND);
    ASSERT_NE(exact.tdoaResidual, 0);
    ASSERT_NE(exact.fdoaResidual, 0);
    const double timeSigma = std::fabs(exact.tdoaResidual) / (0.01 * 299792458.0 * std::sqrt(2.0));
    const double frequencySigma = std::fabs(exact.fdoaResidual) / (0.01 * std::sqrt(2.0));
    struct Case {
        const char *name;
        ErrorSigmas sigmas;
        int status;
    };
    const Case cases[] = {
        {"both tolerances above", {1.01 * timeSigma, 1.01 * frequencySigma, 0, 0}, TWOSTAR_FIX_FOUND},
        {"time tolerance below", {0.99 * timeSigma, 1.01 * frequencySigma, 0, 0}, TWOSTAR_FIX_NOT_CONVERGED},
        {"frequency tolerance below", {1.01 * timeSigma, 0.99 * frequencySigma, 0, 0},
         TWOSTAR_FIX_NOT_CONVERGED},
        {"typical errors", {100e-9, 10e-3, 0, 0}, TWOSTAR_FIX_FOUND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixSolution r = fixOver(measurementOf(s, c.sigmas), nullptr).primary;
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(sameBits(r.point, exact.point));
        EXPECT_EQ(r.tdoaResidual, exact.tdoaResidual);
        EXPECT_EQ(r.fdoaResidual, exact.fdoaResidual);
        EXPECT_EQ(r.passes, exact.passes);
    }
}

TEST(AnyAreaFix, BrokenDownRefinementIsSingular) {
    // Satellites at rest leave the Doppler row of the Jacobian zero.
    const FixReport r = fixOver(measurementOf(testing::satellitesAtRest()), nullptr);
    EXPECT_EQ(r.primary.status, TWOSTAR_FIX_SINGULAR);
    expectConsistent(r.primary);
    expectConsistent(r.secondary);
}

TEST(AnyAreaFix, AnEmptyLineGivesNoLineForBoth) {
    const Scenario wide = testing::wideCrossing();
    const FixGrid standard = TWOSTAR_STANDARD_GRID;
    // The time line lies far to the east of an area over the Pacific.
    const FixGrid elsewhere = {{-60, 60, -150, -120}, 0.1, 0.3};
    Measurement unknownTime = measurementOf(wide);
    unknownTime.dtoTarget = kNan;
    struct Case {
        const char *name;
        Measurement measurement;
        const FixGrid *grid;
    };
    const Case cases[] = {
        {"frequency difference out of reach", measurementOf(testing::noCrossing()), &standard},
        {"time difference not a number", unknownTime, &standard},
        {"area away from the lines", measurementOf(wide), &elsewhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixReport r = fixOver(c.measurement, c.grid);
        for (const FixSolution *solution : {&r.primary, &r.secondary}) {
            EXPECT_EQ(solution->status, TWOSTAR_FIX_NO_LINE);
            EXPECT_EQ(solution->passes, 0);
            expectConsistent(*solution);
        }
    }
}

}  // namespace
}  // namespace twostar
