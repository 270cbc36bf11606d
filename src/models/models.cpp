#include "models/models.h"

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

namespace {

// The Doppler shift of one leg: (V . unit vector) scaled by f, over c.
double legShift(const EcefVector &velocity, const EcefVector &direction, double f) {
    return dot(velocity, direction) * f / kSpeedOfLight;
}

SatState stateOf(const EcefVector &p, const EcefVector &v) { return {p.x, p.y, p.z, v.x, v.y, v.z}; }

}  // namespace

double pathDifference(const EcefVector &e, const EcefVector &r1, const EcefVector &r2,
                      const SatState &sat1, const SatState &sat2) {
    const EcefVector p1 = positionOf(sat1), p2 = positionOf(sat2);
    return lengthForward(minus(p2, e)) - (lengthForward(minus(p1, r1)) + lengthForward(minus(p1, e))) +
           lengthForward(minus(p2, r2));
}

double dopplerDifference(const EcefVector &e, const EcefVector &r1, const EcefVector &r2,
                         const SatState &sat1, const SatState &sat2, double fUp, double fDown) {
    const EcefVector p1 = positionOf(sat1), p2 = positionOf(sat2);
    const EcefVector v1 = velocityOf(sat1), v2 = velocityOf(sat2);
    return legShift(v2, unit(minus(e, p2)), fUp) - legShift(v1, unit(minus(e, p1)), fUp) -
           legShift(v1, unit(minus(r1, p1)), fDown) + legShift(v2, unit(minus(r2, p2)), fDown);
}

Geometry makeGeometry(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                      const GeoPoint &station2, const GeoPoint &refSite) {
    return {positionOf(sat1),     velocityOf(sat1),     positionOf(sat2),  velocityOf(sat2),
            geoToEcef(station1), geoToEcef(station2), geoToEcef(refSite)};
}

TdoaResidual::TdoaResidual(const Geometry &g, double dtoTarget, double dtoRef)
    : geometry(g),
      station1Leg(lengthForward(minus(g.p1, g.station1))),
      station2Leg(lengthForward(minus(g.p2, g.station2))),
      refPathDifference(pathDifference(g.refSite, g.station1, g.station2, stateOf(g.p1, g.v1),
                                       stateOf(g.p2, g.v2))),
      measuredPath((dtoTarget - dtoRef) * kSpeedOfLight) {}

double TdoaResidual::operator()(const EcefVector &e) const {
    const double path = lengthForward(minus(geometry.p2, e)) -
                        (station1Leg + lengthForward(minus(geometry.p1, e))) + station2Leg;
    return (path - refPathDifference) - measuredPath;
}

FdoaResidual::FdoaResidual(const Geometry &g, double dfoTarget, double dfoRef, double fUpTarget_,
                           double fDownTarget, double fUpRef, double fDownRef)
    : geometry(g),
      fUpTarget(fUpTarget_),
      station1Shift(legShift(g.v1, unit(minus(g.station1, g.p1)), fDownTarget)),
      station2Shift(legShift(g.v2, unit(minus(g.station2, g.p2)), fDownTarget)),
      refDopplerDifference(dopplerDifference(g.refSite, g.station1, g.station2, stateOf(g.p1, g.v1),
                                             stateOf(g.p2, g.v2), fUpRef, fDownRef)),
      measuredDoppler(dfoTarget - dfoRef) {}

double FdoaResidual::operator()(const EcefVector &e) const {
    const Geometry &g = geometry;
    const double shift = legShift(g.v2, unit(minus(e, g.p2)), fUpTarget) -
                         legShift(g.v1, unit(minus(e, g.p1)), fUpTarget) - station1Shift + station2Shift;
    return (shift - refDopplerDifference) - measuredDoppler;
}

}  // namespace twostar
