// The work of the line exports, counted: the library's own sweep instantiated
// with residuals that count their evaluations, on the largest areas the
// exports accept, where the skip bound steps over cells and where it is off.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "lines/sweep.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

// A residual that counts every exact and approximate evaluation the sweep asks of it.
template <class Inner>
struct Counted {
    const Inner &inner;
    long long &evaluations;

    double operator()(const EcefVector &e) const {
        ++evaluations;
        return inner(e);
    }
    ResidualSample sample(const EcefVector &e, const EcefVector &direction) const {
        ++evaluations;
        return inner.sample(e, direction);
    }
    bool nowhereANumber() const { return inner.nowhereANumber(); }
};

template <class Inner>
SkipBound skipBound(const Counted<Inner> &counted) {
    return twostar::skipBound(counted.inner);
}

// The bound the header states: every node of every row once, and kMaxRowExtras a row.
long long evaluationBound(const SearchArea &area, double step) {
    const long long rows = sweptRows(area.latMin, area.latMax, step, INT_MAX);
    const long long nodes = LongitudeNodes(area.lonMin, area.lonMax, step).size();
    return rows * (nodes + kMaxRowExtras);
}

// The whole Earth in one turn of longitudes.
constexpr SearchArea kEarth = {-90, 90, -180, 180};

// The same turn at longitudes so large that the added step rounds shorter
// and the skip bound is off: 0.1 becomes 3 units of 2^-5 at 2^47, 0.3 one
// of 2^-2 at 2^50, so a turn has 3840 and 1440 cells.
SearchArea turnAt(double lonMin) { return {-90, 90, lonMin, lonMin + 360}; }

// A satellite inside the Earth: the frequency-difference line's bound is off.
Scenario satelliteInsideTheEarth() {
    Scenario s = wideCrossing();
    s.sat1.x *= 0.1;
    s.sat1.y *= 0.1;
    return s;
}

bool sameRows(const std::vector<TracedRow> &a, const std::vector<TracedRow> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

template <class Residual>
void expectWithinTheBound(const char *name, const Residual &residual, const SearchArea &area, double step,
                          long long stated) {
    long long evaluations = 0;
    const std::vector<TracedRow> rows = sweep(area, step, Counted<Residual>{residual, evaluations});
    EXPECT_TRUE(sameRows(rows, traceLine(area, step, residual))) << "counting changed the line";
    const long long bound = evaluationBound(area, step);
    EXPECT_LE(bound, stated) << "the bound the header states for the largest area";
    ::testing::Test::RecordProperty(std::string(name) + "Bound", std::to_string(bound));
    EXPECT_LE(evaluations, bound);
    ::testing::Test::RecordProperty(name, std::to_string(evaluations));
}

TEST(LineWork, LargestAreasStayWithinTheStatedEvaluations) {
    // As the header states them: rows * (cells + 42) with 1801 rows of at most
    // 3840 cells at 0.1 degrees and 601 rows of at most 1440 cells at 0.3.
    constexpr long long kStatedTdoa = 1801LL * (3840 + 42), kStatedFdoa = 601LL * (1440 + 42);
    static_assert(1 + kMaxRowExtras == 42);
    struct Case {
        const char *name;
        Scenario scenario;
        SearchArea area;
        const char *tdoaName, *fdoaName;  // of the counts in the test's record
    };
    const Case cases[] = {
        {"wide crossing", wideCrossing(), kEarth, "wideTdoa", "wideFdoa"},
        {"wide crossing, shorter step at 2^47", wideCrossing(), turnAt(0x1p47), "turn47Tdoa", "turn47Fdoa"},
        {"wide crossing, shorter step at 2^50", wideCrossing(), turnAt(0x1p50), "turn50Tdoa", "turn50Fdoa"},
        {"satellite inside the Earth", satelliteInsideTheEarth(), kEarth, "insideTdoa", "insideFdoa"},
        {"no crossing", noCrossing(), kEarth, "noCrossingTdoa", "noCrossingFdoa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Residuals rho = residualsOf(c.scenario);
        expectWithinTheBound(c.tdoaName, rho.tdoa, c.area, kTdoaStep, kStatedTdoa);
        expectWithinTheBound(c.fdoaName, rho.fdoa, c.area, kFdoaStep, kStatedFdoa);
    }
}

}  // namespace
}  // namespace twostar::testing
