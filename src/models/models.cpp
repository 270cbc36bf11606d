#include "models/models.h"

#include <cmath>

#include "geodesy/constants.h"
#include "models/vector3.h"

namespace twostar {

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

// A NaN in a satellite position or a site reaches one of these four terms, so the geometry needs
// no check of its own.
bool TdoaResidual::nowhereANumber() const {
    return std::isnan(station1Leg) || std::isnan(station2Leg) || std::isnan(refPathDifference) ||
           std::isnan(measuredPath);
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

bool FdoaResidual::nowhereANumber() const {
    return std::isnan(fUpTarget) || std::isnan(station1Shift) || std::isnan(station2Shift) ||
           std::isnan(refDopplerDifference) || std::isnan(measuredDoppler);
}

Residuals residualsOf(const Measurement &m) {
    const Geometry g = makeGeometry(m.sat1, m.sat2, m.station1, m.station2, m.refSite);
    return {TdoaResidual(g, m.dtoTarget, m.dtoRef),
            FdoaResidual(g, m.dfoTarget, m.dfoRef, m.fUpTarget, m.fDownTarget, m.fUpRef, m.fDownRef)};
}

}  // namespace twostar
