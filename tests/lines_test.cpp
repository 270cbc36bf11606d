// The rules of the row scan and the latitude sweep, on synthetic residuals
// where every crossing is known by construction. They run on the reference
// scan, which evaluates any residual of (lon, lat); the exactness tests hold
// the library's scan to the same bits on the real residuals.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <set>

#include "reference/literal_scan.h"

namespace twostar::literal {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr SearchArea kFixArea = {-60, 60, 0, 150};
// Six halvings leave a bracket of a 64th of the cell around the crossing.
constexpr double kBisectionWidth = 1.0 / 64;

// A line at constant longitude: one crossing on every row.
auto meridianAt(double lon0) {
    return [lon0](double lon, double) { return lon - lon0; };
}

// The residual shape, recording every longitude the scan evaluates.
template <class Shape>
auto recording(std::set<double> &evaluated, Shape shape) {
    return [&evaluated, shape](double lon) {
        evaluated.insert(lon);
        return shape(lon);
    };
}

TEST(TraceLine, SweepAdvancesByRepeatedAddition) {
    struct Case {
        double step;
        std::size_t rows;
        double lastLat;  // the rounded sum of the steps
    };
    const Case cases[] = {{kTdoaStep, 1200, 59.900000000001164}, {kFdoaStep, 401, 59.999999999999574}};
    for (const Case &c : cases) {
        const std::vector<CountedRow> rows = traceLine(kFixArea, c.step, meridianAt(75.033));
        ASSERT_EQ(rows.size(), c.rows) << c.step;
        EXPECT_EQ(rows.front().lat, -60);
        EXPECT_EQ(rows.back().lat, c.lastLat) << c.step;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(rows[i].lat, rows[i - 1].lat);
            }
            EXPECT_NEAR(rows[i].lonA, 75.033, c.step * kBisectionWidth);
            EXPECT_EQ(rows[i].crossings, 1);
        }
    }
}

TEST(ScanRow, LastCellEndsPastLonMax) {
    struct Case {
        double step;
        std::size_t cells;
        double lastEnd;
    };
    const Case cases[] = {{kTdoaStep, 1501, 150.09999999999576}, {kFdoaStep, 501, 150.29999999999998}};
    for (const Case &c : cases) {
        std::set<double> nodes;
        const RowCrossings found = scanRow(0, 150, c.step, recording(nodes, [](double) { return 1.0; }));
        EXPECT_EQ(found.count, 0);
        ASSERT_EQ(nodes.size(), c.cells + 1) << c.step;
        EXPECT_EQ(*nodes.begin(), 0);
        EXPECT_EQ(*nodes.rbegin(), c.lastEnd) << c.step;
        // The last cell is the one starting below lonMax.
        EXPECT_LT(*std::next(nodes.rbegin()), 150) << c.step;
        if (c.step == kTdoaStep) {
            EXPECT_EQ(*std::next(nodes.rbegin()), 149.99999999999577);
        }
    }
}

TEST(ScanRow, CrossingInsideTheLastCellIsReported) {
    for (const double step : {kTdoaStep, kFdoaStep}) {
        const double beyond = 150 + 0.3 * step;
        const RowCrossings found = scanRow(0, 150, step, [&](double lon) { return lon - beyond; });
        EXPECT_GT(found.lonA, 150);
        EXPECT_NEAR(found.lonA, beyond, step * kBisectionWidth);
        EXPECT_EQ(found.count, 1);
    }
}

TEST(ScanRow, ReportsTheTwoLowestOfThreeCrossingsAndStops) {
    std::set<double> evaluated;
    const auto cubic = [](double lon) { return (lon - 10.033) * (lon - 20.033) * (lon - 30.033); };
    const RowCrossings found = scanRow(0, 150, kTdoaStep, recording(evaluated, cubic));
    EXPECT_EQ(found.count, 2);
    EXPECT_NEAR(found.lonA, 10.033, kTdoaStep * kBisectionWidth);
    EXPECT_NEAR(found.lonB, 20.033, kTdoaStep * kBisectionWidth);
    // Nothing beyond the cell of the second crossing is evaluated.
    EXPECT_LT(*evaluated.rbegin(), 20.033 + kTdoaStep);
}

TEST(ScanRow, ZeroAtANode) {
    // A step of 0.25 makes every node exact, so the residual is exactly 0 there.
    struct Case {
        double zeroAt;
        RowCrossings expected;
    };
    const Case cases[] = {
        {0.5, {0.5, 0.5, 2}},          // ends one cell and starts the next: stored twice
        {0.0, {0.0, kNoCrossing, 1}},  // the first node starts a cell only
        {2.0, {2.0, kNoCrossing, 1}},  // the last node ends a cell only
        {-1.0, {-1.0, -1.0, 2}},       // -1, the exports' mark of an empty slot, is a crossing like any
    };
    for (const Case &c : cases) {
        const RowCrossings found = scanRow(c.zeroAt < 0 ? -2 : 0, 2, 0.25, [&](double lon) { return lon - c.zeroAt; });
        EXPECT_EQ(found.count, c.expected.count) << c.zeroAt;
        EXPECT_EQ(found.lonA, c.expected.lonA) << c.zeroAt;
        if (c.expected.count == 2) {
            EXPECT_EQ(found.lonB, c.expected.lonB) << c.zeroAt;
        }
    }
}

