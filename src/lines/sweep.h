// The latitude sweep and the longitude root scan of a row, for any residual
// with the interface of TdoaResidual and FdoaResidual and a skipBound of its
// own: trace_line.cpp instantiates them for the two lines, a test for a
// residual that counts its evaluations.
//
// The scan gives the rows of visiting the cells lonMin, lonMin + step, ... of
// each row one by one, with shortcuts that change no bit: the longitude nodes
// and their cosines and sines are shared by all rows; a node's residual serves
// both cells it bounds; cells that the skip bound proves empty, from this
// row's residuals or from those its neighbours computed, are stepped over
// (skip_bound.cpp, anchors.h); and the bisection's midpoints are evaluated
// only where their sign is not already certain (bisection.h).
//
// The residual evaluations of one row are at most the nodes of its cells
// (cells + 1) and kMaxRowExtras more: the cell a crossing is tracked in, with
// its backward hops, and two bisections. A bisection makes an exact and an
// approximate evaluation for each of its six midpoints at most, and when an
// exact one is too small for its sign it starts again with six exact ones.
//
// Invariants, each what keeps the rows those of the plain scan:
//  1. A residual is only ever computed at a grid point exactly as the plain
//     scan computes it (RowScan::at: parallelAt, onParallel, the residual's
//     own operation order); nothing else is stored in a row.
//  2. A cell is stepped over only when every node it spans is proven to have
//     the sign of a computed residual, neither zero nor NaN: by the skip
//     bound along the row (RowSkip::safeNodes), across rows (Anchors), or
//     backwards from a guessed cell (trackCrossing).
//  3. A bisection midpoint takes the side the exact residual would give it;
//     an estimate decides only beyond its proven allowance (SignEstimate,
//     RowScan::nearNode within kNearNodeReach), and a midpoint is evaluated
//     exactly wherever the estimate is not sure.
//  4. Every bound is evaluated with its own rounding covered (kSlack, the
//     node spacing of widestNodeSpacing, the margins of skip_bound.cpp, each
//     with its derivation or measured worst case beside it), and switched
//     off where its analysis does not hold.
// To change this code safely: keep these four; then run the exactness tests
// (tests/exactness_test.cpp: the fast sweep against the independent
// reference in tests/reference/ on random scenarios, areas and grids, with a
// dated table of past faults), the operation-order check
// (tests/operation_order/: the residuals at grid points against a Python
// transcription, bit for bit), the evaluation count (tests/line_work_test.cpp)
// and the line fuzzer's differential check for some minutes
// (fuzz/line_fuzzer.cpp; tools/checks/fuzz.sh). A mutation that none of them
// catches is a hole to close with a test before the change.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "lines/anchors.h"
#include "lines/bisection.h"
#include "lines/grid_tables.h"
#include "lines/lines.h"
#include "lines/longitude_nodes.h"
#include "lines/row_scan.h"
#include "lines/skip_bound.h"
#include "numerics/numerics.h"

namespace twostar {

// In an unnamed namespace, as if written in the file that instantiates them:
// the compiler then inlines the row scan, called once, into its sweep.
namespace {

// A crossing of this row sought where the last rows' crossings lead: the
// cell from node cell to cell + 1 brackets a sign change, and every node
// before it has the sign of the cell's start, proven from that residual
// backwards, from a few nodes further back, and from the anchors.
struct TrackedCrossing {
    ResidualSample lo, hi;
};

// Nodes walked back from a guessed cell before the guess is given up for
// the plain scan, which is always right: this trades work, never bits. Over
// the fix's area of 104 scenarios 116,128 rows were tracked with 0, 1, 2, 3
// hops 90,877, 19,623, 3,244 and 2,384 times, and 2,180 gave up at three;
// seven hops would have saved all but 271 of those, at more work per row.
inline constexpr int kMaxBackwardHops = 3;
inline constexpr int kMaxBisectionEvaluations = 2 * kBisections + kBisections;
// The tracked cell's two ends and its hops, and two bisections.
inline constexpr int kMaxRowExtras = 2 + kMaxBackwardHops + 2 * kMaxBisectionEvaluations;

// The run of nodes from node 0 on that the anchors prove to share one sign,
// asked of them only once it is needed.
class StartRun {
public:
    explicit StartRun(Anchors &anchors) : anchors_(anchors) {}

    // The last node of the run, 0 without one.
    int last() {
        ask();
        return proven_ ? last_ : 0;
    }
    // The same where the run has the given sign, else -1.
    int last(bool positive) {
        ask();
        return proven_ && positive_ == positive ? last_ : -1;
    }

private:
    void ask() {
        if (asked_) return;
        asked_ = true;
        proven_ = anchors_.startRun(positive_, last_);
    }

