// The reference's own geodesy, models and refinement, transcribed from the
// library's operation order and sharing no code with the library: with it the
// exactness tests compare two independent transcriptions. Every product and
// sum is written in that order; the build keeps it (no contraction). The
// elementary functions are the platform's, as the library's are, except the
// arctangent on Windows, where both take the library's own.
#pragma once

#include <optional>

#include "twostar.h"

namespace twostar::literal {

inline constexpr double kEquatorialRadius = 6378137.4;       // a, metres
inline constexpr double kEccentricity = 0.081819191330505;   // e
inline constexpr double kEccentricitySquared = 0.006694380069977785;
inline constexpr double kOneMinusEccentricitySquared = 0.9933056199300222;
inline constexpr double kPi = 3.1415926535898;               // the library's thirteen decimals
inline constexpr double kDegToRad = 0.017453292519943334;    // kPi / 180
inline constexpr double kSpeedOfLight = 299792458.0;         // m/s

struct Vector {
    double x, y, z;  // ECEF metres, or metres per second
};

Vector geoToEcef(const GeoPoint &point);
GeoPoint ecefToGeo(const Vector &position);

// The satellites and the ground sites of one call, the sites in ECEF.
struct Sites {
    Vector p1, v1, p2, v2;
    Vector station1, station2, refSite;
};

Sites sitesOf(const SatState &sat1, const SatState &sat2, const GeoPoint &station1, const GeoPoint &station2,
              const GeoPoint &refSite);

// Path E -> sat2 -> station 2 minus path E -> sat1 -> station 1, metres.
double pathDifference(const Vector &e, const Sites &sites);
// Doppler shift via sat2 minus via sat1, in the unit of the carriers.
double dopplerDifference(const Vector &e, const Sites &sites, double fUp, double fDown);

// (pathDifference(E) - pathDifference(Ref)) - (dtoTarget - dtoRef) c, metres.
struct TimeResidual {
    Sites sites;
    double refPath, measuredPath;  // metres
    double operator()(const Vector &e) const;
};
TimeResidual timeResidual(const Sites &sites, double dtoTarget, double dtoRef);

// (dopplerDifference(E) - dopplerDifference(Ref)) - (dfoTarget - dfoRef), the
// reference term with the reference's own carriers.
struct FrequencyResidual {
    Sites sites;
    double fUpTarget, fDownTarget;
    double refDoppler, measuredDoppler;
    double operator()(const Vector &e) const;
};
FrequencyResidual frequencyResidual(const Sites &sites, double dfoTarget, double dfoRef, double fUpTarget,
                                    double fDownTarget, double fUpRef, double fDownRef);

// Twenty Gauss-Newton passes onto both lines and the ellipsoid from start.
// Empty where a pass meets a singular normal matrix: the library reports that
// breakdown as no solution.
std::optional<GeoPoint> refineFix(const TimeResidual &tdoa, const FrequencyResidual &fdoa, const GeoPoint &start);

}  // namespace twostar::literal
