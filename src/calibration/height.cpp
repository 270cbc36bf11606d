/*
 * Solves three equations for the three Earth-centred coordinates of a point: both measurement
 * residuals and the height error brought to zero. Newton steps run for a fixed number of passes,
 * and only the point they end at is judged, by its residuals and by the elevation of both
 * satellites.
 */
#include "calibration/height.h"

#include <cmath>

#include "calibration/normal.h"
#include "fix/coarse.h"
#include "fix/crossings.h"
#include "fix/matrix3.h"
#include "fix/refine.h"
#include "fix/tolerance.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "models/vector3.h"
#include "models/visibility.h"
#include "numerics/numerics.h"
#include "quality/sensitivity.h"

namespace twostar {

namespace {


// Serves both a matrix that cannot be inverted and an end point that is not finite; passes is the
// last pass that still moved.
FixSolution withoutPoint(int passes) {
    return {{kNoSolution, kNoSolution, kNoSolution}, kInfinity, kInfinity, passes, TWOSTAR_FIX_SINGULAR};
}

}  // namespace

FixSolution atHeight(const FixSolution &s, const Measurement &m, double height, double mask) {
    if (!hasPoint(s)) return s;
    const auto [tdoa, fdoa] = residualsOf(m);
    const Geometry &g = tdoa.geometry;
    // Only the height is replaced, so the first pass starts with a height error near zero.
    EcefVector x = geoToEcef({s.point.lon, s.point.lat, height});
    int lastMove = 0;
    for (int pass = 0; pass < kHeightPasses; ++pass) {
        const GeoPoint p = ecefToGeo(x);
        const PointGradients gradients = pointGradients(g, m.fUpTarget, x);
        // The geodetic height grows along the ellipsoid's normal at the point.
        const EcefVector up = upAt(p);
        // The rows follow the order of r below; invert3 leaves the inverse in j, which then
        // multiplies r.
        Matrix3 j = {gradients.tdoa.x, gradients.tdoa.y, gradients.tdoa.z, gradients.fdoa.x, gradients.fdoa.y,
                     gradients.fdoa.z, up.x,             up.y,             up.z};
        if (!invert3(j)) return withoutPoint(lastMove);
        const double r[3] = {tdoa(x), fdoa(x), p.height - height};
        const EcefVector next = {x.x - (j[0] * r[0] + j[1] * r[1] + j[2] * r[2]),
                                 x.y - (j[3] * r[0] + j[4] * r[1] + j[5] * r[2]),
                                 x.z - (j[6] * r[0] + j[7] * r[1] + j[8] * r[2])};
        // Not a number counts as a move: such a point never settles.
        if (!(std::fabs(next.x - x.x) <= kSettledMove && std::fabs(next.y - x.y) <= kSettledMove &&
              std::fabs(next.z - x.z) <= kSettledMove))
            lastMove = pass + 1;
        x = next;
    }
    const GeoPoint point = ecefToGeo(x);
    if (!(std::isfinite(point.lon) && std::isfinite(point.lat) && std::isfinite(point.height)))
        return withoutPoint(lastMove);
    // Taken afresh, since the r of the last pass belongs to the point before its step.
    const double tdoaResidual = tdoa(x), fdoaResidual = fdoa(x);
    const ResidualTolerance tolerance = residualTolerance(m.sigmas, tdoa, fdoa, x);
    const bool settled = std::fabs(tdoaResidual) <= tolerance.tdoa && std::fabs(fdoaResidual) <= tolerance.fdoa;
    const bool seen = aboveMask(elevation(point, x, g.p1), mask) && aboveMask(elevation(point, x, g.p2), mask);
    // Visibility comes first: a point below the mask is NOT_VISIBLE even when its residuals are
    // within tolerance.
    const int status = !seen ? TWOSTAR_FIX_NOT_VISIBLE : settled ? TWOSTAR_FIX_FOUND : TWOSTAR_FIX_NOT_CONVERGED;
    return {point, tdoaResidual, fdoaResidual, lastMove, status};
}

}  // namespace twostar
