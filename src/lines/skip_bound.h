// How far along a row a residual is guaranteed to keep its sign, so that the
// row scan can step over cells that cannot hold a crossing.
#pragma once

#include <climits>
#include <cmath>

#include "geodesy/geodesy.h"
#include "models/models.h"

namespace twostar {

// A bound for one call: |rho(a) - rho(b)| < lipschitz * |Ea - Eb| + margin for
// the computed residuals at any two grid points a, b of the line.
struct SkipBound {
    bool enabled = false;
    double lipschitz = 0;  // residual units per metre of chord
    double margin = 0;     // residual units, rounding of both evaluations included
    // Bound of the norm of the residual's second derivative on the Earth's
    // surface, residual units per square metre; infinite where none is known.
    double curvature = 0;
    // Sum of the norms of the gradient's terms, per metre: the scale of the
    // rounding of a computed derivative.
    double gradientTerms = 0;
    // Rounding that does not scale with the values: underflowed products.
    double absoluteError = 0;
};

SkipBound skipBound(const TdoaResidual &residual);
SkipBound skipBound(const FdoaResidual &residual);

// A count of nodes, from a real number that may be huge or infinite.
inline int clampNodes(double nodes) {
    constexpr double kMaxNodes = INT_MAX / 2;
    return nodes >= kMaxNodes ? static_cast<int>(kMaxNodes) : static_cast<int>(nodes);
}

// What every row of a line takes alike from its bound and its cells.
struct LineSkip {
    // spacing: the widest distance of two nodes of a row, degrees.
    LineSkip(const SkipBound &bound, double spacing);

    SkipBound bound;
    double cell;            // radians, at least the spacing of two nodes
    double nodesPerRadian;  // 1 / cell, rounded down
    double slopeRounding;   // of a computed derivative, per metre of the row's radius
};

// The bound along one row of a line's cells.
class RowSkip {
public:
    RowSkip(const LineSkip &line, const Parallel &row);
    // How many nodes after one are sure to have a residual of the same sign,
    // not zero, as rho, computed at a grid point distance metres from this
    // row's point at the node's longitude: the cells between them hold no crossing.
    int safeNodesAway(double rho, double distance) const {
        if (!enabled_ || std::isinf(rho)) return 0;
        const double clear = std::fabs(rho) - lipschitz_ * distance - margin_;
        if (!(clear > 0)) return 0;
        return clampNodes(clear * cellsPerUnit_);  // +inf where the residual cannot change
    }
    // The same for a residual rho of this row's node, knowing also its
    // derivative with respect to the longitude in radians: where the residual
    // moves away from zero, or slowly towards it, the second-derivative bound
    // reaches further than the first.
    int safeNodes(double rho, double slope) const;

    // How far the computed residual inside a cell can be from the straight
    // line through the computed residuals at its ends, apart from the
    // rounding of that line itself; infinite where the bound is off.
    double interpolationSlack() const { return interpolationSlack_; }

private:
    bool enabled_;
    double lipschitz_;
    double perCell_;  // residual units a cell can change the residual by
    double margin_;
    double interpolationSlack_;
    double secondDerivative_;  // residual units per square radian along the row
    double slopeError_;        // of a computed derivative, residual units per radian
    double cell_;              // radians, at least the spacing of two nodes
    double cellsPerUnit_;      // 1 / perCell_, rounded down
    double nodesPerRadian_;    // 1 / cell_, rounded down
};

// Beyond this the spacing of accumulated longitudes drifts from the step.
inline constexpr double kMaxSkipLongitude = 1e4;  // degrees

}  // namespace twostar
