// A fix over any grid, with a status for each solution.
#pragma once

#include "twostar.h"

namespace twostar {

inline constexpr FixGrid kStandardGrid = TWOSTAR_STANDARD_GRID;

// Whether a grid can be traced: finite positive steps, an area in range and
// not too many cells.
bool tracableGrid(const FixGrid &grid);

// Both solutions of one measurement over a tracable grid.
FixReport locate(const Measurement &measurement, const FixGrid &grid);

}  // namespace twostar
