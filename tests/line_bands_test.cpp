// A line swept in bands of rows, each band started without what the rows
// before it carried, joins into the whole sweep bit for bit: what two threads
// rely on to share a line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lines/lines.h"
#include "support/random_scenarios.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

bool sameRows(const std::vector<TracedRow> &a, const std::vector<TracedRow> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// The line's rows band after band, every band bandRows rows.
template <class Residual>
std::vector<TracedRow> joinedBands(const SearchArea &area, double step, const Residual &residual,
                                   std::size_t bandRows) {
    std::vector<TracedRow> joined;
    const std::size_t rows = lineRows(area, step);
    for (std::size_t first = 0; first < rows; first += bandRows) {
        const std::vector<TracedRow> band = traceLine(area, step, residual, {first, first + bandRows});
        joined.insert(joined.end(), band.begin(), band.end());
    }
    return joined;
}

struct LineCase {
    std::string name;
    Scenario scenario;
    SearchArea area;
    double tdoaStep, fdoaStep;
};

std::vector<LineCase> lineCases() {
    constexpr SearchArea kStandardArea = {-60, 60, 0, 150};
    std::vector<LineCase> cases = {
        // The standard grid's steps, whose rows come from the shared tables.
        {"wide crossing, standard grid", wideCrossing(), kStandardArea, kTdoaStep, kFdoaStep},
        {"mirror solution, standard grid", mirrorSolution(), kStandardArea, kTdoaStep, kFdoaStep},
        // Every point on the frequency-difference line: every row holds crossings.
        {"satellites at rest, standard grid", satellitesAtRest(), kStandardArea, kTdoaStep, kFdoaStep},
        // Steps that do not divide the area: rows by accumulated latitudes, no tables.
        {"wide crossing, own grid", wideCrossing(), {-33.3, 71.7, -20, 95}, 0.17, 0.41},
    };
    RandomScenarios random(20270103);
    for (int i = 0; i < 4; ++i) {
        const Scenario s = random.next();
        cases.push_back({"random " + std::to_string(i), s, random.area(s), random.uniform(0.01, 0.2),
                         random.uniform(0.05, 0.5)});
    }
    return cases;
}

TEST(LineBands, JoinIntoTheWholeSweepBitForBit) {
    for (const LineCase &c : lineCases()) {
        const Residuals rho = residualsOf(c.scenario);
        const std::vector<TracedRow> tdoa = traceLine(c.area, c.tdoaStep, rho.tdoa);
        const std::vector<TracedRow> fdoa = traceLine(c.area, c.fdoaStep, rho.fdoa);
        EXPECT_FALSE(tdoa.empty() && fdoa.empty()) << c.name << ": no line to cut";
        // One row a band, a band that is no divisor of the rows, the fix's band,
        // and one band longer than the line.
        for (std::size_t bandRows : {1, 7, 96, 100000}) {
            EXPECT_TRUE(sameRows(joinedBands(c.area, c.tdoaStep, rho.tdoa, bandRows), tdoa))
                << c.name << ", time-difference line, bands of " << bandRows;
            EXPECT_TRUE(sameRows(joinedBands(c.area, c.fdoaStep, rho.fdoa, bandRows), fdoa))
                << c.name << ", frequency-difference line, bands of " << bandRows;
        }
    }
}

TEST(LineBands, RowsCountedAsTheSweepVisitsThem) {
    // Every row of the resting satellites' frequency-difference line holds a
    // crossing, so its rows are the sweep's latitudes, the last included.
    const Residuals rho = residualsOf(satellitesAtRest());
    struct Case {
        SearchArea area;
        double step;
    };
    for (const Case &c : {Case{{-60, 60, 0, 150}, kFdoaStep}, Case{{-33.3, 71.7, -20, 95}, 0.41},
                          Case{{12.5, 12.5, 0, 150}, kFdoaStep}}) {
        const std::vector<TracedRow> whole = traceLine(c.area, c.step, rho.fdoa);
        const std::size_t rows = lineRows(c.area, c.step);
        ASSERT_EQ(whole.size(), rows) << "from latitude " << c.area.latMin;
        const std::vector<TracedRow> last = traceLine(c.area, c.step, rho.fdoa, {rows - 1, rows});
        EXPECT_TRUE(sameRows(last, {whole.back()})) << "from latitude " << c.area.latMin;
        EXPECT_TRUE(traceLine(c.area, c.step, rho.fdoa, {rows, rows + 10}).empty()) << "rows past the last";
    }
    EXPECT_EQ(lineRows({1, 0, 0, 150}, kFdoaStep), 0u) << "latitudes the wrong way round";
}

}  // namespace
}  // namespace twostar::testing
