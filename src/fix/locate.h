// A fix over any grid, with a status for each solution.
#pragma once

#include "lines/lines.h"
#include "twostar.h"

namespace twostar {

// The grid of TwoStar_DTFO_DW; its steps are those the line exports trace with.
inline constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;
static_assert(kStandardGrid.tdoaStep == kTdoaStep && kStandardGrid.fdoaStep == kFdoaStep);

// Whether a grid can be traced: finite positive steps, an area in range and
// not too many cells.
bool tracableGrid(const FixGrid &grid);

// Both solutions of one measurement over a tracable grid. An untracable grid
// or a standard deviation of a measured difference that is negative or not
// finite gives INVALID_INPUT. Throws nothing: a line that cannot be allocated
// is empty.
FixReport locate(const Measurement &measurement, const FixGrid &grid);

// Both solutions without a point (999, residuals +infinity, no pass), for a
// status that holds for both.
FixReport withoutSolutions(int status);

}  // namespace twostar
