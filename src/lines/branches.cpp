#include "lines/branches.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geodesy/geodesy.h"
#include "lines/lines.h"
#include "lines/longitude_nodes.h"

namespace twostar {

namespace {

// The crossings of one row, west to east.
struct RowPoints {
    int count;
    double lon[2];
};

RowPoints pointsOf(const TracedRow &row) {
    if (!row.hasSecond()) return {1, {row.lonA, row.lonA}};
    return {2, {std::min(row.lonA, row.lonB), std::max(row.lonA, row.lonB)}};
}

// For each crossing of the lower of two adjacent rows, the crossing of the
// upper row its branch goes on to, or -1. Branches do not cross, so equal
// counts join in order; otherwise one branch leaves by a side of the area
// (or turns) and the nearest two are taken for the one that goes on.
struct StripJoins {
    int up[2] = {-1, -1};
};

// Which of two crossings lies nearer to lon: 0 for the first on a tie.
int nearer(const RowPoints &row, double lon) {
    return std::fabs(row.lon[0] - lon) <= std::fabs(row.lon[1] - lon) ? 0 : 1;
}

// Built whole, not slot by slot: the result then stays in registers.
StripJoins joinsAcross(const RowPoints &low, const RowPoints &high) {
    if (low.count == high.count) return {{0, low.count == 2 ? 1 : -1}};
    if (low.count == 1) return {{nearer(high, low.lon[0]), -1}};
    return nearer(low, high.lon[0]) == 0 ? StripJoins{{0, -1}} : StripJoins{{-1, 0}};
}

bool negative(double rho) { return rho < 0; }

template <class Residual>
double residualAt(const Residual &residual, const Parallel &row, const LongitudeNode &node) {
    return residual(onParallel(row, node.cosLon, node.sinLon));
}

// Where the residual changes sign on the meridian of node between the
// parallels of latitudes low and high, bisected as finely as a row's
// crossings; none where the ends share a sign or one is not a number.
template <class Residual>
std::optional<double> columnCrossing(const Residual &residual, const LongitudeNode &node, double low,
                                     const Parallel &lowRow, double high, const Parallel &highRow) {
    const double rhoLow = residualAt(residual, lowRow, node), rhoHigh = residualAt(residual, highRow, node);
    if (rhoLow == 0) return low;
    if (rhoHigh == 0) return high;
    if (std::isnan(rhoLow) || std::isnan(rhoHigh) || negative(rhoLow) == negative(rhoHigh)) return std::nullopt;
    const bool lowNegative = negative(rhoLow);
    double mid = low;
    for (int pass = 0; pass < kBisections; ++pass) {
        mid = (low + high) * 0.5;
        const double rho = residualAt(residual, parallelAt(mid, 0), node);
        if (rho == 0 || std::isnan(rho)) break;  // as close as this column gets
        if (negative(rho) == lowNegative)
            low = mid;
        else
            high = mid;
    }
    return mid;
}

// The columns split a join into this many equal spans of longitude.
double spansAcross(const BranchJoin &join, double step) {
    return std::ceil(std::fabs(join.to.lon - join.from.lon) / step);
}

template <class Residual>
void acrossColumns(const BranchJoin &join, double step, const Residual &residual, std::vector<LinePiece> &pieces) {
    const double span = join.to.lon - join.from.lon;
    const double cells = spansAcross(join, step);
    if (!(cells > 1)) {
        pieces.push_back({join.from, join.to});
        return;
    }
    const Parallel lowRow = parallelAt(join.low, 0), highRow = parallelAt(join.high, 0);
    const int count = static_cast<int>(cells);
    std::optional<PlanePoint> last = join.from;
    for (int k = 1; k <= count; ++k) {
        std::optional<PlanePoint> next;
        if (k == count) {
            next = join.to;
        } else {
            const double lon = join.from.lon + span * k / count;
            if (const std::optional<double> lat =
                    columnCrossing(residual, nodeAt(lon), join.low, lowRow, join.high, highRow))
                next = PlanePoint{lon, *lat};
        }
        if (last && next) pieces.push_back({*last, *next});
        last = next;
    }
}

}  // namespace

RowJoins rowJoins(const SearchArea &area, double step, const std::vector<TracedRow> &rows, std::size_t i) {
    const double lat = rows[i].lat;
    const RowPoints here = pointsOf(rows[i]);
    const bool pair = here.count == 2;
    // Only a pair of crossings can turn, so only a pair asks which of them the row below joins.
    // The sweep reaches the next row by adding the step: adjacent rows compare equal.
    bool joinedBelow[2] = {false, false}, joinedAbove[2] = {false, false};
    if (pair && i > 0 && rows[i - 1].lat + step == lat) {
        const StripJoins below = joinsAcross(pointsOf(rows[i - 1]), here);
        for (int up : below.up)
            if (up >= 0) joinedBelow[up] = true;
    }
    RowJoins joins;
    const PlanePoint west = {here.lon[0], lat}, east = {here.lon[1], lat};
    // A turn needs room: the first and last rows' branches may go on outside the area.
    if (pair && !joinedBelow[0] && !joinedBelow[1] && lat > area.latMin)
        joins.joins[joins.count++] = {west, east, std::max(area.latMin, lat - step), lat};
    if (i + 1 < rows.size() && rows[i + 1].lat == lat + step) {
        const double next = rows[i + 1].lat;
        const RowPoints above = pointsOf(rows[i + 1]);
        const StripJoins strip = joinsAcross(here, above);
        for (int k = 0; k < here.count; ++k) {
            if (strip.up[k] < 0) continue;
            joins.joins[joins.count++] = {{here.lon[k], lat}, {above.lon[strip.up[k]], next}, lat, next};
            joinedAbove[k] = true;
        }
    }
    if (pair && !joinedAbove[0] && !joinedAbove[1] && lat + step <= area.latMax)
        joins.joins[joins.count++] = {west, east, lat, lat + step};
    return joins;
}

std::vector<BranchJoin> branchJoins(const SearchArea &area, double step, const std::vector<TracedRow> &rows, double south,
                                    double north) {
    std::vector<BranchJoin> joins;
    joins.reserve(rows.size());  // about one a row, where a single branch crosses them
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowJoins row = rowJoins(area, step, rows, i);
        for (int k = 0; k < row.count; ++k)
            if (row.joins[k].high >= south && row.joins[k].low <= north) joins.push_back(row.joins[k]);
    }
    return joins;
}

double columnsAcross(const BranchJoin &join, double step) { return std::max(spansAcross(join, step) - 1, 0.0); }

bool runsAlongRows(const BranchJoin &join, double step) { return std::fabs(join.to.lon - join.from.lon) > step; }

void traceAcrossColumns(const BranchJoin &join, double step, const TdoaResidual &residual,
                        std::vector<LinePiece> &pieces) {
    acrossColumns(join, step, residual, pieces);
}

void traceAcrossColumns(const BranchJoin &join, double step, const FdoaResidual &residual,
                        std::vector<LinePiece> &pieces) {
    acrossColumns(join, step, residual, pieces);
}

}  // namespace twostar
