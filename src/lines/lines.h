// Tracing a line: a latitude sweep with a longitude root scan on every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/models.h"
#include "numerics/numerics.h"
#include "twostar.h"

namespace twostar {

inline constexpr double kTdoaStep = 0.1;  // degrees, rows and cells of the time-difference line
inline constexpr double kFdoaStep = 0.3;  // degrees, rows and cells of the frequency-difference line
inline constexpr double kAbsent = -1;     // the line exports' mark of an empty crossing slot
// An empty slot inside the library. Every crossing is a node or a bisection
// midpoint between finite longitudes, so no crossing is ever NaN.
inline constexpr double kNoCrossing = kNotANumber;
inline constexpr int kBisections = 6;
inline constexpr int kReservedRows = 1000;

// What the scan of one row found: count crossings, in the order met, the
// slots beyond them kNoCrossing.
struct RowCrossings {
    double lonA = kNoCrossing, lonB = kNoCrossing;
    int count = 0;
};

// One row of a traced line with one or two crossings; lonB is kNoCrossing
// where there is one, which keeps the row as small as the exports' record.
struct TracedRow {
    double lat, lonA, lonB;
    bool hasSecond() const { return lonB == lonB; }
    int crossings() const { return hasSecond() ? 2 : 1; }
};

// The rows first, first + 1, ... before end of a line, counted from its
// first row at latMin; by default all.
struct RowRange {
    std::size_t first = 0;
    std::size_t end = SIZE_MAX;
    bool whole() const { return first == 0 && end == SIZE_MAX; }
};

// Whether every row of area lies on the Earth: latitudes within -90..90 and
// longitudes spanning at most one turn. A bound that is not a number fails.
bool onTheEarth(const SearchArea &area);

// The rows of the line where the residual is zero on the ellipsoid surface
// inside area, in rising latitude, with up to two crossings per row.
std::vector<TracedRow> traceLine(const SearchArea &area, const TdoaResidual &residual);
std::vector<TracedRow> traceLine(const SearchArea &area, const FdoaResidual &residual);
// The same with rows and cells step degrees apart instead of the line's own
// step, and of its rows only those in range: lines traced in consecutive
// ranges join into the whole line bit for bit.
std::vector<TracedRow> traceLine(const SearchArea &area, double step, const TdoaResidual &residual,
                                 RowRange range = {});
std::vector<TracedRow> traceLine(const SearchArea &area, double step, const FdoaResidual &residual,
                                 RowRange range = {});
// The rows of a line over area, rows step degrees apart, as its sweep visits them.
std::size_t lineRows(const SearchArea &area, double step);

// A row as TwoStar_SCX and TwoStar_PCX hand it out: kAbsent in an empty
// slot, so that a crossing at exactly kAbsent reads as none.
inline LineRow exportedRow(const TracedRow &row) { return {row.lat, row.lonA, row.hasSecond() ? row.lonB : kAbsent}; }
// Whether a row so handed out reads as holding no crossing; it is left out.
inline bool readsAsEmpty(const LineRow &row) { return row.lonA == kAbsent && row.lonB == kAbsent; }
// Turns rows into those a caller of the exports reads back from them.
void readAsExported(std::vector<TracedRow> &rows);

// Hands rows to the caller as LineRow records, 3 * count doubles (null when
// empty), the rows that read as empty left out.
void handOver(const std::vector<TracedRow> &rows, double **out, int *count);
// The same as CountedRow records, 4 * count doubles.
void handOverCounted(const std::vector<TracedRow> &rows, double **out, int *count);

// Writes the empty line through whichever out-pointers are non-null.
void handOverEmpty(double **out, int *count);

}  // namespace twostar
