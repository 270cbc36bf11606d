// Tracing a line: a latitude sweep with a longitude root scan on every row.
#pragma once

#include <vector>

#include "models/models.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kTdoaStep = 0.1;  // degrees, rows and cells of the time-difference line
inline constexpr double kFdoaStep = 0.3;  // degrees, rows and cells of the frequency-difference line
inline constexpr double kAbsent = -1;     // marks an empty crossing slot
inline constexpr int kBisections = 6;
inline constexpr int kReservedRows = 1000;

struct RowCrossings {
    double lonA = kAbsent, lonB = kAbsent;
};

// The rows of the line where the residual is zero on the ellipsoid surface
// inside area, in rising latitude, with up to two crossings per row.
std::vector<LineRow> traceLine(const SearchArea &area, const TdoaResidual &residual);
std::vector<LineRow> traceLine(const SearchArea &area, const FdoaResidual &residual);
// The same with rows and cells step degrees apart instead of the line's own step.
std::vector<LineRow> traceLine(const SearchArea &area, double step, const TdoaResidual &residual);
std::vector<LineRow> traceLine(const SearchArea &area, double step, const FdoaResidual &residual);

// Hands rows to the caller as one array of 3 * count doubles (null when empty).
void handOver(const std::vector<LineRow> &rows, double **out, int *count);

// Writes the empty line through whichever out-pointers are non-null.
void handOverEmpty(double **out, int *count);

}  // namespace twostar
