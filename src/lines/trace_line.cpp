// The two lines' sweeps (sweep.h) for the library's residuals.
#include "lines/sweep.h"

#include <climits>

namespace twostar {

// Binds the generic sweep to the two residual types: the short overloads supply each residual's
// own default step, the longer ones pass on the caller's step and row range.
std::vector<TracedRow> traceLine(const SearchArea &area, const TdoaResidual &residual) {
    return sweep(area, kTdoaStep, residual);
}

std::vector<TracedRow> traceLine(const SearchArea &area, const FdoaResidual &residual) {
    return sweep(area, kFdoaStep, residual);
}

std::vector<TracedRow> traceLine(const SearchArea &area, double step, const TdoaResidual &residual,
                                 RowRange range) {
    return sweep(area, step, residual, range);
}

std::vector<TracedRow> traceLine(const SearchArea &area, double step, const FdoaResidual &residual,
                                 RowRange range) {
    return sweep(area, step, residual, range);
}

// Depends only on the latitude bounds and the step; an area that finiteArea rejects gives 0
// without sweptRows ever seeing its bounds.
std::size_t lineRows(const SearchArea &area, double step) {
    return finiteArea(area) ? sweptRows(area.latMin, area.latMax, step, INT_MAX) : 0;
}

}  // namespace twostar
