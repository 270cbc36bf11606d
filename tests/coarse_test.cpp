// The nearest-pair searches on hand-made rows, with distances that are exact
// in double precision.
#include <gtest/gtest.h>

#include <vector>

#include "fix/coarse.h"

namespace twostar {
namespace {

constexpr double kNone = kNoCrossing;

struct Rows {
    std::vector<TracedRow> rows;
    RowSpan span() const { return {rows.data(), static_cast<int>(rows.size())}; }
};

struct Case {
    const char *name;
    Rows tdoa, fdoa;
    Nearest expected;
};

void expectNearest(const Nearest &found, const Nearest &expected) {
    EXPECT_EQ(found.distance, expected.distance);
    EXPECT_EQ(found.lon, expected.lon);
    EXPECT_EQ(found.lat, expected.lat);
}

TEST(CoarseIntersect, NearestPairWithEarlierCandidatesWinningTies) {
    const Case cases[] = {
        {"lonA pair", {{{10, 20, kNone}}}, {{{10, 23, kNone}}}, {3, 20, 10}},
        {"time lonB against frequency lonA", {{{0, 5, 30}}}, {{{0, 31, kNone}}}, {1, 30, 0}},
        {"both lonB", {{{0, 5, 30}}}, {{{0, 50, 29}}}, {1, 30, 0}},
        {"time lonA against frequency lonB", {{{0, 5, 30}}}, {{{0, 50, 6}}}, {1, 5, 0}},
        // Ties: (lonA, lonA) before (lonB, lonB), within one pair of rows ...
        {"tie inside a row pair", {{{0, 10, 20}}}, {{{0, 11, 19}}}, {1, 10, 0}},
        // ... (lonB, lonA) before (lonA, lonB) ...
        {"tie of the crossed pairs", {{{0, 10, 20}}}, {{{0, 21, 9}}}, {1, 20, 0}},
        // ... and the earlier time-difference row.
        {"tie across rows", {{{0, 10, kNone}, {2, 10, kNone}}}, {{{1, 10, kNone}}}, {1, 10, 0}},
        // A frequency-difference crossing beyond the area's 150 counts like any.
        {"beyond lonMax", {{{10, 150.25, kNone}}}, {{{10, 150.5, kNone}, {11, 149, kNone}}},
         {0.25, 150.25, 10}},
        {"all pairs beyond the start distance", {{{0, 0, kNone}}}, {{{0, 2500, kNone}}}, {2000, 0, 0}},
        // Crossings at -1, the line exports' mark of an empty slot, count like any.
        {"crossings at -1", {{{0, -1, kNone}}}, {{{0, -1.25, -1}}}, {0, -1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectNearest(coarseIntersect(c.tdoa.span(), c.fdoa.span()), c.expected);
    }
}

TEST(SecondaryIntersect, KeepsOutOfTheOpenBoxAroundTheCoarsePoint) {
    const ExclusionBox box = {0, 0};  // lon and lat within (-1.5, 1.5)
    const Case cases[] = {
        {"lonA pair with the frequency point inside", {{{2, 0.5, kNone}}}, {{{1, 0.5, kNone}}}, {2000, 0, 0}},
        {"lonA pair with the time point inside", {{{1, 0.5, kNone}}}, {{{2, 0.5, kNone}}}, {2000, 0, 0}},
        {"lonA pair outside", {{{2, 0.5, kNone}}}, {{{2.5, 0.5, kNone}}}, {0.5, 0.5, 2}},
        // Time lonB outside: tested against frequency lonA with no box test on the latter.
        {"time lonB against an inside frequency lonA", {{{0, 0.25, 2}}}, {{{0, 1, kNone}}}, {1, 2, 0}},
        {"time lonB inside", {{{0, -3, 1}}}, {{{0, 1, kNone}}}, {2000, 0, 0}},
        // (lonB, lonB) needs the frequency lonB outside too.
        {"both lonB, frequency lonB inside", {{{0, 0, 2}}}, {{{0, -3, 1.25}}}, {5, 2, 0}},
        {"both lonB outside", {{{0, 0, 2}}}, {{{0, -3, 2.5}}}, {0.5, 2, 0}},
        // Frequency lonB outside: tested against time lonA with no box test on the latter.
        {"inside time lonA against frequency lonB", {{{0, 1, kNone}}}, {{{0, 0.5, 1.75}}}, {0.75, 1, 0}},
        // Open edges: a point exactly 1.5 away in either coordinate is outside.
        {"on the western edge", {{{0, -1.5, kNone}}}, {{{0, -1.75, kNone}}}, {0.25, -1.5, 0}},
        {"on the eastern edge", {{{0, 1.5, kNone}}}, {{{0, 1.75, kNone}}}, {0.25, 1.5, 0}},
        {"on the southern edge", {{{-1.5, 0, kNone}}}, {{{-1.75, 0, kNone}}}, {0.25, 0, -1.5}},
        {"on the northern edge", {{{1.5, 0, kNone}}}, {{{1.75, 0, kNone}}}, {0.25, 0, 1.5}},
        {"tie keeps the earlier row", {{{-3, 5, kNone}, {-1, 5, kNone}}}, {{{-2, 5, kNone}}}, {1, 5, -3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectNearest(secondaryIntersect(c.tdoa.span(), c.fdoa.span(), box), c.expected);
    }
}

}  // namespace
}  // namespace twostar
