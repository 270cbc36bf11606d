// The two lines' sweeps (sweep.h) for the library's residuals.
#include "lines/sweep.h"

namespace twostar {

// Without a step argument the line's own constant sets the spacing of both rows and cells. The
// overloads that take a step run the same sweep template, so equal steps give equal rows.
std::vector<TracedRow> traceLine(const SearchArea &area, const TdoaResidual &residual) {
    return sweep(area, kTdoaStep, residual);
}

std::vector<TracedRow> traceLine(const SearchArea &area, const FdoaResidual &residual) {
    return sweep(area, kFdoaStep, residual);
}

std::vector<TracedRow> traceLine(const SearchArea &area, double step, const TdoaResidual &residual) {
    return sweep(area, step, residual);
}

std::vector<TracedRow> traceLine(const SearchArea &area, double step, const FdoaResidual &residual) {
    return sweep(area, step, residual);
}

}  // namespace twostar
