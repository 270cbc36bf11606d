#include "check/reach.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geodesy/constants.h"
#include "models/vector3.h"
#include "numerics/numerics.h"

namespace twostar {

namespace {

// The nodes the surface is sampled at: every 5 degrees of latitude from pole
// to pole and of longitude all round.
constexpr double kGridStep = 5;  // degrees
constexpr int kRows = 37, kColumns = 72;
static_assert((kRows - 1) * kGridStep == 180 && kColumns * kGridStep == 360);

// The longest chord from a surface point to its nearest node: half a step of
// latitude and half a step of longitude away, each an arc of at most the
// largest radius of curvature of the ellipsoid, a / sqrt(1 - e^2) (that of
// the meridian at the poles, which no prime vertical exceeds), times its angle.
double nodeDistance() {
    return kEquatorialRadius / std::sqrt(kOneMinusEccentricitySquared) * kGridStep * kDegToRad;
}

template <class F>
Span overNodes(const F &f) {
    std::array<double, kColumns> cosLon, sinLon;
    for (int j = 0; j < kColumns; ++j) {
        cosLon[j] = std::cos(j * kGridStep * kDegToRad);
        sinLon[j] = std::sin(j * kGridStep * kDegToRad);
    }
    Span s = {kInfinity, -kInfinity};
    for (int i = 0; i < kRows; ++i) {
        const Parallel row = parallelAt(-90 + i * kGridStep, 0);
        for (int j = 0; j < kColumns; ++j) {
            const double value = f(onParallel(row, cosLon[j], sinLon[j]));
            s.low = std::min(s.low, value);
            s.high = std::max(s.high, value);
        }
    }
    return s;
}

// Every value over the surface, from those at the nodes: a chord of length d
// inside the ellipsoid changes the quantity by at most lipschitz * d, and no
// two points anywhere differ by more than variation. The slack covers the
// rounding of the bound, and a part of the variation that of the values.
Span enclosure(const Span &nodes, double lipschitz, double variation) {
    const double margin = kSlack * lipschitz * nodeDistance() + (kSlack - 1) * variation;
    return {std::max(nodes.low - margin, nodes.high - variation),
            std::min(nodes.high + margin, nodes.low + variation)};
}

// The least distance from a point inside the ellipsoid to a satellite farther
// out than a: its radius less a.
double clearance(const EcefVector &satellite) { return lengthForward(satellite) - kEquatorialRadius; }

}  // namespace

Span timeDifferenceSpan(const Geometry &g) {
    const TdoaResidual difference(g, 0, 0);  // pathDifference(E) - pathDifference(refSite)
    // The point enters as |P2 - E| - |P1 - E|, within +-|P2 - P1| anywhere,
    // with the gradient u2 - u1 (the unit vectors from the satellites):
    // |u2 - u1| <= 2 |P2 - P1| / max(|E - P1|, |E - P2|), and at most 2.
    const double baseline = lengthForward(minus(g.p2, g.p1));
    const double lipschitz = std::min(2.0, 2 * baseline / std::max(clearance(g.p1), clearance(g.p2)));
    const Span path = enclosure(overNodes(difference), lipschitz, 2 * baseline);
    return {path.low / kSpeedOfLight, path.high / kSpeedOfLight};
}

Span frequencyDifferenceSpan(const Geometry &g, double fUpTarget, double fDownTarget, double fUpRef,
                             double fDownRef) {
    const FdoaResidual difference(g, 0, 0, fUpTarget, fDownTarget, fUpRef, fDownRef);
    // The point enters as (V2 . u2 - V1 . u1) fUp / c, each V . u within
    // +-|V|, with the gradient (V - (V . u) u) / r, at most |V| / r.
    const double scale = fUpTarget / kSpeedOfLight;
    const double speed1 = lengthForward(g.v1), speed2 = lengthForward(g.v2);
    const double lipschitz = (speed1 / clearance(g.p1) + speed2 / clearance(g.p2)) * scale;
    return enclosure(overNodes(difference), lipschitz, 2 * (speed1 + speed2) * scale);
}

Finding unreachableFinding(int code, double measured, const Span &reachable, std::span<const int> powers) {
    const auto reached = [&](double x) { return reachable.low <= x && x <= reachable.high; };
    if (reached(measured)) return std::nullopt;
    const int fits = fittingPower(powers, [&](double scale) { return reached(measured * scale); });
    return findingOf(code, measured, measured < reachable.low ? reachable.low : reachable.high, fits);
}

Finding wideSigmaFinding(int code, double sigma, const Span &reachable, std::span<const int> powers) {
    const double width = reachable.high - reachable.low;
    if (sigma <= width) return std::nullopt;
    const int fits = fittingPower(powers, [&](double scale) { return sigma * scale <= width; });
    return findingOf(code, sigma, width, fits);
}

}  // namespace twostar
