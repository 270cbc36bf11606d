// A fix over any grid, with a status for each solution.
#pragma once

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

// Where a fix looks for its solutions: at the nearest pairs of row samples
// alone (TwoStar_DTFO_DW), or also wherever the lines' branches cross.
enum class CrossingSearch { rows, branches };

// Both solutions of one measurement over usable settings, in the order the
// nearest pairs of line points give them, with crossings the rows missed in
// the slots they left without one (crossings.h) unless search is rows; a
// solution with a point from which a satellite is below the mask is
// NOT_VISIBLE. Unusable settings or a standard deviation of a measured
// difference that is negative or not finite give INVALID_INPUT. Throws
// nothing: a line that cannot be allocated is empty, and a search of the
// branches that cannot be allocated finds nothing.
FixReport locate(const Measurement &measurement, const FixSettings &settings,
                 CrossingSearch search = CrossingSearch::branches);

// The report with a solution that cannot be seen never the primary while the
// other can: the two exchanged where the primary is NOT_VISIBLE.
FixReport visibleFirst(const FixReport &report);

// Both solutions without a point (999, residuals +infinity, no pass), for a
// status that holds for both.
FixReport withoutSolutions(int status);

}  // namespace twostar
