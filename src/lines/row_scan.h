// One row of a line as the scan sees it: the residual at the row's grid
// points, exactly or near a node.
#pragma once

#include <limits>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "lines/longitude_nodes.h"
#include "models/models.h"

namespace twostar {

// Residuals below this are not used for their sign alone: the product of
// two of them could underflow, and the plain scan would then see no sign
// change. Two residuals of at least 1e-140 multiply to at least 1e-280, far
// above the smallest normal double (2.2e-308).
inline constexpr double kTinyResidual = 1e-140;

// How far from a node RowScan::nearNode places a point well inside the skip
// bound's allowance for a grid point (2e-6 m): the series' first omitted
// terms, delta^7 / 7! and delta^8 / 8!, move the point by 6e-10 m at a degree
// (3e-9 m measured against long double), but by 1.3e-6 m at 3 degrees and
// 1.7 km at 60.
inline constexpr double kNearNodeReach = 1;  // degrees

template <class Residual>
struct RowScan {
    const Residual &residual;
    const LongitudeNodes &nodes;
    const Parallel row;
    // An approximate residual beyond this in magnitude has the sign of the
    // exact one, which is at least kTinyResidual in magnitude.
    const double certainSign;

    double at(const LongitudeNode &node) const { return residual(onParallel(row, node.cosLon, node.sinLon)); }

    // The residual at node k with its derivative along the row (per radian of
    // longitude); beyond the table the trigonometry is done here and the
    // derivative is left unknown.
    ResidualSample sampleAt(int k, double lon) const {
        if (k >= nodes.size()) return {at(nodeAt(lon)), std::numeric_limits<double>::quiet_NaN()};
        const EcefVector e = onParallel(row, nodes[k].cosLon, nodes[k].sinLon);
        return residual.sample(e, {-e.y, e.x, 0});
    }

    // The residual at lon within kNearNodeReach of node start, with the
    // cosine and sine of lon from those of start by the angle-sum formulas
    // and short Taylor series.
    double nearNode(const LongitudeNode &start, double lon) const {
        const double delta = lon * kDegToRad - start.lon * kDegToRad;
        const double d2 = delta * delta;
        const double sinDelta = delta * (1 - d2 / 6 * (1 - d2 / 20));
        const double cosDelta = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
        return at({lon, start.cosLon * cosDelta - start.sinLon * sinDelta,
                   start.sinLon * cosDelta + start.cosLon * sinDelta});
    }
};

}  // namespace twostar
