#include "fix/tolerance.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The path lengths and constant terms the time-difference residual adds up, metres.
double pathMagnitude(const TdoaResidual &tdoa, const EcefVector &e) {
    const Geometry &g = tdoa.geometry;
    return lengthForward(minus(g.p1, e)) + lengthForward(minus(g.p2, e)) + tdoa.station1Leg +
           tdoa.station2Leg + std::fabs(tdoa.refPathDifference) + std::fabs(tdoa.measuredPath);
}

// The Doppler terms the frequency-difference residual adds up, Hz; an
// uplink leg by the satellite's full speed, which bounds its dot product.
double dopplerMagnitude(const FdoaResidual &fdoa) {
    const Geometry &g = fdoa.geometry;
    return (lengthForward(g.v1) + lengthForward(g.v2)) * std::fabs(fdoa.fUpTarget) / kSpeedOfLight +
           std::fabs(fdoa.station1Shift) + std::fabs(fdoa.station2Shift) +
           std::fabs(fdoa.refDopplerDifference) + std::fabs(fdoa.measuredDoppler);
}

double toleranceOf(double residualSigma, double magnitude) {
    return residualSigma > 0 ? kSigmaShare * residualSigma : kRoundingUnits * kEpsilon * magnitude;
}

}  // namespace

ResidualTolerance residualTolerance(const ErrorSigmas &sigmas, const TdoaResidual &tdoa,
                                    const FdoaResidual &fdoa, const EcefVector &point) {
    return {toleranceOf(kSpeedOfLight * sigmas.timeDifference * std::numbers::sqrt2, pathMagnitude(tdoa, point)),
            toleranceOf(sigmas.frequencyDifference * std::numbers::sqrt2, dopplerMagnitude(fdoa))};
}

}  // namespace twostar
