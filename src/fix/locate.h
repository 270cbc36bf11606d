// A fix over any grid, with a status for each solution.
#pragma once

#include <vector>

#include "lines/lines.h"
#include "twostar.h"

namespace twostar {

// The grid of TwoStar_DTFO_DW; its steps are those the line exports trace with.
inline constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;
static_assert(kStandardGrid.tdoaStep == kTdoaStep && kStandardGrid.fdoaStep == kFdoaStep);
inline constexpr FixSettings kStandardSettings = TWOSTAR_STANDARD_SETTINGS;

// Whether a grid can be traced: finite positive steps, an area in range and
// not too many cells.
bool tracableGrid(const FixGrid &grid);

// Whether settings can be used: a tracable grid and a mask within -90..90.
bool usableSettings(const FixSettings &settings);

// How a fix finds its solutions. The fixed-area fix's way, kept for good:
// the rows read as a caller of the line exports reads them (-1 marks an
// empty slot, so a crossing at exactly -1 is lost) and the nearest pairs of
// their samples alone. The complete way: every crossing counted, and the
// crossings of the lines' branches in the slots the nearest pairs left
// without one (crossings.h).
enum class FixSearch { fixedAreaFix, complete };

// The two lines of a fix, each in rising latitude, as traced: a line that
// cannot be allocated is empty.
struct FixLines {
    std::vector<TracedRow> tdoa, fdoa;
};

// How a fix has its lines traced over a grid, once per fix; throws nothing.
class LineTracing {
public:
    virtual FixLines operator()(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa) = 0;

protected:
    ~LineTracing() = default;
};

// One line after the other on the calling thread.
FixLines traceInTurn(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa);

class TracingInTurn final : public LineTracing {
public:
    FixLines operator()(const FixGrid &grid, const TdoaResidual &tdoa, const FdoaResidual &fdoa) override {
        return traceInTurn(grid, tdoa, fdoa);
    }
};

// Both solutions of one measurement over usable settings, in the order the
// nearest pairs of line points give them, with crossings the rows missed in
// the slots they left without one unless search is fixedAreaFix; a solution
// with a point from which a satellite is below the mask is NOT_VISIBLE.
// Unusable settings or a standard deviation of a measured difference that is
// negative or not finite give INVALID_INPUT. Throws nothing: a line that
// cannot be allocated is empty, and a search of the branches that cannot be
// allocated finds nothing.
FixReport locate(const Measurement &measurement, const FixSettings &settings,
                 FixSearch search = FixSearch::complete);
// The same with the lines from tracing, which gives every line the bits of traceInTurn's.
FixReport locate(const Measurement &measurement, const FixSettings &settings, FixSearch search,
                 LineTracing &tracing);

// The report of TwoStar_FIXS, its lines from tracing: null settings are the
// standard ones, a null measurement INVALID_INPUT.
FixReport settingsFix(const Measurement *measurement, const FixSettings *settings, LineTracing &tracing);

// Two refinements that end closer than this are of one crossing. Those of one
// crossing from two starts end within micrometres: a pass moving a point by
// less than kSettledMove leaves it but for rounding. Two distinct crossings
// this close would need lines meeting at some 1e-10 rad (a millimetre over
// radii of curvature of thousands of kilometres), where no fix is determined.
inline constexpr double kSamePoint = 1e-3;  // metres

// The report with a secondary whose point lies within kSamePoint of the
// primary's SAME_AS_PRIMARY, without a point and with the passes it made.
FixReport distinctSecondary(const FixReport &report);

// The report with a solution that cannot be seen never the primary while the
// other can: the two exchanged where the primary is NOT_VISIBLE.
FixReport visibleFirst(const FixReport &report);

// Both solutions without a point (999, residuals +infinity, no pass), for a
// status that holds for both.
FixReport withoutSolutions(int status);

}  // namespace twostar