    Anchors &anchors_;
    bool asked_ = false, proven_ = false, positive_ = false;
    int last_ = 0;
};

template <class Residual>
std::optional<TrackedCrossing> trackCrossing(const RowScan<Residual> &scan, const RowSkip &skip, Anchors &anchors,
                                             int cell, StartRun &start) {
    const LongitudeNodes &nodes = scan.nodes;
    const ResidualSample lo = scan.sampleAt(cell, nodes[cell].lon);
    const ResidualSample hi = scan.sampleAt(cell + 1, nodes[cell + 1].lon);
    if (!(lo.value * hi.value < 0)) return std::nullopt;
    const bool positive = lo.value > 0;
    // Nodes met walking backwards, in falling order.
    int hopNodes[kMaxBackwardHops];
    double hopValues[kMaxBackwardHops];
    int hops = 0;
    // Going backwards the slope changes sign; nodes low ... cell are proven.
    int low = cell - skip.safeNodes(lo.value, -lo.slope);
    for (;;) {
        if (low <= 0 || start.last(positive) >= low - 1) break;
        if (hops == kMaxBackwardHops) return std::nullopt;
        const int node = low - 1;
        const ResidualSample back = scan.sampleAt(node, nodes[node].lon);
        if (!(positive ? back.value > 0 : back.value < 0)) return std::nullopt;
        hopNodes[hops] = node;
        hopValues[hops++] = back.value;
        low = node - skip.safeNodes(back.value, -back.slope);
    }
    while (hops > 0) {
        --hops;
        anchors.record(hopNodes[hops], hopValues[hops]);
    }
    anchors.record(cell, lo.value);
    anchors.record(cell + 1, hi.value);
    return TrackedCrossing{lo, hi};
}

// predictedCell: the cell where this row's first crossing is expected, or -1.
template <class Residual>
RowCrossings scanRow(const RowScan<Residual> &scan, const RowSkip &skip, Anchors &anchors, double lonMax,
                     double step, int predictedCell) {
    const LongitudeNodes &nodes = scan.nodes;
    if (nodes.size() == 0) return {};
    const int lastTabled = nodes.size() - 1;
    const auto sampleAt = [&](int node, double lon) {
        const ResidualSample sample = scan.sampleAt(node, lon);
        if (node <= lastTabled) anchors.record(node, sample.value);
        return sample;
    };
    double slots[2] = {kNoCrossing, kNoCrossing};
    int found = 0;
    int k = 0;  // the cell from node k to node k + 1
    StartRun start(anchors);
    double lo;
    ResidualSample here;
    const std::optional<TrackedCrossing> tracked =
        predictedCell >= 0 && predictedCell + 1 <= lastTabled
            ? trackCrossing(scan, skip, anchors, predictedCell, start)
            : std::nullopt;
    if (tracked) {
        // As the plain scan would meet it: the first cell that records anything.
        k = predictedCell;
        const double hi = nodes[k].lon + step;
        const Cell cell{nodes[k], hi, tracked->lo.value, tracked->hi.value};
        const SignEstimate estimate(skip, cell);
        slots[found++] = bisect(scan, cell, scan.certainSign < kInfinity ? &estimate : nullptr);
        if (hi == nodes[k].lon || !(lonMax > hi)) return {slots[0], slots[1], found};
        ++k;
        lo = hi;
        here = tracked->hi;
    } else {
        if (const int run = start.last(); run > 0) {
            k = std::min(run, lastTabled);
            if (k == lastTabled && nodes.complete()) return {};
        }
        lo = nodes[k].lon;
        here = sampleAt(k, lo);
    }
    for (;;) {
        // Step over nodes whose residual is sure to keep the sign of this one.
        int front = k + skip.safeNodes(here.value, here.slope);
        if (here.value != 0 && here.value == here.value) front = anchors.extend(front, here.value > 0);
        const int safe = std::min(front, lastTabled) - k;
        if (safe > 0) {
            k += safe;
            if (k == lastTabled && nodes.complete()) break;  // the rest of the row is empty
            lo = nodes[k].lon;
            here = sampleAt(k, lo);
            continue;
        }
        const double hi = lo + step;
        const ResidualSample next = sampleAt(k + 1, hi);
        const double rhoLo = here.value, rhoHi = next.value;
        if (rhoLo == 0) slots[found++] = lo;
        if (rhoHi == 0 && found < 2) slots[found++] = hi;
        if (rhoLo * rhoHi < 0) {
            const Cell cell{k < nodes.size() ? nodes[k] : nodeAt(lo), hi, rhoLo, rhoHi};
            const SignEstimate estimate(skip, cell);
            slots[found++] = bisect(scan, cell, scan.certainSign < kInfinity ? &estimate : nullptr);
        }
        if (found >= 2) break;
        // A longitude so large that the step no longer moves it would scan for ever.
        if (hi == lo || !(lonMax > hi)) break;
        lo = hi;
        here = next;
        ++k;
    }
    return {slots[0], slots[1], found};
}

inline bool finiteArea(const SearchArea &area) {
    return std::isfinite(area.latMin) && std::isfinite(area.latMax) && std::isfinite(area.lonMin) &&
           std::isfinite(area.lonMax);
}

// The latitudes the sweep visits, counted up to limit.
inline int sweptRows(double latMin, double latMax, double step, int limit) {
    int rows = 0;
    for (double lat = latMin; lat <= latMax && rows < limit; lat = lat + step) {
        ++rows;
        if (lat + step == lat) break;
    }
    return rows;
}

// The latitude of row `row` of a line as the sweep reaches it, by the same
// additions (a product would round differently); NaN where the line has fewer rows.
inline double latitudeOfRow(double latMin, double latMax, double step, std::size_t row) {
    double lat = latMin;
    for (std::size_t r = 0; r < row; ++r) {
        const double next = lat + step;
        if (next == lat || !(next <= latMax)) return kNotANumber;
        lat = next;
    }
    return lat;
}

// Where the next row's first crossing is expected from the last two rows'
// (kNoCrossing where a row had none); a guess, checked by the scan.
inline double guessCrossing(double last, double before) {
    if (std::isnan(last)) return kNoCrossing;
    return std::isnan(before) ? last : last + (last - before);
}

// More rows than this are not reserved ahead; the collection grows instead.
inline constexpr int kMaxReservedRows = 1 << 16;

// The rows of the line of residual over area, rows and cells step degrees
// apart; of its rows those in range alone, each as the whole sweep gives it,
// since nothing carried from row to row changes a bit.
template <class Residual>
std::vector<TracedRow> sweep(const SearchArea &area, double step, const Residual &residual,
                             RowRange range = {}) {
    std::vector<TracedRow> rows;
    if (!finiteArea(area)) return rows;
    const double latMin = area.latMin, latMax = area.latMax;
    const double lonMin = area.lonMin, lonMax = area.lonMax;
    const double firstLat = latitudeOfRow(latMin, latMax, step, range.first);
    const std::size_t ahead = std::min<std::size_t>(sweptRows(firstLat, latMax, step, kMaxReservedRows),
                                                    range.end - std::min(range.first, range.end));
    rows.reserve(range.whole() ? std::max<std::size_t>(kReservedRows, ahead) : ahead);
    // A residual that is NaN everywhere never brackets a crossing nor is zero.
    if (!(firstLat <= latMax) || range.first >= range.end || residual.nowhereANumber()) return rows;

    const GridTables *const tables = standardTables(area, step);
    std::optional<LongitudeNodes> ownNodes;
    const LongitudeNodes &nodes = tables ? tables->nodes : ownNodes.emplace(lonMin, lonMax, step);
    SkipBound bound = skipBound(residual);
    bound.enabled = bound.enabled && std::fabs(lonMin) <= kMaxSkipLongitude &&
                    std::fabs(lonMax) <= kMaxSkipLongitude;
    const double certainSign = bound.enabled ? 2 * std::max(bound.margin, kTinyResidual) : kInfinity;
    const LineSkip lineSkip(bound, widestNodeSpacing(lonMin, lonMax, step));
    Anchors anchors;
    Parallel previousRow = tables ? tables->parallels[range.first] : parallelAt(firstLat, 0);
    // First crossings of the last two rows scanned, for the next row's guess.
    double lastCrossing = kNoCrossing, crossingBefore = kNoCrossing;
    std::size_t row = range.first;
    for (double lat = firstLat; row < range.end; ++row) {
        const bool tabled = tables && row < tables->parallels.size();
        const RowScan<Residual> scan{residual, nodes, tabled ? tables->parallels[row] : parallelAt(lat, 0),
                                     certainSign};
        const RowSkip skip(lineSkip, scan.row);
        anchors.beginRow(tabled ? tables->gaps[row] : rowGap(previousRow, scan.row), skip);
        previousRow = scan.row;
        const RowCrossings found = scanRow(scan, skip, anchors, lonMax, step,
                                           nodes.cellOf(guessCrossing(lastCrossing, crossingBefore)));
        if (found.count > 0) rows.push_back({lat, found.lonA, found.lonB});
        crossingBefore = lastCrossing;
        lastCrossing = found.lonA;
        const double next = lat + step;
        // A latitude so large that the step no longer moves it would sweep for ever.
        if (next == lat) break;
        lat = next;
        if (!(lat <= latMax)) break;
    }
    return rows;
}

}  // namespace
}  // namespace twostar
