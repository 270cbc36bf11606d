// Predicted path and Doppler differences of the two relay paths, and the
// residuals of a candidate point against the reference-calibrated measurements.
#pragma once

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"
#include "models/vector3.h"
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

// Evaluated at every grid point a line visits: defined here, so that the sweep
// inlines them and keeps what a row does not change out of its loops.

// The Doppler shift of one leg: (V . unit vector) scaled by f, over c.
inline double legShift(const EcefVector &velocity, const EcefVector &direction, double f) {
    return dot(velocity, direction) * f / kSpeedOfLight;
}

// The point-dependent pieces of the time-difference residual.
struct PathTerms {
    EcefVector d1, d2;  // P1 - E, P2 - E
    double r1, r2;      // their lengths
    double value;
};

inline PathTerms pathTerms(const TdoaResidual &rho, const EcefVector &e) {
    const EcefVector d1 = minus(rho.geometry.p1, e), d2 = minus(rho.geometry.p2, e);
    const double r1 = lengthForward(d1), r2 = lengthForward(d2);
    const double path = r2 - (rho.station1Leg + r1) + rho.station2Leg;
    return {d1, d2, r1, r2, (path - rho.refPathDifference) - rho.measuredPath};
}

inline double TdoaResidual::operator()(const EcefVector &e) const { return pathTerms(*this, e).value; }

inline ResidualSample TdoaResidual::sample(const EcefVector &e, const EcefVector &direction) const {
    const PathTerms t = pathTerms(*this, e);
    // The gradient of |P - E| is (E - P) / |P - E|.
    return {t.value, dot(t.d1, direction) / t.r1 - dot(t.d2, direction) / t.r2};
}

// The point-dependent pieces of the frequency-difference residual.
struct ShiftTerms {
    EcefVector u1, u2;            // unit vectors from the satellites to E
    double inverse1, inverse2;    // reciprocal distances
    double value;
};

inline ShiftTerms shiftTerms(const FdoaResidual &rho, const EcefVector &e) {
    const Geometry &g = rho.geometry;
    const EcefVector d1 = minus(e, g.p1), d2 = minus(e, g.p2);
    const double inverse1 = 1 / lengthBackward(d1), inverse2 = 1 / lengthBackward(d2);
    const EcefVector u1 = scaled(d1, inverse1), u2 = scaled(d2, inverse2);
    const double shift = legShift(g.v2, u2, rho.fUpTarget) - legShift(g.v1, u1, rho.fUpTarget) -
                         rho.station1Shift + rho.station2Shift;
    return {u1, u2, inverse1, inverse2, (shift - rho.refDopplerDifference) - rho.measuredDoppler};
}

// The derivative of V . u along direction: (V - (V . u) u) / r.
inline double closingSlope(const EcefVector &v, const EcefVector &u, double inverse, const EcefVector &direction) {
    return (dot(v, direction) - dot(v, u) * dot(u, direction)) * inverse;
}

inline double FdoaResidual::operator()(const EcefVector &e) const { return shiftTerms(*this, e).value; }

inline ResidualSample FdoaResidual::sample(const EcefVector &e, const EcefVector &direction) const {
    const ShiftTerms t = shiftTerms(*this, e);
    const Geometry &g = geometry;
    const double slope = closingSlope(g.v2, t.u2, t.inverse2, direction) -
                         closingSlope(g.v1, t.u1, t.inverse1, direction);
    return {t.value, slope * fUpTarget / kSpeedOfLight};
}

}  // namespace twostar
