/*
 * Seeks the position where the time-difference, frequency-difference and ellipsoid residuals
 * vanish together. Each pass linearises all three at the current x, solves for a step and
 * subtracts it, so the next pass starts from the moved point. refineFix keeps only the position
 * and converts it back to geodetic.
 */
#include "fix/refine.h"

#include <cmath>

#include "fix/matrix3.h"
#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

Refinement refine(const TdoaResidual &tdoa, const FdoaResidual &fdoa, const GeoPoint &start) {
    const Geometry &g = tdoa.geometry;
    const EcefVector &p1 = g.p1, &p2 = g.p2, &v1 = g.v1, &v2 = g.v2;
    // Only the uplink leg moves with the emitter, so only its frequency enters.
    const double k = fdoa.fUpTarget * -1 / kSpeedOfLight;
    EcefVector x = geoToEcef(start);
    int lastMove = 0;
    double jacobian[9], transposed[9], normal[9], solution[9];
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        const EcefVector d1 = minus(x, p1), d2 = minus(x, p2);
        const double inverse1 = 1 / lengthBackward(d1), inverse2 = 1 / lengthBackward(d2);
        const EcefVector u1 = scaled(d1, inverse1), u2 = scaled(d2, inverse2);
        const double g0 = tdoa(x);
        // Zero on the ellipsoid and in metres, but growing about twice as fast as the height: 1000
        // m above the equator gives roughly 2000.
        const double g2 = (x.x * x.x + x.y * x.y) / kEquatorialRadius + x.z * x.z / kPolarTerm -
                          kEquatorialRadius;
        const EcefVector q1 = closingGradient(v1, u1, inverse1), q2 = closingGradient(v2, u2, inverse2);
        const double g1 = fdoa(x);
        const double rows[9] = {u2.x - u1.x,        u2.y - u1.y,        u2.z - u1.z,
                                k * (q1.x - q2.x),  k * (q1.y - q2.y),  k * (q1.z - q2.z),
                                x.x * kTwoOverA,    x.y * kTwoOverA,    2 * x.z / kPolarTerm};
        for (int i = 0; i < 9; ++i) {
            jacobian[i] = rows[i];
            // Row-major, so entry 5 (row 1, column 2) goes to 3 * 2 + 1 = 7.
            transposed[3 * (i % 3) + i / 3] = rows[i];
        }
        matMul3(transposed, jacobian, normal);
        // On success normal holds its own inverse, which the next product needs; on failure x is
        // still the point this pass started from.
        if (!invert3(normal)) return {x, lastMove, true};
        matMul3(normal, transposed, solution);
        const double *m = solution;
        // The columns of m follow the order of rows, so g0, g1 and g2 must keep it too.
        const EcefVector next = {x.x - (g0 * m[0] + g1 * m[1] + g2 * m[2]),
                                 x.y - (g0 * m[3] + g1 * m[4] + g2 * m[5]),
                                 x.z - (g0 * m[6] + g1 * m[7] + g2 * m[8])};
        // Not a number counts as a move: such a point never settles.
        if (!(std::fabs(next.x - x.x) <= kSettledMove && std::fabs(next.y - x.y) <= kSettledMove &&
              std::fabs(next.z - x.z) <= kSettledMove))
            lastMove = pass + 1;
        x = next;
    }
    return {x, lastMove, false};
}

std::optional<GeoPoint> refineFix(const TdoaResidual &tdoa, const FdoaResidual &fdoa,
                                  const GeoPoint &start) {
    const Refinement refined = refine(tdoa, fdoa, start);
    // A position still moving at the last pass is returned as well.
    if (refined.singular) return std::nullopt;
    return ecefToGeo(refined.position);
}

}  // namespace twostar
