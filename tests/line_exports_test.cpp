// TwoStar_SCX, TwoStar_PCX and freeBuff on scenarios whose measurements the
// models generated, and at the C boundary's edges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "support/scenario.h"
#include "support/standard_scenarios.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::geostationary;
using testing::CountedLine;
using testing::Line;
using testing::makeScenario;
using testing::residualsOf;
using testing::Scenario;
using testing::traceFdoa;
using testing::traceTdoa;
using testing::wideCrossing;

constexpr double kTdoaStep = 0.1, kFdoaStep = 0.3;  // degrees
constexpr SearchArea kFixArea = {-60, 60, 0, 150};

// The reported longitude is a bisection midpoint: the residual changes sign
// within a 64th of a cell (a little more, for the rounding of the nodes) of it.
template <class Residual>
void expectSignChangeNear(const Residual &residual, double lon, double lat, double step) {
    const double reach = step / 64 * 1.01;
    const double below = residual(geoToEcef({lon - reach, lat, 0}));
    const double above = residual(geoToEcef({lon + reach, lat, 0}));
    EXPECT_LE(below * above, 0) << "lon " << lon << " lat " << lat;
}

template <class Residual>
void expectRealCrossingsInRisingRows(const Line &line, const Residual &residual, double step) {
    for (int i = 0; i < line.count; ++i) {
        if (i > 0) {
            EXPECT_GT(line[i].lat, line[i - 1].lat);
        }
        expectSignChangeNear(residual, line[i].lonA, line[i].lat, step);
        if (line[i].lonB != -1) expectSignChangeNear(residual, line[i].lonB, line[i].lat, step);
    }
}

// The residual has opposite signs at the two ends of every row: the line
// enters each latitude of the area.
template <class Residual>
void expectLineAcrossTheArea(const Residual &residual, const SearchArea &area) {
    for (double lat = area.latMin; lat <= area.latMax; lat += 1) {
        EXPECT_LT(residual(geoToEcef({area.lonMin, lat, 0})) * residual(geoToEcef({area.lonMax, lat, 0})), 0)
            << lat;
    }
}

TEST(LineExports, LinesAcrossTheAreaHaveARowAtEveryLatitudeOfTheSweep) {
    // Satellites drifting east and west: the frequency-difference line, like
    // the time-difference line, runs from the south of the area to its north.
    testing::Setup u;
    u.sat1 = geostationary(10.0, {0, 1, 0});
    u.sat2 = geostationary(12.5, {0, -1, 0});
    const Scenario s = makeScenario(u);
    const Residuals residuals = residualsOf(s);
    expectLineAcrossTheArea(residuals.tdoa, kFixArea);
    expectLineAcrossTheArea(residuals.fdoa, kFixArea);

    Line tdoa, fdoa;
    traceTdoa(s, kFixArea, tdoa);
    traceFdoa(s, kFixArea, fdoa);
    // The last latitudes are the rounded sums of the steps.
    ASSERT_EQ(tdoa.count, 1200);
    EXPECT_EQ(tdoa[0].lat, -60);
    EXPECT_EQ(tdoa[tdoa.count - 1].lat, 59.900000000001164);
    expectRealCrossingsInRisingRows(tdoa, residuals.tdoa, kTdoaStep);
    ASSERT_EQ(fdoa.count, 401);
    EXPECT_EQ(fdoa[0].lat, -60);
    EXPECT_EQ(fdoa[fdoa.count - 1].lat, 59.999999999999574);
    expectRealCrossingsInRisingRows(fdoa, residuals.fdoa, kFdoaStep);
}

TEST(LineExports, BothLinesPassThroughTheEmitter) {
    const Scenario s = wideCrossing();
    // The one row at the emitter's latitude.
    const SearchArea row = {s.emitter.lat, s.emitter.lat, 0, 150};
    Line tdoa, fdoa;
    traceTdoa(s, row, tdoa);
    traceFdoa(s, row, fdoa);
    ASSERT_EQ(tdoa.count, 1);
    ASSERT_EQ(fdoa.count, 1);
    EXPECT_NEAR(tdoa[0].lonA, s.emitter.lon, kTdoaStep / 64);
    EXPECT_NEAR(fdoa[0].lonA, s.emitter.lon, kFdoaStep / 64);
}

