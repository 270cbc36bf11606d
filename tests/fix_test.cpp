// TwoStar_DTFO_DW on scenarios whose measurements the models generated for
// a known emitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "fix/coarse.h"
#include "fix/refine.h"
#include "support/same_bits.h"
#include "lines/lines.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::equatorialSetup;
using testing::Line;
using testing::geostationary;
using testing::makeScenario;
using testing::residualsOf;
using testing::sameBits;
using testing::Scenario;
using testing::wideCrossing;
using testing::withFrequencyUnit;

constexpr SearchArea kFixArea = {-60, 60, 0, 150};
constexpr double kBoxHalfWidth = 1.5;  // degrees, around the coarse point
constexpr double kAcceptance = 1.2;    // degrees, nearest pair of a secondary

void expectNoSolution(const GeoPoint &p) {
    EXPECT_EQ(p.lon, 999);
    EXPECT_EQ(p.lat, 999);
    EXPECT_EQ(p.height, 999);
}

void expectAt(const GeoPoint &p, const GeoPoint &expected, double degrees) {
    EXPECT_NEAR(p.lon, expected.lon, degrees);
    EXPECT_NEAR(p.lat, expected.lat, degrees);
    EXPECT_NEAR(p.height, 0, 1e-6);
}

// The default scenario with other north-south speeds of the satellites (m/s),
// which turn the frequency-difference line about the emitter.
testing::Setup withNorthSouthSpeeds(double vz1, double vz2) {
    testing::Setup u;
    u.sat1.vz = vz1;
    u.sat2.vz = vz2;
    return u;
}

// Both lines as TwoStar_DTFO_DW traces and reads them.
struct Lines {
    std::vector<TracedRow> tdoa, fdoa;
    explicit Lines(const Scenario &s) : tdoa(traceLine(kFixArea, residualsOf(s).tdoa)),
                                        fdoa(traceLine(kFixArea, residualsOf(s).fdoa)) {
        readAsExported(tdoa);
        readAsExported(fdoa);
    }
    RowSpan tdoaRows() const { return {tdoa.data(), static_cast<int>(tdoa.size())}; }
    RowSpan fdoaRows() const { return {fdoa.data(), static_cast<int>(fdoa.size())}; }
};

TEST(Fix, WideCrossingGivesTheEmitterAndNoSecondary) {
    const Scenario s = wideCrossing();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SearchArea area = {nan, nan, nan, nan};  // never read, only overwritten
    const FixResult r = testing::fix(s, area);
    expectAt(r.primary, s.emitter, 1e-11);
    expectNoSolution(r.secondary);
    EXPECT_EQ(area.latMin, -60);
    EXPECT_EQ(area.latMax, 60);
    EXPECT_EQ(area.lonMin, 0);
    EXPECT_EQ(area.lonMax, 150);
}

TEST(Fix, EquatorialGeometryGivesTheMirrorPointAsTheOtherSolution) {
    // Satellites and velocities in the equatorial plane make both residuals
    // even in latitude: the lines cross at the emitter and at its mirror point.
    const Scenario s = makeScenario(equatorialSetup());
    const GeoPoint mirror = {s.emitter.lon, -s.emitter.lat, 0};
    const FixResult r = testing::fix(s);

    // The primary is the crossing whose nearest pair of line points is closer;
    // on equal distances the earlier rows, the southern ones, win.
    const Lines lines(s);
    const auto southernRows = [](const std::vector<TracedRow> &line) {
        int n = 0;
        while (n < static_cast<int>(line.size()) && line[n].lat < 0) ++n;
        return n;
    };
    const int tSouth = southernRows(lines.tdoa), fSouth = southernRows(lines.fdoa);
    const int tCount = static_cast<int>(lines.tdoa.size()), fCount = static_cast<int>(lines.fdoa.size());
    const Nearest south = coarseIntersect({lines.tdoa.data(), tSouth}, {lines.fdoa.data(), fSouth});
    const Nearest north = coarseIntersect({lines.tdoa.data() + tSouth, tCount - tSouth},
                                          {lines.fdoa.data() + fSouth, fCount - fSouth});
    const bool northFirst = north.distance < south.distance;
    expectAt(r.primary, northFirst ? s.emitter : mirror, 1e-11);
    expectAt(r.secondary, northFirst ? mirror : s.emitter, 1e-11);
}

