/*
 * Turns satellite states, ground sites and measured offsets into two residuals, each zero on its
 * line. residualsOf builds one Geometry and hands it to both constructors, which work out the
 * terms that do not depend on the point and keep them. For each residual the call operator and
 * sample then go through one shared helper, so the two cannot drift apart in value. Those helpers
 * must keep the operation order of pathDifference and dopplerDifference.
 */
#include "models/models.h"

#include <cmath>

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

namespace {

// The Doppler shift of one leg: (V . unit vector) scaled by f, over c.
double legShift(const EcefVector &velocity, const EcefVector &direction, double f) {
    // The product with f comes before the division; regrouping it as f / c could change the last
    // bits.
    return dot(velocity, direction) * f / kSpeedOfLight;
}

}  // namespace

Geometry makeGeometry(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                      const GeoPoint &station2, const GeoPoint &refSite) {
    // The order must follow the members of Geometry: several neighbours share a type, so a swap
    // would still compile.
    return {positionOf(sat1),     velocityOf(sat1),     positionOf(sat2),  velocityOf(sat2),
            geoToEcef(station1), geoToEcef(station2), geoToEcef(refSite)};
}

double pathDifference(const EcefVector &e, const Geometry &g) {
    // The whole path via sat1 is summed before it is subtracted. pathTerms repeats this grouping
    // with the stored legs, so at the reference site the path cancels refPathDifference and the
    // residual is minus measuredPath.
    return lengthForward(minus(g.p2, e)) - (lengthForward(minus(g.p1, g.station1)) + lengthForward(minus(g.p1, e))) +
           lengthForward(minus(g.p2, g.station2));
}

// Directions run from the satellite to the ground, so an approaching satellite gives a positive
// shift: 3000 m/s straight towards the point at 6 GHz is about 60 kHz.
double dopplerDifference(const EcefVector &e, const Geometry &g, double fUp, double fDown) {
    return legShift(g.v2, unit(minus(e, g.p2)), fUp) - legShift(g.v1, unit(minus(e, g.p1)), fUp) -
           legShift(g.v1, unit(minus(g.station1, g.p1)), fDown) + legShift(g.v2, unit(minus(g.station2, g.p2)), fDown);
}

// A measured difference of 1e-6 s becomes a measuredPath of about 300 m.
TdoaResidual::TdoaResidual(const Geometry &g, double dtoTarget, double dtoRef)
    : geometry(g),
      station1Leg(lengthForward(minus(g.p1, g.station1))),
      station2Leg(lengthForward(minus(g.p2, g.station2))),
      refPathDifference(pathDifference(g.refSite, g)),
      measuredPath((dtoTarget - dtoRef) * kSpeedOfLight) {}

namespace {

// The point-dependent pieces of the time-difference residual.
struct PathTerms {
    EcefVector d1, d2;  // P1 - E, P2 - E
    double r1, r2;      // their lengths
    double value;
};

PathTerms pathTerms(const TdoaResidual &rho, const EcefVector &e) {
    const EcefVector d1 = minus(rho.geometry.p1, e), d2 = minus(rho.geometry.p2, e);
    const double r1 = lengthForward(d1), r2 = lengthForward(d2);
    const double path = r2 - (rho.station1Leg + r1) + rho.station2Leg;
    return {d1, d2, r1, r2, (path - rho.refPathDifference) - rho.measuredPath};
}

}  // namespace

double TdoaResidual::operator()(const EcefVector &e) const { return pathTerms(*this, e).value; }

// A NaN in a satellite position or a site reaches one of these four terms, so the geometry needs
// no check of its own.
bool TdoaResidual::nowhereANumber() const {
    return std::isnan(station1Leg) || std::isnan(station2Leg) || std::isnan(refPathDifference) ||
           std::isnan(measuredPath);
}

// d1 and d2 point from E to the satellites, so each length changes by -(d . direction) / r. r1
// enters the value with a minus sign, which makes its term here positive.
ResidualSample TdoaResidual::sample(const EcefVector &e, const EcefVector &direction) const {
    const PathTerms t = pathTerms(*this, e);
    // The gradient of |P - E| is (E - P) / |P - E|.
    return {t.value, dot(t.d1, direction) / t.r1 - dot(t.d2, direction) / t.r2};
}

// The target's downlink carrier is used up here in the station shifts; only its uplink carrier is
// kept, for the legs that vary with the point.
FdoaResidual::FdoaResidual(const Geometry &g, double dfoTarget, double dfoRef, double fUpTarget_,
                           double fDownTarget, double fUpRef, double fDownRef)
    : geometry(g),
      fUpTarget(fUpTarget_),
      station1Shift(legShift(g.v1, unit(minus(g.station1, g.p1)), fDownTarget)),
      station2Shift(legShift(g.v2, unit(minus(g.station2, g.p2)), fDownTarget)),
      refDopplerDifference(dopplerDifference(g.refSite, g, fUpRef, fDownRef)),
      measuredDoppler(dfoTarget - dfoRef) {}

namespace {

// The point-dependent pieces of the frequency-difference residual.
struct ShiftTerms {
    EcefVector u1, u2;            // unit vectors from the satellites to E
    double inverse1, inverse2;    // reciprocal distances
    double value;
};

ShiftTerms shiftTerms(const FdoaResidual &rho, const EcefVector &e) {
    const Geometry &g = rho.geometry;
    const EcefVector d1 = minus(e, g.p1), d2 = minus(e, g.p2);
    // These are the steps of unit(), written out because the slope needs the reciprocals again.
    // With E at a satellite the reciprocal is infinite and the value NaN.
    const double inverse1 = 1 / lengthBackward(d1), inverse2 = 1 / lengthBackward(d2);
    const EcefVector u1 = scaled(d1, inverse1), u2 = scaled(d2, inverse2);
    const double shift = legShift(g.v2, u2, rho.fUpTarget) - legShift(g.v1, u1, rho.fUpTarget) -
                         rho.station1Shift + rho.station2Shift;
    return {u1, u2, inverse1, inverse2, (shift - rho.refDopplerDifference) - rho.measuredDoppler};
}

// The derivative of V . u along direction: (V - (V . u) u) / r.
double closingSlope(const EcefVector &v, const EcefVector &u, double inverse, const EcefVector &direction) {
    // Moving along u changes the distance but not the direction, so that part of V is taken out:
    // for a direction parallel to u the slope is zero.
    return (dot(v, direction) - dot(v, u) * dot(u, direction)) * inverse;
}

}  // namespace

double FdoaResidual::operator()(const EcefVector &e) const { return shiftTerms(*this, e).value; }

bool FdoaResidual::nowhereANumber() const {
    return std::isnan(fUpTarget) || std::isnan(station1Shift) || std::isnan(station2Shift) ||
           std::isnan(refDopplerDifference) || std::isnan(measuredDoppler);
}

ResidualSample FdoaResidual::sample(const EcefVector &e, const EcefVector &direction) const {
    const ShiftTerms t = shiftTerms(*this, e);
    const Geometry &g = geometry;
    const double slope = closingSlope(g.v2, t.u2, t.inverse2, direction) -
                         closingSlope(g.v1, t.u1, t.inverse1, direction);
    return {t.value, slope * fUpTarget / kSpeedOfLight};
}

Residuals residualsOf(const Measurement &m) {
    const Geometry g = makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite);
    return {TdoaResidual(g, m.dtoTarget, m.dtoRef),
            FdoaResidual(g, m.dfoTarget, m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef)};
}

}  // namespace twostar
