// Predicted path and Doppler differences of the two relay paths, and the
// residuals of a candidate point against the reference-calibrated measurements.
#pragma once

#include "geodesy/geodesy.h"
#include "twostar.h"

namespace twostar {

// The fixed inputs of one call: satellites and the ground sites in ECEF.
struct Geometry {
    EcefVector p1, v1, p2, v2;               // satellite positions (m), velocities (m/s)
    EcefVector station1, station2, refSite;  // metres
};

Geometry makeGeometry(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                      const GeoPoint &station2, const GeoPoint &refSite);

// Length of path E -> sat2 -> station 2 minus length of path E -> sat1 ->
// station 1, metres.
double pathDifference(const EcefVector &e, const Geometry &geometry);

// First-order Doppler shift via sat2 minus via sat1, the uplink leg scaled by
// fUp and the downlink leg by fDown, in their unit.
double dopplerDifference(const EcefVector &e, const Geometry &geometry, double fUp, double fDown);

// A residual and its derivative along a direction (per unit of that vector).
struct ResidualSample {
    double value;
    double slope;
};

// Time-difference residual in metres, zero on the time-difference line. The
// terms that do not depend on the point are computed once, by the same
// operations pathDifference uses, so every evaluation keeps its bits.
struct TdoaResidual {
    Geometry geometry;
    double station1Leg;        // |P1 - R1|, metres
    double station2Leg;        // |P2 - R2|, metres
    double refPathDifference;  // metres
    double measuredPath;       // (dtoTarget - dtoRef) * c, metres

    TdoaResidual(const Geometry &geometry, double dtoTarget, double dtoRef);
    double operator()(const EcefVector &e) const;
    // Whether a constant term is not a number, which makes every value NaN.
    bool nowhereANumber() const;
    // The same value with its derivative along direction, which costs little more.
    ResidualSample sample(const EcefVector &e, const EcefVector &direction) const;
};

// Frequency-difference residual in the frequency unit, zero on the line.
struct FdoaResidual {
    Geometry geometry;
    double fUpTarget;
    double station1Shift;         // (V1 . w1) fDownTarget / c, the downlink leg via sat1
    double station2Shift;         // (V2 . w2) fDownTarget / c
    double refDopplerDifference;  // with the reference's own carriers
    double measuredDoppler;       // dfoTarget - dfoRef

    FdoaResidual(const Geometry &geometry, double dfoTarget, double dfoRef, double fUpTarget,
                 double fDownTarget, double fUpRef, double fDownRef);
    double operator()(const EcefVector &e) const;
    bool nowhereANumber() const;
    ResidualSample sample(const EcefVector &e, const EcefVector &direction) const;
};

// Both residuals of one measurement.
struct Residuals {
    TdoaResidual tdoa;
    FdoaResidual fdoa;
};

Residuals residualsOf(const Measurement &measurement);

}  // namespace twostar
