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

// The whole Earth in one turn of longitudes, and the same turn where the skip
// bound is off because the longitudes are too large for its spacing argument.
constexpr SearchArea kEarth = {-90, 90, -180, 180};
constexpr SearchArea kEarthFarTurn = {-90, 90, 2 * kMaxSkipLongitude, 2 * kMaxSkipLongitude + 360};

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
    EXPECT_LE(evaluations, bound);
    ::testing::Test::RecordProperty(name, std::to_string(evaluations));
}

TEST(LineWork, LargestAreasStayWithinTheStatedEvaluations) {
    // As the header states them: rows * (cells + 42) with 1801 rows of 3601 cells
    // at 0.1 degrees and 601 rows of 1201 cells at 0.3.
    constexpr long long kStatedTdoa = 1801LL * (3601 + 42), kStatedFdoa = 601LL * (1201 + 42);
    static_assert(1 + kMaxRowExtras == 42);
    struct Case {
        const char *name;
        Scenario scenario;
        SearchArea area;
        const char *tdoaName, *fdoaName;  // of the counts in the test's record
    };
    const Case cases[] = {
        {"wide crossing", wideCrossing(), kEarth, "wideTdoa", "wideFdoa"},
        {"wide crossing, skip bound off", wideCrossing(), kEarthFarTurn, "boundOffTdoa", "boundOffFdoa"},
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
