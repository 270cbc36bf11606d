// Why stepping over cells keeps every bit.
//
// A cell can record something only if the residual is zero at one of its ends
// or its two end residuals have opposite signs; bisection happens only in
// such a cell. If the computed residuals at the nodes k+1 ... k+g all have the
// sign of the one at node k, are not zero and are not NaN, the cells k ...
// k+g-1 record nothing and the scan may go on at node k+g with the residual
// evaluated there: the result is the one of visiting every cell.
//
// The computed residual at a grid point is f(E~) + err with f the exact
// residual, E~ the computed point, |err| <= delta. The grid points of a row
// lie on a parallel circle of radius R; two of them at longitudes (radians)
// l1, l2 are at most R |l1 - l2| apart, and the computed points are within
// kPointError of the exact ones. The chord between any two grid points stays
// inside the ball of radius a about the centre. Along it:
//  - the time-difference residual is |P2 - E| - |P1 - E| + const, with
//    gradient u2 - u1 (the unit vectors from the satellites to E). With theta
//    the angle between them, |P1 - P2|^2 = (r1 - r2)^2 + 4 r1 r2 sin^2(theta/2)
//    >= (r1 + r2)^2 sin^2(theta/2), so |u2 - u1| = 2 sin(theta/2) <=
//    2 |P2 - P1| / (r1 + r2), and never more than 2; r_i >= |P_i| - a.
//  - the frequency-difference residual's point terms are (V_i . u_i) fUp / c,
//    whose gradients (V_i - (V_i . u_i) u_i) / r_i are at most |V_i| / r_i.
// So |rho(node j) - rho(node k)| <= L R |l_j - l_k| + 2 L kPointError + 2 delta,
// and a node j with L R |l_j - l_k| + margin < |rho(node k)| keeps the sign.
//
// Inside one cell the bisection needs only the signs of the residual at its
// midpoints. As a function of the longitude l (radians) the residual f(E(l))
// has the second derivative E'^T H E' + grad . E'' with |E'| = |E''| = R, so
// it is at most C = K R^2 + L R where K bounds the norm of the Hessian H.
// For the time-difference residual H = H2 - H1 with H_i = (I - u_i u_i^T) / r_i
// the Hessian of |P_i - E|, so |H| <= 1/r1 + 1/r2; and as
// H2 - H1 = I (1/r2 - 1/r1) - u1 u1^T (1/r2 - 1/r1) - (u2 (u2 - u1)^T +
// (u2 - u1) u1^T) / r2 with |1/r2 - 1/r1| <= |P2 - P1| / (r1 r2), also
// |H| <= 4 |P2 - P1| / r^2 for r the smaller distance. It is
// fUp / c * sum 3 |V_i| / r_i^2 for the frequency
// residual (the Hessian of V . u is -(u q^T + q u^T + (V . u)(I - u u^T) / r) / r
// with q its gradient). The straight line through the end values of a cell of
// width h is then within C h^2 / 8 of f, and the computed residuals are
// within the margin of f at their points.
//
// With the derivative d of the residual at node k known to within e, Taylor's
// theorem gives f(l_k + t) >= f(l_k) + (d - e) t - C t^2 / 2 for t >= 0 (for a
// positive residual; a negative one is mirrored), so the nodes up to the
// positive root of |rho| - margin + (d - e) t - C t^2 / 2 keep the sign too.
// delta is taken a hundred times and more above a rounding analysis of the
// residual's operations; the bound is switched off where that analysis does
// not hold (values that are not finite or too large, a satellite on or
// inside the Earth for the frequency line).
#include "lines/skip_bound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "geodesy/constants.h"
#include "models/vector3.h"
#include "numerics/numerics.h"

