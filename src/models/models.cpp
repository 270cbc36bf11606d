#include "models/models.h"

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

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
    const EcefVector u1 = unit(minus(e, p1)), u2 = unit(minus(e, p2));
    const EcefVector w1 = unit(minus(r1, p1)), w2 = unit(minus(r2, p2));
    return dot(v2, u2) * fUp / kSpeedOfLight - dot(v1, u1) * fUp / kSpeedOfLight -
           dot(v1, w1) * fDown / kSpeedOfLight + dot(v2, w2) * fDown / kSpeedOfLight;
}

Geometry makeGeometry(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                      const GeoPoint &station2, const GeoPoint &refSite) {
    return {sat1, sat2, geoToEcef(station1), geoToEcef(station2), geoToEcef(refSite)};
}

TdoaResidual::TdoaResidual(const Geometry &g, double dtoTarget, double dtoRef)
    : geometry(g),
      refPathDifference(pathDifference(g.refSite, g.station1, g.station2, g.sat1, g.sat2)),
      measuredPath((dtoTarget - dtoRef) * kSpeedOfLight) {}

double TdoaResidual::operator()(const EcefVector &e) const {
    const Geometry &g = geometry;
    return (pathDifference(e, g.station1, g.station2, g.sat1, g.sat2) - refPathDifference) - measuredPath;
}

FdoaResidual::FdoaResidual(const Geometry &g, double dfoTarget, double dfoRef, double fUpTarget_,
                           double fDownTarget_, double fUpRef, double fDownRef)
    : geometry(g),
      fUpTarget(fUpTarget_),
      fDownTarget(fDownTarget_),
      refDopplerDifference(
          dopplerDifference(g.refSite, g.station1, g.station2, g.sat1, g.sat2, fUpRef, fDownRef)),
      measuredDoppler(dfoTarget - dfoRef) {}

double FdoaResidual::operator()(const EcefVector &e) const {
    const Geometry &g = geometry;
    return (dopplerDifference(e, g.station1, g.station2, g.sat1, g.sat2, fUpTarget, fDownTarget) -
            refDopplerDifference) -
           measuredDoppler;
}

}  // namespace twostar
