// The latitude sweep and the longitude root scan of a row.
//
// The scan visits the cells lonMin, lonMin + step, ... of each row, as the
// plain algorithm does, with three shortcuts that change no bit: the longitude
// nodes and their cosines and sines are shared by all rows; a node's residual
// serves both cells it bounds; and cells that the skip bound proves empty are
// stepped over (see skip_bound.cpp).
#include <algorithm>
#include <cmath>

#include "geodesy/constants.h"
#include "lines/lines.h"
#include "lines/longitude_nodes.h"
#include "lines/skip_bound.h"

namespace twostar {

namespace {

// More rows than this are not reserved ahead; the collection grows instead.
constexpr int kMaxReservedRows = 1 << 16;

template <class Residual>
struct RowScan {
    const Residual &residual;
    const LongitudeNodes &nodes;
    const Parallel row;

    double at(const LongitudeNode &node) const { return residual(onParallel(row, node.cosLon, node.sinLon)); }
    // Node k's residual; beyond the table its trigonometry is done here.
    double atNode(int k, double lon) const { return at(k < nodes.size() ? nodes[k] : nodeAt(lon)); }
};

// Bisects the cell (lo, hi) whose end residuals have opposite signs and
// returns the last midpoint evaluated.
template <class Residual>
double bisect(const RowScan<Residual> &scan, double lo, double hi, double rhoLo) {
    double mid = lo;
    for (int pass = 0; pass < kBisections; ++pass) {
        mid = (hi + lo) * 0.5;
        const double rhoMid = scan.at(nodeAt(mid));
        if (rhoMid == 0) break;
        if (rhoMid * rhoLo < 0) {
            hi = mid;
        } else {
            lo = mid;
            rhoLo = rhoMid;
        }
    }
    return mid;
}

template <class Residual>
RowCrossings scanRow(const RowScan<Residual> &scan, const RowSkip &skip, double lonMax, double step) {
    const LongitudeNodes &nodes = scan.nodes;
    if (nodes.size() == 0) return {};
    double slots[2] = {kAbsent, kAbsent};
    int found = 0;
    int k = 0;  // the cell from node k to node k + 1
    double lo = nodes[0].lon;
    double rhoLo = scan.at(nodes[0]);
    for (;;) {
        // Step over nodes whose residual is sure to keep the sign of this one.
        const int lastTabled = nodes.size() - 1;
        const int safe = std::min(skip.safeNodes(rhoLo), lastTabled - k);
        if (safe > 0) {
            k += safe;
            if (k == lastTabled && nodes.complete()) break;  // the rest of the row is empty
            lo = nodes[k].lon;
            rhoLo = scan.at(nodes[k]);
            continue;
        }
        const double hi = lo + step;
        const double rhoHi = scan.atNode(k + 1, hi);
        if (rhoLo == 0) slots[found++] = lo;
        if (rhoHi == 0 && found < 2) slots[found++] = hi;
        if (rhoLo * rhoHi < 0) slots[found++] = bisect(scan, lo, hi, rhoLo);
        if (found >= 2) break;
        // A longitude so large that the step no longer moves it would scan for ever.
        if (hi == lo || !(lonMax > hi)) break;
        lo = hi;
        rhoLo = rhoHi;
        ++k;
    }
    return {slots[0], slots[1]};
}

bool finiteArea(const SearchArea &area) {
    return std::isfinite(area.latMin) && std::isfinite(area.latMax) && std::isfinite(area.lonMin) &&
           std::isfinite(area.lonMax);
}

// The latitudes the sweep visits, counted up to limit.
int sweptRows(double latMin, double latMax, double step, int limit) {
    int rows = 0;
    for (double lat = latMin; lat <= latMax && rows < limit; lat = lat + step) {
        ++rows;
        if (lat + step == lat) break;
    }
    return rows;
}

template <class Residual>
std::vector<LineRow> sweep(const SearchArea &area, double step, const Residual &residual) {
    std::vector<LineRow> rows;
    if (!finiteArea(area)) return rows;
    const double latMin = area.latMin, latMax = area.latMax;
    const double lonMin = area.lonMin, lonMax = area.lonMax;
    rows.reserve(std::max(kReservedRows, sweptRows(latMin, latMax, step, kMaxReservedRows)));
    if (!(latMin <= latMax)) return rows;

    const LongitudeNodes nodes(lonMin, lonMax, step);
    SkipBound bound = skipBound(residual);
    bound.enabled = bound.enabled && std::fabs(lonMin) <= kMaxSkipLongitude &&
                    std::fabs(lonMax) <= kMaxSkipLongitude;
    for (double lat = latMin;;) {
        const RowScan<Residual> scan{residual, nodes, parallelAt(lat, 0)};
        const RowCrossings found = scanRow(scan, RowSkip(bound, scan.row, step), lonMax, step);
        if (found.lonA != kAbsent || found.lonB != kAbsent) rows.push_back({lat, found.lonA, found.lonB});
        const double next = lat + step;
        // A latitude so large that the step no longer moves it would sweep for ever.
        if (next == lat) break;
        lat = next;
        if (!(lat <= latMax)) break;
    }
    return rows;
}

}  // namespace

std::vector<LineRow> traceLine(const SearchArea &area, const TdoaResidual &residual) {
    return sweep(area, kTdoaStep, residual);
}

std::vector<LineRow> traceLine(const SearchArea &area, const FdoaResidual &residual) {
    return sweep(area, kFdoaStep, residual);
}

}  // namespace twostar
