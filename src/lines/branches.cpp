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

RowPoints pointsOf(const LineRow &row) {
    if (row.lonB == kAbsent) return {1, {row.lonA, row.lonA}};
    return {2, {std::min(row.lonA, row.lonB), std::max(row.lonA, row.lonB)}};
}

// For each crossing of the lower of two adjacent rows, the crossing of the
// upper row its branch goes on to, or -1. Branches do not cross, so equal
// counts join in order; otherwise one branch leaves by a side of the area
// (or turns) and the nearest two are taken for the one that goes on.
struct StripJoins {
    int up[2] = {-1, -1};
};

StripJoins joinsAcross(const RowPoints &low, const RowPoints &high) {
    StripJoins joins;
    if (low.count == high.count) {
        for (int k = 0; k < low.count; ++k) joins.up[k] = k;
    } else if (low.count == 1) {
        joins.up[0] = std::fabs(high.lon[0] - low.lon[0]) <= std::fabs(high.lon[1] - low.lon[0]) ? 0 : 1;
    } else {
        joins.up[std::fabs(low.lon[0] - high.lon[0]) <= std::fabs(low.lon[1] - high.lon[0]) ? 0 : 1] = 0;
    }
    return joins;
}

bool negative(double rho) { return rho < 0; }

template <class Residual>
class BranchTracer {
public:
    BranchTracer(double step, const Residual &residual, std::vector<LinePiece> &pieces)
        : step_(step), residual_(residual), pieces_(pieces) {}

    // The branch from one sample to another through the strip of latitudes
    // low..high it stays in: straight where it spans a step of longitude or
    // less, else through its crossings of the columns in between.
    void join(const PlanePoint &from, const PlanePoint &to, double low, double high) {
        const double span = to.lon - from.lon;
        const double cells = std::ceil(std::fabs(span) / step_);
        if (!(cells > 1)) {
            pieces_.push_back({from, to});
            return;
        }
        const int count = static_cast<int>(cells);
        std::optional<PlanePoint> last = from;
        for (int k = 1; k <= count; ++k) {
            std::optional<PlanePoint> next;
            if (k == count) {
                next = to;
            } else {
                const double lon = from.lon + span * k / count;
                if (const std::optional<double> lat = columnCrossing(lon, low, high)) next = PlanePoint{lon, *lat};
            }
            if (last && next) pieces_.push_back({*last, *next});
            last = next;
        }
    }

private:
    double at(double lat, const LongitudeNode &node) const {
        return residual_(onParallel(parallelAt(lat, 0), node.cosLon, node.sinLon));
    }

    // Where the residual changes sign on the meridian lon between latitudes
    // low and high, bisected as finely as a row's crossings; none where the
    // ends have one sign (or are not numbers).
    std::optional<double> columnCrossing(double lon, double low, double high) const {
        const LongitudeNode node = nodeAt(lon);
        const double rhoLow = at(low, node), rhoHigh = at(high, node);
        if (rhoLow == 0) return low;
        if (rhoHigh == 0) return high;
        if (std::isnan(rhoLow) || std::isnan(rhoHigh) || negative(rhoLow) == negative(rhoHigh)) return std::nullopt;
        const bool lowNegative = negative(rhoLow);
        double mid = low;
        for (int pass = 0; pass < kBisections; ++pass) {
            mid = (low + high) * 0.5;
            const double rho = at(mid, node);
            if (rho == 0 || std::isnan(rho)) break;  // as close as this column gets
            if (negative(rho) == lowNegative)
                low = mid;
            else
                high = mid;
        }
        return mid;
    }

    double step_;
    const Residual &residual_;
    std::vector<LinePiece> &pieces_;
};

template <class Residual>
std::vector<LinePiece> piecesOf(const SearchArea &area, double step, const std::vector<LineRow> &rows,
                                const Residual &residual) {
    std::vector<LinePiece> pieces;
    BranchTracer<Residual> tracer(step, residual, pieces);
    bool joinedBelow[2] = {false, false};  // this row's crossings, from the row below
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double lat = rows[i].lat;
        const RowPoints here = pointsOf(rows[i]);
        bool joinedAbove[2] = {false, false}, nextJoinedBelow[2] = {false, false};
        // The sweep reaches the next row by adding the step: adjacent rows compare equal.
        if (i + 1 < rows.size() && rows[i + 1].lat == lat + step) {
            const double next = rows[i + 1].lat;
            const RowPoints above = pointsOf(rows[i + 1]);
            const StripJoins joins = joinsAcross(here, above);
            for (int k = 0; k < here.count; ++k) {
                const int up = joins.up[k];
                if (up < 0) continue;
                tracer.join({here.lon[k], lat}, {above.lon[up], next}, lat, next);
                joinedAbove[k] = nextJoinedBelow[up] = true;
            }
        }
        if (here.count == 2) {
            const PlanePoint west = {here.lon[0], lat}, east = {here.lon[1], lat};
            // A turn needs room: the first and last rows' branches may go on outside the area.
            if (!joinedBelow[0] && !joinedBelow[1] && lat > area.latMin)
                tracer.join(west, east, std::max(area.latMin, lat - step), lat);
            if (!joinedAbove[0] && !joinedAbove[1] && lat + step <= area.latMax)
                tracer.join(west, east, lat, lat + step);
        }
        joinedBelow[0] = nextJoinedBelow[0];
        joinedBelow[1] = nextJoinedBelow[1];
    }
    return pieces;
}

}  // namespace

std::vector<LinePiece> branchPieces(const SearchArea &area, double step, const std::vector<LineRow> &rows,
                                    const TdoaResidual &residual) {
    return piecesOf(area, step, rows, residual);
}

std::vector<LinePiece> branchPieces(const SearchArea &area, double step, const std::vector<LineRow> &rows,
                                    const FdoaResidual &residual) {
    return piecesOf(area, step, rows, residual);
}

}  // namespace twostar