TEST(Fix, ShallowCrossingRefinesTheSecondaryFromJustOutsideTheCoarseBox) {
    // Where the lines meet at about 3 degrees they stay within 1.2 degrees of
    // each other beyond the box; the secondary then lands on the primary.
    const Scenario s = makeScenario(withNorthSouthSpeeds(0.3, 0.5));
    const FixResult r = testing::fix(s);
    // The shallow angle magnifies the rounding of the residuals some twentyfold.
    expectAt(r.primary, s.emitter, 1e-10);
    expectAt(r.secondary, r.primary, 1e-10);

    const Lines lines(s);
    const Nearest coarse = coarseIntersect(lines.tdoaRows(), lines.fdoaRows());
    const Nearest outsideCoarseBox =
        secondaryIntersect(lines.tdoaRows(), lines.fdoaRows(), {coarse.lon, coarse.lat});
    ASSERT_LE(outsideCoarseBox.distance, kAcceptance);
    const double beyondEdge = std::max(std::fabs(outsideCoarseBox.lon - coarse.lon),
                                       std::fabs(outsideCoarseBox.lat - coarse.lat)) -
                              kBoxHalfWidth;
    EXPECT_GE(beyondEdge, 0);
    EXPECT_LT(beyondEdge, 0.2);

    // The box is centred on the coarse point, not on the refined primary: a box
    // around the primary gives another start and other bits.
    const Residuals residuals = residualsOf(s);
    const std::optional<GeoPoint> fromCoarseBox =
        refineFix(residuals.tdoa, residuals.fdoa, {outsideCoarseBox.lon, outsideCoarseBox.lat, 0});
    const Nearest outsidePrimaryBox =
        secondaryIntersect(lines.tdoaRows(), lines.fdoaRows(), {r.primary.lon, r.primary.lat});
    const std::optional<GeoPoint> fromPrimaryBox =
        refineFix(residuals.tdoa, residuals.fdoa, {outsidePrimaryBox.lon, outsidePrimaryBox.lat, 0});
    ASSERT_TRUE(fromCoarseBox && fromPrimaryBox);
    ASSERT_FALSE(sameBits(*fromCoarseBox, *fromPrimaryBox));
    EXPECT_TRUE(sameBits(r.secondary, *fromCoarseBox));
}

TEST(Fix, SecondaryIsRefinedOnlyFromAPairWithin1Point2Degrees) {
    struct Case {
        const char *name;
        double vz1, vz2;  // m/s
        double pairMin, pairMax;  // degrees, the nearest pair outside the box
        bool refined;
    };
    const Case cases[] = {
        {"crossing at 35 degrees", 1.0, -0.5, 1.1, kAcceptance, true},
        {"crossing at 42 degrees", 2.6, 0.5, kAcceptance, 1.4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Scenario s = makeScenario(withNorthSouthSpeeds(c.vz1, c.vz2));
        const Lines lines(s);
        const Nearest coarse = coarseIntersect(lines.tdoaRows(), lines.fdoaRows());
        const double pair =
            secondaryIntersect(lines.tdoaRows(), lines.fdoaRows(), {coarse.lon, coarse.lat}).distance;
        ASSERT_GT(pair, c.pairMin);
        ASSERT_LE(pair, c.pairMax);

        const FixResult r = testing::fix(s);
        expectAt(r.primary, s.emitter, 1e-10);
        if (c.refined) {
            expectAt(r.secondary, r.primary, 1e-10);
        } else {
            expectNoSolution(r.secondary);
        }
    }
}

TEST(Fix, BrokenDownRefinementGivesNoSolution) {
    // Frequencies in kilohertz, or satellites at rest, leave the normal matrix
    // singular: a failure, not a point that is not a number or far away.
    const Scenario cases[] = {withFrequencyUnit(wideCrossing(), 1e3), testing::satellitesAtRest()};
    for (const Scenario &s : cases) {
        SCOPED_TRACE(::testing::Message() << "uplink " << s.fUpTarget << ", speed " << s.sat1.vx);
        const FixResult r = testing::fix(s);
        expectNoSolution(r.primary);
        expectNoSolution(r.secondary);
    }
}

}  // namespace
}  // namespace twostar
