// Predicted path and Doppler differences of the two relay paths, and the
// residuals of a candidate point against the reference-calibrated measurements.
#pragma once

#include "geodesy/geodesy.h"
#include "twostar.h"

namespace twostar {

// Length of path E -> sat2 -> R2 minus length of path E -> sat1 -> R1, metres.
double pathDifference(const EcefVector &e, const EcefVector &r1, const EcefVector &r2,
                      const SatState &sat1, const SatState &sat2);

// First-order Doppler shift via sat2 minus via sat1, in the unit of fUp, fDown.
double dopplerDifference(const EcefVector &e, const EcefVector &r1, const EcefVector &r2,
                         const SatState &sat1, const SatState &sat2, double fUp, double fDown);

// The fixed inputs of one call, with the terms that depend only on them.
struct Geometry {
    SatState sat1, sat2;
    EcefVector station1, station2, refSite;  // ECEF metres
};

Geometry makeGeometry(const SatState &sat1, const SatState &sat2, const GeoPoint &station1,
                      const GeoPoint &station2, const GeoPoint &refSite);

// Time-difference residual in metres; zero on the time-difference line.
struct TdoaResidual {
    Geometry geometry;
    double refPathDifference;  // metres
    double measuredPath;       // (dtoTarget - dtoRef) * c, metres

    TdoaResidual(const Geometry &geometry, double dtoTarget, double dtoRef);
    double operator()(const EcefVector &e) const;
};

// Frequency-difference residual in the frequency unit; zero on the line.
struct FdoaResidual {
    Geometry geometry;
    double fUpTarget, fDownTarget;
    double refDopplerDifference;  // with the reference's own carriers
    double measuredDoppler;       // dfoTarget - dfoRef

    FdoaResidual(const Geometry &geometry, double dfoTarget, double dfoRef, double fUpTarget,
                 double fDownTarget, double fUpRef, double fDownRef);
    double operator()(const EcefVector &e) const;
};

}  // namespace twostar