TEST(LineExports, BothLinesPassThroughTheReferenceSiteForEqualMeasurements) {
    testing::Setup u;
    u.refSite.height = 0;  // on the surface the lines are traced on
    u.fUpTarget = u.fUpRef;
    u.fDownTarget = u.fDownRef;
    Scenario s = makeScenario(u);
    s.dtoTarget = s.dtoRef;
    s.dfoTarget = s.dfoRef;
    // The site is the first node of the area, where the residuals are exactly 0.
    const SearchArea area = {u.refSite.lat, u.refSite.lat + 1, u.refSite.lon, u.refSite.lon + 5};
    Line tdoa, fdoa;
    traceTdoa(s, area, tdoa);
    traceFdoa(s, area, fdoa);
    for (const Line *line : {&tdoa, &fdoa}) {
        ASSERT_GT(line->count, 0);
        EXPECT_EQ((*line)[0].lat, u.refSite.lat);
        EXPECT_EQ((*line)[0].lonA, u.refSite.lon);
    }
}

TEST(LineExports, CrossingBeyondLonMaxInTheLastCellIsReported) {
    testing::Setup u;
    u.sat1 = geostationary(140.0, {0.4, -0.9, 2.6});
    u.sat2 = geostationary(142.5, {-0.7, 0.6, -1.8});
    u.station1 = {139.0, 35.7, 40};
    u.station2 = {139.5, 35.2, 60};
    u.refSite = {135.5, 34.7, 20};
    u.emitter = {150.07, 10.0, 0};
    const Scenario s = makeScenario(u);
    // One row at the emitter's latitude; the last cell starts near 150 and
    // spans the emitter, beyond lonMax.
    Line tdoa, fdoa;
    traceTdoa(s, {10, 10, 149.0, 150.01}, tdoa);
    traceFdoa(s, {10, 10, 149.4, 150.01}, fdoa);
    ASSERT_EQ(tdoa.count, 1);
    ASSERT_EQ(fdoa.count, 1);
    EXPECT_NEAR(tdoa[0].lonA, u.emitter.lon, kTdoaStep / 64);
    EXPECT_NEAR(fdoa[0].lonA, u.emitter.lon, kFdoaStep / 64);
}

TEST(LineExports, TheWholeEarthIsTracedFromPoleToPole) {
    // Satellites drifting east and west: both lines run from pole to pole.
    testing::Setup u;
    u.sat1 = geostationary(10.0, {0, 1, 0});
    u.sat2 = geostationary(12.5, {0, -1, 0});
    const Scenario s = makeScenario(u);
    for (const SearchArea &area : {SearchArea{-90, 90, -180, 180}, SearchArea{-90, 90, 200, 560}}) {
        const testing::Lines lines(s, area);
        ASSERT_GT(lines.tdoa.count, 1500) << area.lonMin;
        ASSERT_GT(lines.fdoa.count, 500) << area.lonMin;
        EXPECT_EQ(lines.countedTdoa.count, lines.tdoa.count);
        EXPECT_EQ(lines.countedFdoa.count, lines.fdoa.count);
        EXPECT_LE(lines.tdoa[lines.tdoa.count - 1].lat, 90);
        EXPECT_LE(lines.fdoa[lines.fdoa.count - 1].lat, 90);
    }
}

TEST(LineExports, CountedLinesKeepACrossingAtMinusOne) {
    // Both residuals are exactly 0 at the node (-1, 45), the first of the area.
    const Scenario s = testing::onTheReferenceSite({-1, 45, 0});
    const testing::Lines lines(s, {45, 45.5, -1, 1});
    for (const CountedLine *line : {&lines.countedTdoa, &lines.countedFdoa}) {
        ASSERT_GT(line->count, 0);
        const CountedRow &first = (*line)[0];
        EXPECT_EQ(first.lat, 45);
        EXPECT_EQ(first.lonA, -1);
        EXPECT_EQ(first.crossings, 1);
        EXPECT_TRUE(std::isnan(first.lonB));
    }
    // The plain lines, where -1 marks an empty slot, have no row there.
    for (const Line *line : {&lines.tdoa, &lines.fdoa}) {
        EXPECT_TRUE(line->count == 0 || (*line)[0].lat > 45);
    }
    EXPECT_EQ(lines.fdoa.count, lines.countedFdoa.count - 1);
}

}  // namespace
}  // namespace twostar
