// The row scan and the latitude sweep as plainly as they can be written:
// every residual evaluated where the library's operation order names it,
// nothing skipped. Its constants are its own, so that one drifting in the
// library shows as a difference.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "twostar.h"

namespace twostar::literal {

inline constexpr double kTdoaStep = 0.1;  // degrees, rows and cells of the time-difference line
inline constexpr double kFdoaStep = 0.3;  // degrees, of the frequency-difference line
inline constexpr double kAbsent = -1;     // an empty crossing slot of TwoStar_SCX and TwoStar_PCX
// An empty slot of the counted rows of TwoStar_SCXN and TwoStar_PCXN: no
// crossing is ever NaN.
inline constexpr double kNoCrossing = std::numeric_limits<double>::quiet_NaN();
inline constexpr int kBisections = 6;
inline constexpr int kReservedRows = 1000;

struct RowCrossings {
    double lonA = kNoCrossing, lonB = kNoCrossing;
    int count = 0;
};

// How the cells' end residuals are had: both evaluated for every cell, or
// each node's carried over to the next cell, which gives the same bits with
// about half the evaluations.
enum class CellEnds { evaluated, carried };

template <class Residual>
RowCrossings scanRow(double lonMin, double lonMax, double step, const Residual &residual,
                     CellEnds ends = CellEnds::evaluated) {
    double slots[2] = {kNoCrossing, kNoCrossing};
    int k = 0;
    if (!(lonMin < lonMax)) return {};
    double cellStart = lonMin;
    double carried = 0;
    for (bool first = true;; first = false) {
        double lo = cellStart;
        double hi = lo + step;
        const double next = hi;
        double rhoLo = ends == CellEnds::carried && !first ? carried : residual(lo);
        const double rhoHi = residual(hi);
        carried = rhoHi;
        if (rhoLo == 0) slots[k++] = lo;
        if (rhoHi == 0 && k < 2) slots[k++] = hi;
        if (rhoLo * rhoHi < 0) {
            double mid = lo;
            for (int pass = 0; pass < kBisections; ++pass) {
                mid = (hi + lo) * 0.5;
                const double rhoMid = residual(mid);
                if (rhoMid == 0) break;
                if (rhoMid * rhoLo < 0) {
                    hi = mid;
                } else {
                    lo = mid;
                    rhoLo = rhoMid;
                }
            }
            slots[k++] = mid;
        }
        if (k >= 2) break;
        // A longitude so large that the step no longer moves it would scan for ever.
        if (next == cellStart) break;
        cellStart = next;
        if (!(lonMax > cellStart)) break;
    }
    return {slots[0], slots[1], k};
}

// Every row with a crossing, each counted.
template <class Residual>
std::vector<CountedRow> traceLine(const SearchArea &area, double step, const Residual &residual,
                                  CellEnds ends = CellEnds::evaluated) {
    std::vector<CountedRow> rows;
    if (!std::isfinite(area.latMin) || !std::isfinite(area.latMax) || !std::isfinite(area.lonMin) ||
        !std::isfinite(area.lonMax))
        return rows;
    rows.reserve(kReservedRows);
    const double lonMin = area.lonMin, lonMax = area.lonMax;
    if (!(area.latMin <= area.latMax)) return rows;
    double lat = area.latMin;
    for (;;) {
        const RowCrossings found =
            scanRow(lonMin, lonMax, step, [&](double lon) { return residual(lon, lat); }, ends);
        if (found.count > 0) rows.push_back({lat, found.lonA, found.lonB, static_cast<double>(found.count)});
        const double next = lat + step;
        // A latitude so large that the step no longer moves it would sweep for ever.
        if (next == lat) break;
        lat = next;
        if (!(lat <= area.latMax)) break;
    }
    return rows;
}

// The rows as TwoStar_SCX and TwoStar_PCX give them: -1 in an empty slot,
// and no row whose slots then both hold -1.
inline std::vector<LineRow> marked(const std::vector<CountedRow> &rows) {
    std::vector<LineRow> plain;
    for (const CountedRow &row : rows) {
        const double lonB = row.crossings == 2 ? row.lonB : kAbsent;
        if (row.lonA != kAbsent || lonB != kAbsent) plain.push_back({row.lat, row.lonA, lonB});
    }
    return plain;
}

}  // namespace twostar::literal
