// How far along a row a residual is guaranteed to keep its sign, so that the
// row scan can step over cells that cannot hold a crossing.
#pragma once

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
};

SkipBound skipBound(const TdoaResidual &residual);
SkipBound skipBound(const FdoaResidual &residual);

// The bound along one row of cells of the given width in degrees.
class RowSkip {
public:
    RowSkip(const SkipBound &bound, const Parallel &row, double step);
    // How many nodes after one with residual rho are sure to have a residual
    // of the same sign, not zero: the cells between them hold no crossing.
    int safeNodes(double rho) const;

    // How far the computed residual inside a cell can be from the straight
    // line through the computed residuals at its ends, apart from the
    // rounding of that line itself; infinite where the bound is off.
    double interpolationSlack() const { return interpolationSlack_; }

private:
    bool enabled_;
    double perCell_;  // residual units a cell can change the residual by
    double margin_;
    double interpolationSlack_;
};

// Beyond this the spacing of accumulated longitudes drifts from the step.
inline constexpr double kMaxSkipLongitude = 1e4;  // degrees

}  // namespace twostar
