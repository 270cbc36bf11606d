// The quality of a solution: residuals, crossing angle, error ellipse, CEP50.
#pragma once

#include <cmath>

#include "models/models.h"
#include "quality/ellipse.h"
#include "quality/sensitivity.h"
#include "twostar.h"

namespace twostar {

// Sine of the crossing angle below which the rounding of the gradients, not
// the geometry, decides it: the lines count as parallel.
inline constexpr double kParallelSine = 1e-12;

// The four measurements of one fix: seconds and the carriers' unit.
struct Measurements {
    double dtoTarget, dfoTarget, dtoRef, dfoRef;
};

// East and north unit vectors of the local horizontal plane at a point.
struct HorizontalFrame {
    EcefVector east, north;
};

HorizontalFrame horizontalFrame(const GeoPoint &point);

// The residuals' gradients on the horizontal plane: how far each residual
// moves per metre east and per metre north of the point.
struct SurfaceJacobian {
    double tdoaEast, tdoaNorth;
    double fdoaEast, fdoaNorth;
};

SurfaceJacobian surfaceJacobian(const Geometry &geometry, double upTarget, const GeoPoint &point);

// The covariance of the two residuals (xx time m^2, xy time x frequency, yy
// frequency^2) from the measurement errors and, through the given satellite
// gradients, the satellites' state errors.
Symmetric2 residualCovariance(const SatelliteGradients &gradients, const ErrorSigmas &sigmas);

// The covariance (east, north; m^2) of the horizontal position error that
// offsets residual errors of covariance residuals; a must be regular.
Symmetric2 positionCovariance(const SurfaceJacobian &a, const Symmetric2 &residuals);

// No ellipse: +infinity for every magnitude, 0 for both angles.
FixQuality unresolvedQuality(int status);

FixQuality assessFix(const Geometry &geometry, const Measurements &measured, const Carriers &carriers,
                     const GeoPoint &point, const ErrorSigmas &sigmas);

}  // namespace twostar
