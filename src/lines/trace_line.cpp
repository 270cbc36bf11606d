// The latitude sweep and the longitude root scan of a row.
//
// The scan visits the cells lonMin, lonMin + step, ... of each row, as the
// plain algorithm does, with three shortcuts that change no bit: the longitude
// nodes and their cosines and sines are shared by all rows; a node's residual
// serves both cells it bounds; and cells that the skip bound proves empty are
// stepped over (see skip_bound.cpp).
#include <algorithm>
#include <cmath>
#include <limits>

#include "geodesy/constants.h"
#include "lines/lines.h"
#include "lines/longitude_nodes.h"
#include "lines/skip_bound.h"

namespace twostar {

namespace {

// More rows than this are not reserved ahead; the collection grows instead.
constexpr int kMaxReservedRows = 1 << 16;

// Residuals below this are not used for their sign alone: the product of
// two of them could underflow, and the plain scan would then see no sign change.
constexpr double kTinyResidual = 1e-140;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class Residual>
struct RowScan {
    const Residual &residual;
    const LongitudeNodes &nodes;
    const Parallel row;
    // An approximate residual beyond this in magnitude has the sign of the
    // exact one, which is at least kTinyResidual in magnitude.
    const double certainSign;

    double at(const LongitudeNode &node) const { return residual(onParallel(row, node.cosLon, node.sinLon)); }
    // Node k's residual; beyond the table its trigonometry is done here.
    double atNode(int k, double lon) const { return at(k < nodes.size() ? nodes[k] : nodeAt(lon)); }

    // The residual at lon within a cell of node start, with the cosine and
    // sine of lon from those of start by the angle-sum formulas and short
    // Taylor series: far inside the rounding allowance of the skip bound.
    double nearNode(const LongitudeNode &start, double lon) const {
        const double delta = lon * kDegToRad - start.lon * kDegToRad;
        const double d2 = delta * delta;
        const double sinDelta = delta * (1 - d2 / 6 * (1 - d2 / 20));
        const double cosDelta = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
        return at({lon, start.cosLon * cosDelta - start.sinLon * sinDelta,
                   start.sinLon * cosDelta + start.cosLon * sinDelta});
    }
};

// The end of a cell with their exact residuals.
struct Cell {
    LongitudeNode start;
    double hi;
    double rhoLo, rhoHi;
};

// A residual of certain sign steering the bisection in place of the exact one.
struct SignEstimate {
    const RowSkip &bound;
    double certainSign;  // for nearNode, as in RowScan

    // The straight line through the cell's end residuals, where it is sure
    // of the sign; else 0.
    double interpolated(const Cell &cell, double lon) const {
        const double slack = bound.interpolationSlack() + 1e-12 * (std::fabs(cell.rhoLo) + std::fabs(cell.rhoHi));
        const double t = (lon - cell.start.lon) / (cell.hi - cell.start.lon);
        const double line = cell.rhoLo + (cell.rhoHi - cell.rhoLo) * t;
        return std::fabs(line) > 2 * std::max(slack, kTinyResidual) ? line : 0.0;
    }
};

// Bisects a cell whose end residuals have opposite signs and returns the
// last midpoint evaluated. The halvings are steered by the midpoints' signs
// alone, so a midpoint whose sign is certain from the straight line through
// the cell's ends, or from an approximate residual, needs no exact evaluation.
template <class Residual>
double bisect(const RowScan<Residual> &scan, const Cell &cell, const SignEstimate *estimate) {
    if (!(std::fabs(cell.rhoLo) >= kTinyResidual && std::fabs(cell.rhoHi) >= kTinyResidual)) estimate = nullptr;
    double lo = cell.start.lon, hi = cell.hi, mid = lo, rhoLo = cell.rhoLo;
    for (int pass = 0; pass < kBisections; ++pass) {
        mid = (hi + lo) * 0.5;
        double rhoMid = 0;
        if (estimate) {
            rhoMid = estimate->interpolated(cell, mid);
            if (rhoMid == 0) {
                rhoMid = scan.nearNode(cell.start, mid);
                if (!(std::fabs(rhoMid) > estimate->certainSign && std::fabs(rhoMid) < kInfinity)) rhoMid = 0;
            }
        }
        if (rhoMid == 0) {
            rhoMid = scan.at(nodeAt(mid));
            if (estimate && rhoMid != 0 && !(std::fabs(rhoMid) >= kTinyResidual)) return bisect(scan, cell, nullptr);
        }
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

// How much further than the bound reaches a probe looks ahead.
constexpr int kProbeReach = 4;

bool sameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

template <class Residual>
RowCrossings scanRow(const RowScan<Residual> &scan, const RowSkip &skip, double lonMax, double step) {
    const LongitudeNodes &nodes = scan.nodes;
    if (nodes.size() == 0) return {};
    double slots[2] = {kAbsent, kAbsent};
    int found = 0;
    int k = 0;  // the cell from node k to node k + 1
    double lo = nodes[0].lon;
    double rhoLo = scan.at(nodes[0]);
    double previousMagnitude = kInfinity;  // of the residual evaluated before rhoLo
    for (;;) {
        // Step over nodes whose residual is sure to keep the sign of this one.
        const int lastTabled = nodes.size() - 1;
        const int safe = std::min(skip.safeNodes(rhoLo), lastTabled - k);
        if (safe > 0) {
            int target = k + safe;
            double rhoTarget = kInfinity;
            // Moving away from a crossing the residual grows: a node further
            // on whose own bound reaches back over the gap clears it all.
            const int probe = std::min(k + kProbeReach * safe, lastTabled);
            if (std::fabs(rhoLo) > previousMagnitude && probe > target) {
                const double rhoProbe = scan.at(nodes[probe]);
                if (sameSign(rhoProbe, rhoLo) && probe - skip.safeNodes(rhoProbe) <= target + 1) {
                    target = probe;
                    rhoTarget = rhoProbe;
                }
            }
            if (target == lastTabled && nodes.complete()) break;  // the rest of the row is empty
            k = target;
            lo = nodes[k].lon;
            previousMagnitude = std::fabs(rhoLo);
            rhoLo = rhoTarget < kInfinity ? rhoTarget : scan.at(nodes[k]);
            continue;
        }
        const double hi = lo + step;
        const double rhoHi = scan.atNode(k + 1, hi);
        if (rhoLo == 0) slots[found++] = lo;
        if (rhoHi == 0 && found < 2) slots[found++] = hi;
        if (rhoLo * rhoHi < 0) {
            const Cell cell{k < nodes.size() ? nodes[k] : nodeAt(lo), hi, rhoLo, rhoHi};
            const SignEstimate estimate{skip, scan.certainSign};
            slots[found++] = bisect(scan, cell, scan.certainSign < kInfinity ? &estimate : nullptr);
        }
        if (found >= 2) break;
        // A longitude so large that the step no longer moves it would scan for ever.
        if (hi == lo || !(lonMax > hi)) break;
        lo = hi;
        previousMagnitude = std::fabs(rhoLo);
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
    const double certainSign = bound.enabled ? 2 * std::max(bound.margin, kTinyResidual) : kInfinity;
    for (double lat = latMin;;) {
        const RowScan<Residual> scan{residual, nodes, parallelAt(lat, 0), certainSign};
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