TEST(ScanRow, StoresTheLastMidpointNotTheBracketCentre) {
    // Midpoints for a crossing at 0.3 in [0, 1]: 0.5, 0.25, 0.375, 0.3125,
    // 0.28125, 0.296875; the final bracket [0.296875, 0.3125] has centre 0.3046875.
    EXPECT_EQ(scanRow(0, 1, 1, [](double lon) { return lon - 0.3; }).lonA, 0.296875);
    // The same pattern scaled into the cell [0, 0.1].
    EXPECT_DOUBLE_EQ(scanRow(0, 0.1, 0.1, [](double lon) { return lon - 0.03; }).lonA, 0.0296875);
}

TEST(ScanRow, ExactZeroAtAMidpointEndsTheBisection) {
    // The second midpoint hits the root; bisecting on would end at 0.984375.
    EXPECT_EQ(scanRow(0, 1, 1, [](double lon) { return lon - 0.25; }).lonA, 0.25);
}

TEST(TraceLine, CrossingAtMinusOneIsCountedButMarkedAsNone) {
    // The midpoint of the cell [-1.5, -0.5] is exactly -1.
    const SearchArea area = {0, 1, -1.5, 1};
    const std::vector<CountedRow> rows = traceLine(area, 1, meridianAt(-1));
    ASSERT_EQ(rows.size(), 2u);
    for (const CountedRow &row : rows) {
        EXPECT_EQ(row.lonA, -1);
        EXPECT_EQ(row.crossings, 1);
    }
    // The line exports' -1 cannot tell it from no crossing.
    EXPECT_TRUE(marked(rows).empty());
    EXPECT_EQ(marked(traceLine(area, 1, meridianAt(0.25))).size(), 2u);
}

TEST(TraceLine, AreasWithoutRowsGiveNone) {
    const SearchArea areas[] = {
        {10, 0, 0, 150},          // latMin > latMax
        {0, 10, 150, 0},          // lonMin > lonMax
        {0, 10, 75, 75},          // lonMin == lonMax
        {kNaN, 10, 0, 150},       {0, kNaN, 0, 150},   {0, 10, kNaN, 150}, {0, 10, 0, kNaN},
        {-kInf, 10, 0, 150},      {0, kInf, 0, 150},   {0, 10, -kInf, 150}, {0, 10, 0, kInf},
        {-kInf, kInf, -kInf, kInf},
    };
    for (const SearchArea &area : areas) {
        EXPECT_TRUE(traceLine(area, kTdoaStep, meridianAt(75.033)).empty())
            << area.latMin << " " << area.latMax << " " << area.lonMin << " " << area.lonMax;
    }
    EXPECT_TRUE(traceLine(kFixArea, kTdoaStep, [](double, double) { return 1.0; }).empty());
}

TEST(TraceLine, StalledSweepEndsAndKeepsItsRows) {
    // Below 2^50 adding 0.1 rounds up to the next multiple of 0.125; from 2^50
    // on it changes nothing, so the sweep visits 2^50 - 1 + k/8 for k = 0..8.
    const double stall = std::ldexp(1.0, 50);
    const std::vector<CountedRow> rows = traceLine({stall - 1, 2 * stall, 0, 10}, kTdoaStep, meridianAt(5.033));
    ASSERT_EQ(rows.size(), 9u);
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].lat, stall - 1 + 0.125 * k);

    const std::vector<CountedRow> huge = traceLine({1e300, DBL_MAX, 0, 10}, kTdoaStep, meridianAt(5.033));
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].lat, 1e300);
}

TEST(ScanRow, StalledScanEndsAndKeepsItsCrossing) {
    // Cells of 0.125 up to 2^50, where the scan stalls; the crossing lies in
    // the cell [base + 0.5, base + 0.625].
    const double stall = std::ldexp(1.0, 50), base = stall - 1;
    const RowCrossings found =
        scanRow(base, 2 * stall, kTdoaStep, [&](double lon) { return (lon - base) - 0.55; });
    EXPECT_GE(found.lonA, base + 0.5);
    EXPECT_LE(found.lonA, base + 0.625);
    EXPECT_EQ(found.count, 1);

    EXPECT_EQ(scanRow(1e300, DBL_MAX, kTdoaStep, [](double) { return 1.0; }).count, 0);
}

}  // namespace
}  // namespace twostar::literal
