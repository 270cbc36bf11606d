// The row scan and the latitude sweep as plainly as they can be written:
// every residual evaluated where the algorithm names it, nothing skipped.
#pragma once

#include <cmath>
#include <vector>

#include "lines/lines.h"

namespace twostar::literal {

// How the cells' end residuals are had: both evaluated for every cell as the
// algorithm names them, or each node's carried over to the next cell, which
// gives the same bits with about half the evaluations.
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
