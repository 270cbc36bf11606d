// The branches of a traced line and how crossings the rows missed fill a
// fix: joins of hand-made rows, a turn traced across columns, and the slots
// a crossing may take.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fix/crossings.h"
#include "fix/locate.h"
#include "lines/branches.h"
#include "lines/lines.h"
#include "numerics/numerics.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar {
namespace {

constexpr double kNone = kNoCrossing;  // an absent crossing

std::vector<BranchJoin> allJoins(const SearchArea &area, double step, const std::vector<TracedRow> &rows) {
    return branchJoins(area, step, rows, area.latMin, area.latMax);
}

bool sameJoin(const BranchJoin &a, const BranchJoin &b) {
    return a.from.lon == b.from.lon && a.from.lat == b.from.lat && a.to.lon == b.to.lon && a.to.lat == b.to.lat &&
           a.low == b.low && a.high == b.high;
}

TEST(BranchJoins, RowsJoinedIntoBranchesThatTurnAndEnd) {
    // Rows a whole degree apart, so that adjacent latitudes add up exactly.
    const SearchArea area = {0, 4, 0, 100};
    struct Case {
        const char *name;
        std::vector<TracedRow> rows;
        std::vector<BranchJoin> joins;
    };
    const Case cases[] = {
        {"one branch",
         {{0, 10, kNone}, {1, 12, kNone}, {2, 11, kNone}},
         {{{10, 0}, {12, 1}, 0, 1}, {{12, 1}, {11, 2}, 1, 2}}},
        // Branches that start on a row inside the area turn below it.
        {"two branches in order, whichever slot holds the western crossing",
         {{1, 10, 60}, {2, 70, 20}},
         {{{10, 1}, {60, 1}, 0, 1}, {{10, 1}, {20, 2}, 1, 2}, {{60, 1}, {70, 2}, 1, 2}, {{20, 2}, {70, 2}, 2, 3}}},
        {"a turn below and above a lone row", {{2, 20, 30}}, {{{20, 2}, {30, 2}, 1, 2}, {{20, 2}, {30, 2}, 2, 3}}},
        // At the area's edges a branch may go on outside: no turn there.
        {"no turn beyond the area", {{0, 20, 30}, {4, 40, 50}}, {{{20, 0}, {30, 0}, 0, 1}, {{40, 4}, {50, 4}, 3, 4}}},
        // The lone crossing goes on to the nearer one; the other comes in by
        // a side, and the pair turns above the last row.
        {"one crossing and two", {{1, 10, kNone}, {2, 11, 40}}, {{{10, 1}, {11, 2}, 1, 2}, {{11, 2}, {40, 2}, 2, 3}}},
        {"rows not adjacent", {{1, 10, kNone}, {3, 10, kNone}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BranchJoin> joins = allJoins(area, 1, c.rows);
        ASSERT_EQ(joins.size(), c.joins.size());
        for (std::size_t i = 0; i < joins.size(); ++i) {
            EXPECT_TRUE(sameJoin(joins[i], c.joins[i])) << i;
            // The order the crossing search relies on.
            if (i > 0) {
                EXPECT_LE(joins[i - 1].low, joins[i].low);
                EXPECT_LE(joins[i - 1].high, joins[i].high);
            }
        }
    }
    // Only joins whose strips reach the latitudes asked for.
    const std::vector<TracedRow> rows = {{0, 10, kNone}, {1, 12, kNone}, {2, 11, kNone}, {3, 13, kNone}};
    EXPECT_EQ(branchJoins(area, 1, rows, 2.5, 4).size(), 1u);
}

TEST(BranchJoins, ATurnBetweenTwoRowsIsTracedAcrossColumnsThroughTheEmitter) {
    // The frequency-difference line of the Americas turns below its first row,
    // at 40.2 N, down through the emitter at 40 N, 11 degrees of longitude
    // from the nearer crossing of that row.
    const testing::Scenario s = testing::americas();
    const FdoaResidual fdoa = testing::residualsOf(s).fdoa;
    const SearchArea area = {-90, 90, -180, 180};
    const std::vector<TracedRow> rows = traceLine(area, kFdoaStep, fdoa);
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows.front().hasSecond());
    ASSERT_GT(rows.front().lat, s.emitter.lat);
    const BranchJoin turn = rowJoins(area, kFdoaStep, rows, 0).joins[0];
    ASSERT_TRUE(runsAlongRows(turn, kFdoaStep));
    ASSERT_LT(turn.low, s.emitter.lat);

    std::vector<LinePiece> pieces;
    traceAcrossColumns(turn, kFdoaStep, fdoa, pieces);
    // One piece between every two consecutive columns, all within the strip.
    EXPECT_EQ(pieces.size(), static_cast<std::size_t>(std::ceil((turn.to.lon - turn.from.lon) / kFdoaStep)));
    int passing = 0;
    for (const LinePiece &p : pieces) {
        EXPECT_LE(turn.low, p.to.lat);
        EXPECT_LE(p.to.lat, turn.high);
        // Where the pieces pass the emitter's longitude they pass the emitter,
        // to the six halvings of the strip each column is bisected by.
        if (p.from.lon <= s.emitter.lon && s.emitter.lon < p.to.lon) {
            const double along = (s.emitter.lon - p.from.lon) / (p.to.lon - p.from.lon);
            EXPECT_NEAR(p.from.lat + along * (p.to.lat - p.from.lat), s.emitter.lat, kFdoaStep / 64);
            ++passing;
        }
    }
    EXPECT_EQ(passing, 1);

    // The same join a strip further south is no branch: no column finds the line.
    const double strip = turn.high - turn.low;
    pieces.clear();
    traceAcrossColumns({turn.from, turn.to, turn.low - strip, turn.low}, kFdoaStep, fdoa, pieces);
    EXPECT_TRUE(pieces.empty());
}

FixSolution solution(int status, GeoPoint point = {999, 999, 999}) {
    const bool given = hasPoint({point, 0, 0, 0, status});
    return {point, given ? 0.0 : kInfinity, given ? 0.0 : kInfinity, given ? 3 : 0, status};
}

bool samePoint(const FixSolution &a, const FixSolution &b) {
    return a.status == b.status && a.point.lon == b.point.lon && a.point.lat == b.point.lat;
}

TEST(MissedCrossings, FillOnlyTheSlotsTheRowsLeftWithoutACrossing) {
    const SearchArea area = {0, 60, -20, 60};
    const FixSolution emitter = solution(TWOSTAR_FIX_FOUND, {20, 40, 0});
    const FixSolution nearEmitter = solution(TWOSTAR_FIX_FOUND, {20.001, 40, 0});  // about 85 m away
    const FixSolution other = solution(TWOSTAR_FIX_FOUND, {30, 20, 0});
    const FixSolution third = solution(TWOSTAR_FIX_FOUND, {40, 10, 0});
    const FixSolution hidden = solution(TWOSTAR_FIX_NOT_VISIBLE, {10, 50, 0});
    const FixSolution outside = solution(TWOSTAR_FIX_FOUND, {-30, 20, 0});
    const FixSolution unsettled = solution(TWOSTAR_FIX_NOT_CONVERGED, {50, 30, 0});
    const FixSolution none = solution(TWOSTAR_FIX_NO_SECOND_CROSSING);
    const FixSolution singular = solution(TWOSTAR_FIX_SINGULAR);
    struct Case {
        const char *name;
        FixReport rows;
        std::vector<FixSolution> candidates;
        FixReport expected;
    };
    const Case cases[] = {
        {"two crossings leave no slot", {emitter, other}, {third}, {emitter, other}},
        {"no second crossing", {emitter, none}, {emitter, other}, {emitter, other}},
        {"a secondary on the primary", {emitter, nearEmitter}, {other}, {emitter, other}},
        {"a primary that is no crossing", {unsettled, none}, {other, third}, {other, third}},
        {"a singular primary before a crossing", {singular, other}, {emitter}, {emitter, other}},
        {"visible candidates first", {emitter, none}, {hidden, other}, {emitter, other}},
        {"one that cannot be seen rather than none", {emitter, none}, {hidden}, {emitter, hidden}},
        {"never at a point the rows give",
         {unsettled, none},
         {solution(TWOSTAR_FIX_FOUND, {50.001, 30, 0})},
         {unsettled, none}},
        {"nor twice at one point", {singular, none}, {emitter, nearEmitter}, {emitter, none}},
        {"nor outside the area, nor unsettled", {emitter, none}, {outside, unsettled}, {emitter, none}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixReport r = withMissedCrossings(c.rows, c.candidates, area);
        EXPECT_TRUE(samePoint(r.primary, c.expected.primary));
        EXPECT_TRUE(samePoint(r.secondary, c.expected.secondary));
    }
}

TEST(MissedCrossings, StartTheCombinedFix) {
    // Over the whole world the rows of the Americas give only the crossing the
    // satellites cannot see, which is no start; the emitter's crossing is.
    const FixGrid world = {{-90, 90, -180, 180}, 0.1, 0.3};
    const testing::Scenario s = testing::americas();
    const Measurement m = testing::measurementOf(s, {100e-9, 0.01, 0, 0});
    MultiFix fix;
    TwoStar_MULTI(&m, 1, &world, &fix, nullptr);
    ASSERT_EQ(fix.status, TWOSTAR_MULTI_OK);
    EXPECT_NEAR(fix.position.lon, s.emitter.lon, 1e-9);
    EXPECT_NEAR(fix.position.lat, s.emitter.lat, 1e-9);
}

}  // namespace
}  // namespace twostar
