#include "orbits/frames.h"

#include <erfa.h>
#include <erfam.h>

#include "orbits/time_scales.h"

namespace twostar::orbits {

namespace {

using Matrix = double[3][3];

// ERFA takes its matrices and vectors by non-const pointer, hence the copies.
Vector times(Matrix &m, Vector v) {
    Vector out;
    eraRxp(m, v.data(), out.data());
    return out;
}

Vector transposedTimes(Matrix &m, Vector v) {
    Vector out;
    eraTrxp(m, v.data(), out.data());
    return out;
}

// The velocity seen from a frame turning at rate (rad/s) about its z axis,
// of a point at position in that frame.
Vector lessRotation(const Vector &velocity, const Vector &position, double rate) {
    return {velocity[0] + rate * position[1], velocity[1] - rate * position[0], velocity[2]};
}

// A state in a frame that turns about its z axis at rate, carried to the
// Earth-fixed frame by polar motion (the pole's own motion is far slower).
CartesianState polarMotionOf(const Vector &position, const Vector &velocity, double rate, double xp, double yp,
                             double sPrime) {
    Matrix pole;
    eraPom00(xp, yp, sPrime, pole);
    return {times(pole, position), times(pole, lessRotation(velocity, position, rate))};
}

// The rate of GMST 1982 (eraGmst82's polynomial), rad per UT1 second.
double gmst82RatePerSecond(JulianDate ut1) {
    constexpr double kSecondsPerCentury = 36525 * kSecondsPerDay;
    constexpr double b = 8640184.812866, c = 0.093104, d = -6.2e-6;  // s of GMST per century^n
    const double t = (daysBetween(ut1, {ERFA_DJ00, 0})) / ERFA_DJC;
    return ERFA_D2PI / kSecondsPerDay * (1 + (b + (2 * c + 3 * d * t) * t) / kSecondsPerCentury);
}

// The rate of the Earth rotation angle (eraEra00), rad per UT1 second.
constexpr double kEarthRotationAngleRate = ERFA_D2PI * 1.00273781191135448 / kSecondsPerDay;

}  // namespace

CartesianState earthFixedOfTeme(const CartesianState &teme, double unixSeconds, const EarthOrientation &orientation) {
    const JulianDate ut1 = ut1OfUtc(utcOfUnixSeconds(unixSeconds), orientation.dut1Seconds);
    Matrix spin;
    eraIr(spin);
    eraRz(eraGmst82(ut1.whole, ut1.fraction), spin);
    // TEME's convention keeps no TIO locator s'.
    return polarMotionOf(times(spin, teme.position), times(spin, teme.velocity), gmst82RatePerSecond(ut1),
                         orientation.xpRadians, orientation.ypRadians, 0);
}

CartesianState earthFixedOfGcrf(const CartesianState &gcrf, double unixSeconds, const EarthOrientation &orientation) {
    const JulianDate utc = utcOfUnixSeconds(unixSeconds);
    const JulianDate tt = ttOfUtc(utc), ut1 = ut1OfUtc(utc, orientation.dut1Seconds);
    Matrix toTerrestrialIntermediate;
    eraC2i06a(tt.whole, tt.fraction, toTerrestrialIntermediate);
    eraRz(eraEra00(ut1.whole, ut1.fraction), toTerrestrialIntermediate);
    // The precession-nutation's own rate, some 1e-11 rad/s, moves a
    // geostationary velocity by under 1 mm/s and is left out.
    return polarMotionOf(times(toTerrestrialIntermediate, gcrf.position),
                         times(toTerrestrialIntermediate, gcrf.velocity), kEarthRotationAngleRate,
                         orientation.xpRadians, orientation.ypRadians, eraSp00(tt.whole, tt.fraction));
}

CartesianState earthFixedOfEme2000(const CartesianState &eme2000, double unixSeconds,
                                   const EarthOrientation &orientation) {
    Matrix bias, precession, biasPrecession;
    eraBp06(ERFA_DJ00, 0, bias, precession, biasPrecession);
    return earthFixedOfGcrf({transposedTimes(bias, eme2000.position), transposedTimes(bias, eme2000.velocity)},
                            unixSeconds, orientation);
}

}  // namespace twostar::orbits
