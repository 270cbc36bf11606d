// First derivatives of the two residuals: with respect to the emitter point,
// and with respect to the states of the two satellites.
#pragma once

#include "models/models.h"

namespace twostar {

// The carrier frequencies of one fix, in one common unit.
struct Carriers {
    double upTarget, downTarget;  // the target signal's uplink and downlink
    double upRef, downRef;        // the reference signal's
};

// Gradients of the two residuals with respect to the emitter's ECEF position.
struct PointGradients {
    EcefVector tdoa;  // metres per metre
    EcefVector fdoa;  // frequency unit per metre
};

PointGradients pointGradients(const Geometry &geometry, double upTarget, const EcefVector &point);

// The gradient of one scalar with respect to both satellites' states.
struct SatelliteGradient {
    EcefVector position1, velocity1;  // per metre, per metre per second
    EcefVector position2, velocity2;
};

struct SatelliteGradients {
    SatelliteGradient tdoa;  // of the path difference or residual, metres
    SatelliteGradient fdoa;  // of the Doppler difference or residual, frequency unit
};

// Of pathDifference and dopplerDifference(at; up, down): one term of a residual.
SatelliteGradients termSatelliteGradients(const Geometry &geometry, const EcefVector &at, double up,
                                          double down);

// The target's and the reference's term of both residuals, each on its own.
struct ResidualTerms {
    SatelliteGradients target, reference;
};

ResidualTerms residualTerms(const Geometry &geometry, const Carriers &carriers, const EcefVector &point);

// Of the residuals themselves: target term minus reference term, in which the
// parts common to both cancel.
SatelliteGradients residualSatelliteGradients(const ResidualTerms &terms);

}  // namespace twostar