namespace twostar {

namespace {

// The error of a computed residual per unit of the magnitudes it sums. A
// rounding analysis of the dozen operations gives some 1e-15; the worst
// measured against long double over 400,000 grid points of 2,000 scenarios,
// unusual geometries included, is 1.1e-16 (time) and 4.7e-17 (frequency):
// a factor of safety of 900.
constexpr double kRelativeRounding = 1e-13;
// Underflow to subnormal numbers: a product that underflows errs by at most
// 2^-1075 = 2.5e-324, times the factor it is multiplied by afterwards (below
// kMaxScale); this allowance times (1 + that factor) covers it 4e33 times.
constexpr double kAbsoluteRounding = 1e-290;
// Metres between a computed grid point and the exact point of its computed
// longitude: measured at most 3.8e-9 m for longitudes within 360 degrees and
// 9.1e-8 m within kMaxSkipLongitude, a factor of safety of 22 at the worst.
constexpr double kPointError = 2e-6;
constexpr double kMaxMagnitude = 1e15;       // metres or m/s: squares stay far from overflow
constexpr double kMaxScale = 1e100;          // of residuals and their bounds, far from overflow
// Range of the scaled slope and curvature of the second-order bound: their
// squares and products stay far from underflow and overflow.
constexpr double kMinTame = 1e-100, kMaxTame = 1e100;
// No grid point lies farther from the centre than the equatorial radius.
constexpr double kOuterRadius = kEquatorialRadius * kSlack;

// Distance no point of the Earth's surface comes closer to a satellite than.
// A length for the bounds: no square underflows or overflows on the way.
double norm(const EcefVector &v) { return std::hypot(v.x, std::hypot(v.y, v.z)); }

double reach(const EcefVector &p) { return norm(p) / kSlack - kOuterRadius; }

bool saneVector(const EcefVector &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           norm(v) < kMaxMagnitude;
}

bool saneGeometry(const Geometry &g) {
    return saneVector(g.p1) && saneVector(g.p2) && saneVector(g.v1) && saneVector(g.v2) &&
           saneVector(g.station1) && saneVector(g.station2) && saneVector(g.refSite);
}

// amplification: the largest factor a product that underflowed is multiplied
// by afterwards (the carrier over c in the Doppler terms), which scales its
// absolute rounding error.
SkipBound finish(double lipschitz, double curvature, double gradientTerms, double sumOfMagnitudes,
                 double amplification) {
    // The rounding analysis assumes that nothing overflows, in the residual
    // or in the bounds computed from it (squares of slopes among them).
    if (!(sumOfMagnitudes < kMaxScale && lipschitz < kMaxScale && gradientTerms < kMaxScale &&
          amplification < kMaxScale))
        return {};
    const double absolute = kAbsoluteRounding * (1 + amplification);
    const double delta = kRelativeRounding * sumOfMagnitudes + absolute;
    const double margin = 2 * delta + 2 * lipschitz * kPointError;
    return {true, lipschitz, margin, curvature < kMaxScale ? curvature : kInfinity, gradientTerms, absolute};
}

}  // namespace

SkipBound skipBound(const TdoaResidual &rho) {
    const Geometry &g = rho.geometry;
    if (!saneGeometry(g)) return {};
    const double reaches = std::max(0.0, reach(g.p1)) + std::max(0.0, reach(g.p2));
    const double spread = 2 * norm(minus(g.p2, g.p1)) * kSlack;
    const double lipschitz = reaches > 0 ? std::min(2.0, spread / reaches) : 2.0;
    const double reach1 = reach(g.p1), reach2 = reach(g.p2);
    const double nearest = std::min(reach1, reach2);
    const double curvature = nearest > 0 ? std::min(1 / reach1 + 1 / reach2, 2 * spread / (nearest * nearest))
                                         : kInfinity;
    const double magnitudes = 2 * (norm(g.p1) + norm(g.p2) + 2 * kOuterRadius) +
                              rho.station1Leg + rho.station2Leg + std::fabs(rho.refPathDifference) +
                              std::fabs(rho.measuredPath);
    return finish(lipschitz, curvature, 2, magnitudes, 0);
}

SkipBound skipBound(const FdoaResidual &rho) {
    const Geometry &g = rho.geometry;
    if (!saneGeometry(g) || !std::isfinite(rho.fUpTarget)) return {};
    const double reach1 = reach(g.p1), reach2 = reach(g.p2);
    if (!(reach1 > 1 && reach2 > 1)) return {};
    const double speed1 = norm(g.v1) * kSlack, speed2 = norm(g.v2) * kSlack;
    const double scale = std::fabs(rho.fUpTarget) / kSpeedOfLight * kSlack;
    const double lipschitz = scale * (speed1 / reach1 + speed2 / reach2);
    const double curvature = scale * 3 * (speed1 / (reach1 * reach1) + speed2 / (reach2 * reach2)) * kSlack;
    // The unit vectors lose digits as the satellite nears the surface.
    const double unitError1 = (norm(g.p1) + kOuterRadius) / reach1 + 1;
    const double unitError2 = (norm(g.p2) + kOuterRadius) / reach2 + 1;
    const double magnitudes = scale * (speed1 * unitError1 + speed2 * unitError2) * 4 +
                              std::fabs(rho.station1Shift) + std::fabs(rho.station2Shift) +
                              std::fabs(rho.refDopplerDifference) + std::fabs(rho.measuredDoppler);
    return finish(lipschitz, curvature, lipschitz, magnitudes, scale);
}

LineSkip::LineSkip(const SkipBound &bound, double spacing)
    : bound(bound),
      cell(spacing * kDegToRad * kSlack),
      nodesPerRadian(1 / (cell * kSlack)),
      slopeRounding(kRelativeRounding * bound.gradientTerms) {}

RowSkip::RowSkip(const LineSkip &line, const Parallel &row) {
    const SkipBound &bound = line.bound;
    const double radius = row.radius * std::fabs(row.cosLat) * kSlack;
    const double cell = line.cell;
    lipschitz_ = bound.lipschitz;
    perCell_ = bound.lipschitz * radius * cell;
    margin_ = bound.margin;
    enabled_ = bound.enabled && std::isfinite(perCell_);
    cell_ = cell;
    // Reciprocals shrunk against their own rounding; the cell's is the line's.
    cellsPerUnit_ = 1 / (perCell_ * kSlack);
    nodesPerRadian_ = line.nodesPerRadian;
    secondDerivative_ = (bound.curvature * radius * radius + bound.lipschitz * radius) * kSlack;
    interpolationSlack_ = secondDerivative_ * cell * cell / 8 * kSlack + margin_;
    slopeError_ = line.slopeRounding * radius +
                  (bound.curvature * radius + bound.lipschitz) * 2 * kPointError + bound.absoluteError * radius;
    if (!enabled_ || !std::isfinite(interpolationSlack_) || !std::isfinite(slopeError_)) {
        interpolationSlack_ = kInfinity;
        secondDerivative_ = kInfinity;
    }
}

int RowSkip::safeNodes(double rho, double slope) const {
    if (!enabled_ || std::isinf(rho)) return 0;
    // safeNodesAway(rho, 0)'s clearance: enabled, the Lipschitz constant is
    // finite, so the distance term it subtracts is zero.
    const double clear = std::fabs(rho) - margin_;
    if (!(clear > 0)) return 0;
    const int alongRow = clampNodes(clear * cellsPerUnit_);
    if (!(secondDerivative_ < kInfinity)) return alongRow;
    // In units of the clearance, and only where no square below can underflow
    // or overflow: a root lost to underflow would reach too far.
    // One reciprocal for both: its rounding is far inside the slack of nodesPerRadian_.
    const double perClear = 1 / clear;
    const double away = ((rho > 0 ? slope : -slope) - slopeError_) * perClear;  // per radian, away from zero
    const double bend = secondDerivative_ * perClear;                           // per square radian
    const auto tame = [](double x) { return x == 0 || (std::fabs(x) > kMinTame && std::fabs(x) < kMaxTame); };
    if (!tame(away) || !tame(bend)) return alongRow;
    // Heading for zero nearly as fast as the first bound allows, the second adds nothing.
    if (away * cell_ * clear < -0.5 * perCell_) return alongRow;
    const double root = std::sqrt(away * away + 2 * bend);
    // The positive root of 1 + away t - bend t^2 / 2, in the form that does not cancel.
    const double reach = away < 0 ? 2 / (root - away) : bend > 0 ? (away + root) / bend : kInfinity;
    const double nodes = reach * nodesPerRadian_;
    return nodes > alongRow ? clampNodes(nodes) : alongRow;
}


}  // namespace twostar
