/*
 * Converts between geodetic and ECEF coordinates, models the path and Doppler differences over two
 * satellites, and refines a position until it fits both measurements and the ellipsoid. sitesOf
 * turns the ground sites into ECEF once; timeResidual and frequencyResidual then work out the
 * reference site's term once and keep it, so that each later call evaluates the emitter's term
 * alone. refineFix calls both residuals in every pass, entering through geoToEcef and leaving
 * through ecefToGeo. The order of operations is part of the result, because rounding depends on
 * it.
 */
#include "reference/literal_models.h"

#include <cmath>
#include <utility>

#ifdef _WIN32
#include "numerics/atan.h"
#endif

namespace twostar::literal {

namespace {

Vector operator-(const Vector &a, const Vector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(const Vector &v, double f) { return {v.x * f, v.y * f, v.z * f}; }
double dot(const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Path lengths sum the squares x, y, z; the Doppler unit vectors z, y, x.
double lengthXyz(const Vector &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Floating-point addition is not associative, so this sum can differ from lengthXyz in its last
// bit. The two must not be merged.
double lengthZyx(const Vector &v) { return std::sqrt(v.z * v.z + v.y * v.y + v.x * v.x); }
// Multiplies by the reciprocal, which can round differently from dividing each component.
Vector unit(const Vector &v) { return v * (1 / lengthZyx(v)); }

// The prime-vertical radius of curvature at a latitude of sine s.
double primeVertical(double s) { return kEquatorialRadius / std::sqrt(1 - (s * kEccentricitySquared) * s); }

}  // namespace

Vector geoToEcef(const GeoPoint &point) {
    const double phi = point.lat * kDegToRad, lambda = point.lon * kDegToRad;
    const double s = std::sin(phi), n = primeVertical(s);
    // The height is measured along the ellipsoid's normal, hence n + height. The factor 1 - e^2 on
    // z accounts for the normal meeting the axis away from the centre. Latitude, longitude and
    // height 0 give (a, 0, 0).
    return {std::cos(lambda) * (n + point.height) * std::cos(phi),
            std::sin(lambda) * (n + point.height) * std::cos(phi),
            (n * kOneMinusEccentricitySquared + point.height) * s};
}

// Iterates on the point where the normal through the position meets the polar axis: t is the z
// distance from it, r the full distance and s = t / r the sine of the latitude. Each pass gets a
// new offset from s.
GeoPoint ecefToGeo(const Vector &position) {
    // Where the passes alternate between two corrections for ever, the library
    // stops when a correction repeats the one of two passes before, and after
    // 64 passes whatever happens.
    constexpr int kMaxPasses = 64;
    const double x = position.x, y = position.y, z = position.z;
    const double p2 = x * x + y * y;
    // One more than the passes, since element 0 holds the starting guess and pass 64 writes
    // element 64.
    double corrections[kMaxPasses + 1];
    // For z = 0 the guess is already right: s stays 0, the first change is 0, and the height comes
    // out as the distance from the axis less a.
    corrections[0] = -kEccentricitySquared * z;
    double t = z - corrections[0];
    double r = 0, s = 0, n = 0;
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        r = std::sqrt(t * t + p2);
        s = t / r;
        n = primeVertical(s);
        corrections[pass] = n * -kEccentricity * kEccentricity * s;
        const double change = corrections[pass] - corrections[pass - 1];
        // The negated test also ends the loop on a NaN. Near 42000 m doubles lie about 7.3e-12
        // apart, so there a change of one such step passes as settled and two do not.
        if (!(std::fabs(change) > 1e-11)) break;
        if (pass >= 2 && corrections[pass] == corrections[pass - 2]) break;
        t = z - corrections[pass];
    }
#ifdef _WIN32
    // The arctangent the library takes in place of msvcrt's.
    double lambda = correctlyRoundedAtan(y / x);
#else
    double lambda = std::atan(y / x);
#endif
    // The arctangent of y / x covers only -90 to 90 degrees. For x = y = -1 it gives 45, this
    // makes it 225, and the step below brings it to -135.
    if (x < 0) lambda = lambda + kPi;
    double lon = lambda * 180 / kPi;
    if (lon > 180) lon = lon - 360;
    return {lon, std::asin(s) * 180 / kPi, r - n};
}

// The initialisers follow the order of the fields in Sites. Satellite states are taken over as
// ECEF; only the ground sites are converted.
Sites sitesOf(const SatState &sat1, const SatState &sat2, const GeoPoint &station1, const GeoPoint &station2,
              const GeoPoint &refSite) {
    return {{sat1.x, sat1.y, sat1.z},  {sat1.vx, sat1.vy, sat1.vz}, {sat2.x, sat2.y, sat2.z},
            {sat2.vx, sat2.vy, sat2.vz}, geoToEcef(station1),      geoToEcef(station2),
            geoToEcef(refSite)};
}

// The two legs over satellite 1 are added first and subtracted as one sum. Dropping the brackets
// would change the rounding.
double pathDifference(const Vector &e, const Sites &g) {
    return lengthXyz(g.p2 - e) - (lengthXyz(g.p1 - g.station1) + lengthXyz(g.p1 - e)) + lengthXyz(g.p2 - g.station2);
}

// The unit vectors point away from the satellites, so a satellite moving towards the emitter gives
// a positive shift: 1000 m/s at 14 GHz is about 46.7 kHz.
double dopplerDifference(const Vector &e, const Sites &g, double fUp, double fDown) {
    const Vector u1 = unit(e - g.p1), u2 = unit(e - g.p2);
    const Vector w1 = unit(g.station1 - g.p1), w2 = unit(g.station2 - g.p2);
    return dot(g.v2, u2) * fUp / kSpeedOfLight - dot(g.v1, u1) * fUp / kSpeedOfLight -
           dot(g.v1, w1) * fDown / kSpeedOfLight + dot(g.v2, w2) * fDown / kSpeedOfLight;
}

// Offsets are in seconds: a difference of 1 microsecond becomes 299.79 m.
TimeResidual timeResidual(const Sites &sites, double dtoTarget, double dtoRef) {
    return {sites, pathDifference(sites.refSite, sites), (dtoTarget - dtoRef) * kSpeedOfLight};
}

double TimeResidual::operator()(const Vector &e) const { return (pathDifference(e, sites) - refPath) - measuredPath; }

// Nothing converts units here, so the carriers and the measured offsets must share one.
FrequencyResidual frequencyResidual(const Sites &sites, double dfoTarget, double dfoRef, double fUpTarget,
                                    double fDownTarget, double fUpRef, double fDownRef) {
    return {sites, fUpTarget, fDownTarget, dopplerDifference(sites.refSite, sites, fUpRef, fDownRef),
            dfoTarget - dfoRef};
}

double FrequencyResidual::operator()(const Vector &e) const {
    return (dopplerDifference(e, sites, fUpTarget, fDownTarget) - refDoppler) - measuredDoppler;
}

namespace {

using Matrix = double[9];  // row-major: element (i, j) at 3i + j

// The output must be a different array from both inputs, which are still being read while it is
// written.
void matMul3(const Matrix &a, const Matrix &b, Matrix &c) {
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            for (int j = 0; j < 3; ++j) sum = sum + a[3 * n + j] * b[3 * j + k];
            c[3 * n + k] = sum;
        }
}

// Gauss-Jordan elimination with full pivoting, in place; false where a pivot
// fails the absolute test d + 1 == 1.
bool invert3(Matrix &m) {
    const auto at = [&m](int i, int j) -> double & { return m[3 * i + j]; };
    int rowPivot[3] = {0, 0, 0}, colPivot[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // Only a strictly larger element replaces the pivot, so the first in row order wins a tie.
        // NaN never compares larger; a block of nothing else leaves d at 0 and is refused.
        double d = 0;
        for (int i = k; i < 3; ++i)
            for (int j = k; j < 3; ++j)
                if (std::fabs(at(i, j)) > d) {
                    d = std::fabs(at(i, j));
                    rowPivot[k] = i;
                    colPivot[k] = j;
                }
        // True for d up to about 1.1e-16, whatever the scale of the matrix. The matrix is then
        // left half worked.
        if (d + 1.0 == 1.0) return false;
        if (rowPivot[k] != k)
            for (int j = 0; j < 3; ++j) std::swap(at(k, j), at(rowPivot[k], j));
        if (colPivot[k] != k)
            for (int i = 0; i < 3; ++i) std::swap(at(i, k), at(i, colPivot[k]));
        // The order matters: the pivot row is scaled first, the other elements then need the old
        // column k, and that column is replaced last.
        at(k, k) = 1 / at(k, k);
        for (int j = 0; j < 3; ++j)
            if (j != k) at(k, j) = at(k, j) * at(k, k);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (i != k && j != k) at(i, j) = at(i, j) - at(k, j) * at(i, k);
        for (int i = 0; i < 3; ++i)
            if (i != k) at(i, k) = -(at(i, k) * at(k, k));
    }
    // Undoes the exchanges in reverse. A column exchange in the matrix is a row exchange in its
    // inverse, and the other way round.
    for (int k = 2; k >= 0; --k) {
        if (colPivot[k] != k)
            for (int j = 0; j < 3; ++j) std::swap(at(k, j), at(colPivot[k], j));
        if (rowPivot[k] != k)
            for (int i = 0; i < 3; ++i) std::swap(at(i, k), at(i, rowPivot[k]));
    }
    return true;
}

}  // namespace

std::optional<GeoPoint> refineFix(const TimeResidual &tdoa, const FrequencyResidual &fdoa, const GeoPoint &start) {
    constexpr double kPolarTerm = 6335439.72410586;       // a (1 - e^2), metres
    constexpr double kTwoOverA = 3.1357116891210273e-7;   // 2 / a, 1 / metres
    const Sites &g = tdoa.sites;
    // The sign pairs with q1 - q2 in the Jacobian, giving f / c times (q2 - q1). The downlink
    // terms do not depend on the emitter and have no gradient.
    const double k = fdoa.fUpTarget * -1 / kSpeedOfLight;
    Vector x = geoToEcef(start);
    for (int pass = 0; pass < 20; ++pass) {
        const Vector d1 = x - g.p1, d2 = x - g.p2;
        const double inverse1 = 1 / lengthZyx(d1), inverse2 = 1 / lengthZyx(d2);
        const Vector u1 = d1 * inverse1, u2 = d2 * inverse2;
        const double g0 = tdoa(x);
        // The ellipsoid's equation times a, in metres: 0 on the surface and about 2 m for a point
        // 1 m above the equator. It pulls the solution to height 0 whatever the height of start.
        const double g2 = (x.x * x.x + x.y * x.y) / kEquatorialRadius + x.z * x.z / kPolarTerm - kEquatorialRadius;
        // The gradients of V . u: (V - (V . u) u) / r.
        const Vector q1 = (g.v1 - u1 * dot(g.v1, u1)) * inverse1, q2 = (g.v2 - u2 * dot(g.v2, u2)) * inverse2;
        const double g1 = fdoa(x);
        // One row per residual, in the order g0, g1, g2 that the update below relies on.
        Matrix jacobian = {u2.x - u1.x,       u2.y - u1.y,       u2.z - u1.z,
                           k * (q1.x - q2.x), k * (q1.y - q2.y), k * (q1.z - q2.z),
                           x.x * kTwoOverA,   x.y * kTwoOverA,   2 * x.z / kPolarTerm};
        Matrix transposed, normal, solution;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) transposed[3 * j + i] = jacobian[3 * i + j];
        matMul3(transposed, jacobian, normal);
        if (!invert3(normal)) return std::nullopt;
        // The inverse of J^T J times J^T: row i weighs the three residuals for coordinate i.
        matMul3(normal, transposed, solution);
        const double *m = solution;
        x = {x.x - (g0 * m[0] + g1 * m[1] + g2 * m[2]), x.y - (g0 * m[3] + g1 * m[4] + g2 * m[5]),
             x.z - (g0 * m[6] + g1 * m[7] + g2 * m[8])};
    }
    return ecefToGeo(x);
}

}  // namespace twostar::literal
