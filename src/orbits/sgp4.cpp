// SGP4/SDP4 as published in Spacetrack Report #3 and its 2006 revision, with
// the revision's corrections (Lyddane choice, integrator restart, the
// atmosphere of low perigees), in the revision's improved mode: the sidereal
// angle at epoch from the IAU 1982 formula, and the node of the Lyddane form
// left where atan2 puts it. Symbols follow the published notation, so a line
// can be checked against the equations.
#include "orbits/sgp4.h"

#include <chrono>
#include <cmath>

namespace twostar::orbits {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kMinutesPerDay = 1440.0;

// WGS-72, the constants the element sets are fitted with.
constexpr double kMu = 398600.8;                 // km^3/s^2
constexpr double kEarthRadiusKm = 6378.135;      // equatorial radius
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3OverJ2 = kJ3 / kJ2;
// In radians per minute, about 0.0743669. With it (kXke / n)^(2/3) turns a mean motion n in
// radians per minute into a semi-major axis in earth radii, the length unit used until the last
// lines of propagate. kVelocityKmPerS is built from it, so this must stay defined first.
const double kXke = 60.0 / std::sqrt(kEarthRadiusKm * kEarthRadiusKm * kEarthRadiusKm / kMu);  // sqrt(mu), er^1.5/min
// km/s of one earth radius per time unit of the model, 1/kXke minutes.
const double kVelocityKmPerS = kEarthRadiusKm * kXke / 60.0;

// Deep space starts at a period of 225 minutes.
constexpr double kDeepSpacePeriodMinutes = 225.0;
// Below 220 km of perigee the drag series is cut to its first terms.
constexpr double kSimpleDragPerigeeKm = 220.0;
// The atmosphere's density parameters: s = 78 km, q0 = 120 km above the surface.
constexpr double kDensityS = 78.0, kDensityQ0 = 120.0;
// A divisor kept away from zero at inclination 180 degrees.
constexpr double kNearZero = 1.5e-12;
// The mean motion and eccentricity windows of the resonances (radians per minute).
constexpr double kSynchronousLow = 0.0034906585, kSynchronousHigh = 0.0052359877;
// As periods these bounds are about 761 and 680 minutes; the synchronous window above runs from
// 1800 down to 1200 minutes.
constexpr double kHalfDayLow = 8.26e-3, kHalfDayHigh = 9.24e-3, kHalfDayEccentricity = 0.5;
// A century: the farthest a propagation goes from epoch.
constexpr double kLongestMinutesFromEpoch = 100.0 * 366.0 * kMinutesPerDay;
// Earth rotation rate, radians per minute.
constexpr double kEarthRate = 4.37526908801129966e-3;
// Inclinations within 3 degrees of the equator drop the lunar-solar node terms.
constexpr double kLowInclination = 5.2359877e-2;
// Below 0.2 rad the periodics go through the Lyddane form, well defined at zero inclination.
constexpr double kLyddaneInclination = 0.2;

// Rates of the Sun's and the Moon's mean anomalies, radians per minute;
// eccentricities of their orbits.
constexpr double kZns = 1.19459e-5, kZnl = 1.5835218e-4;
// Each eccentricity is used twice, in the coefficients of periodicsOf and again in the equation of
// the centre of perturbationOf, so both uses must keep the same value.
constexpr double kZes = 0.01675, kZel = 0.05490;

// fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: -1 becomes
// about 5.283. Angles elsewhere are reduced with plain fmod and may stay negative.
double positiveAngle(double a) {
    const double r = std::fmod(a, kTwoPi);
    return r < 0 ? r + kTwoPi : r;
}

// Julian date of 1950 January 0.0, the model's time origin.
constexpr double kJulianDate1950 = 2433281.5;

// Days since 1950 January 0.0 UTC. The sets are fitted, and their published
// states computed, with the epoch held as one Julian date in a double; its
// rounding (up to 20 us) moves a highly eccentric deep-space orbit by
// millimetres through the lunar-solar terms, so it is kept.
double days1950Of(const TwoLineElements &e) {
    using namespace std::chrono;
    // The day of the year counts from 1, not 0: January 1, 0h is epochDay 1.0. With 1950 the day
    // count is 0, so that instant comes out as 1.0, one day after January 0.0.
    const sys_days newYear{std::chrono::year{e.epochYear} / January / 1};
    const sys_days origin{std::chrono::year{1950} / January / 1};
    // Adding the large constant and taking it off again is deliberate: the sum is where the
    // rounding happens. Simplifying the pair away, or letting the compiler reassociate
    // floating-point sums, would change the result.
    const double julianDate = kJulianDate1950 + (static_cast<double>((newYear - origin).count()) + e.epochDay);
    return julianDate - kJulianDate1950;
}

// Greenwich mean sidereal angle (IAU 1982) at a Julian date, radians.
double gmst1982(double julianDate) {
    // Julian centuries of 36525 days from the epoch J2000.
    const double t = (julianDate - 2451545.0) / 36525.0;
    const double seconds =
        -6.2e-6 * t * t * t + 0.093104 * t * t + (876600.0 * 3600 + 8640184.812866) * t + 67310.54841;
    // 240 seconds of time make one degree. At t = 0 the sum is 67310.54841 s, which gives about
    // 280.46 degrees.
    return positiveAngle(seconds * kDegToRad / 240.0);
}

// Shared quantities of the elements at epoch.
struct EpochGeometry {
    // Lengths are in earth radii. omeosq is 1 - e^2 and rteosq its square root, ao the semi-major
    // axis, po the semi-latus rectum, posq its square and rp the perigee distance from the Earth's
    // centre.
    double eccsq, omeosq, rteosq, cosio, cosio2, sinio;
    double ao, po, posq, rp, con41, con42;
    double meanMotion;  // un-Kozai'd
};

// Needs noKozai > 0 and 0 <= ecco < 1, which initSgp4 checks before calling: at ecco = 1 the
// divisor of d1 is zero, and a mean motion of zero has no finite axis.
EpochGeometry epochGeometryOf(double noKozai, double ecco, double inclo) {
    EpochGeometry g{};
    g.eccsq = ecco * ecco;
    g.omeosq = 1.0 - g.eccsq;
    g.rteosq = std::sqrt(g.omeosq);
    g.cosio = std::cos(inclo);
    g.cosio2 = g.cosio * g.cosio;
    // Recover the Brouwer mean motion from the Kozai one the lines state.
    const double ak = std::pow(kXke / noKozai, kTwoThirds);
    const double d1 = 0.75 * kJ2 * (3.0 * g.cosio2 - 1.0) / (g.rteosq * g.omeosq);
    double del = d1 / (ak * ak);
    // One explicit correction rather than an iteration: del is first estimated from the
    // uncorrected axis ak, the axis is refined to adel, and del is taken again from that.
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    g.meanMotion = noKozai / (1.0 + del);
    g.ao = std::pow(kXke / g.meanMotion, kTwoThirds);
    g.sinio = std::sin(inclo);
    g.po = g.ao * g.omeosq;
    g.con42 = 1.0 - 5.0 * g.cosio2;
    // Equals 3 cos^2(i) - 1, derived from con42 = 1 - 5 cos^2(i), so con42 has to be set first.
    g.con41 = -g.con42 - g.cosio2 - g.cosio2;
    g.posq = g.po * g.po;
    g.rp = g.ao * (1.0 - ecco);
    return g;
}

// ---- Deep space -----------------------------------------------------------

// One body's (Sun's or Moon's) coefficients of the third-body expansion.
struct BodyTerms {
    // s1 to s4 carry the body's gravity divided by the satellite's mean motion; s5 to s7 and the z
    // terms are pure geometry of the two orbits. setSecularRates and periodicsOf both draw on
    // them.
    double s1, s2, s3, s4, s5, s6, s7;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

// The body's orbit seen from the satellite's: its inclination, node and
// perigee as direction cosines, and its gravity constant over mean motion.
struct BodyOrbit {
    // cosh and sinh are the cosine and sine of the satellite's node measured from the body's node,
    // not hyperbolic functions. gravity is stored undivided; bodyTermsOf divides it by the mean
    // motion.
    double cosg, sing, cosi, sini, cosh, sinh, gravity;
};

// Runs in three stages: project the body's orbital axes onto the satellite's orbit (a), turn them
// to the satellite's perigee (x), then form the quadratic terms (z, s). Needs em < 1 and nm above
// zero, since both end up in divisors.
BodyTerms bodyTermsOf(const BodyOrbit &b, double nm, double em, double sinim, double cosim, double sinomm,
                      double cosomm) {
    const double emsq = em * em, betasq = 1.0 - emsq, rtemsq = std::sqrt(betasq);
    // Odd-numbered a1, a5 and a7, with a2, belong to the body's perigee direction; a3, a4, a6 and
    // a9 to the direction 90 degrees ahead of it in its orbit. a1 and a3 are components along the
    // satellite's node, a2 and a4 in its plane across the node, a5 and a6 along its orbit normal.
    const double a1 = b.cosg * b.cosh + b.sing * b.cosi * b.sinh;
    const double a3 = -b.sing * b.cosh + b.cosg * b.cosi * b.sinh;
    const double a7 = -b.cosg * b.sinh + b.sing * b.cosi * b.cosh;
    const double a8 = b.sing * b.sini;
    const double a9 = b.sing * b.sinh + b.cosg * b.cosi * b.cosh;
    const double a10 = b.cosg * b.sini;
    const double a2 = cosim * a7 + sinim * a8;
    const double a4 = cosim * a9 + sinim * a10;
    const double a5 = -sinim * a7 + cosim * a8;
    const double a6 = -sinim * a9 + cosim * a10;

    // Rotation by the argument of perigee: x1 and x2 lie along the satellite's perigee, x3 and x4
    // at right angles to it in the orbital plane. x5 to x8 are the normal components split by the
    // same angle.
    const double x1 = a1 * cosomm + a2 * sinomm;
    const double x2 = a3 * cosomm + a4 * sinomm;
    const double x3 = -a1 * sinomm + a2 * cosomm;
    const double x4 = -a3 * sinomm + a4 * cosomm;
    const double x5 = a5 * sinomm;
    const double x6 = a6 * sinomm;
    const double x7 = a5 * cosomm;
    const double x8 = a6 * cosomm;

    BodyTerms t{};
    t.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    t.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    t.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    t.z1 = 3.0 * (a1 * a1 + a2 * a2) + t.z31 * emsq;
    t.z2 = 6.0 * (a1 * a3 + a2 * a4) + t.z32 * emsq;
    t.z3 = 3.0 * (a3 * a3 + a4 * a4) + t.z33 * emsq;
    t.z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    t.z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    t.z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    t.z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    t.z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    t.z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // Second stage of z1 to z3: each overwrites the value set above with its double plus a further
    // term. z31 to z33 are already final here, and the three lines must run exactly once.
    t.z1 = t.z1 + t.z1 + betasq * t.z31;
    t.z2 = t.z2 + t.z2 + betasq * t.z32;
    t.z3 = t.z3 + t.z3 + betasq * t.z33;
    // s3 comes first because s2 and s4 are scaled from it, and s1 from s4. s1 is proportional to
    // em, so for a circular orbit the eccentricity rate and the periodic terms e2 and e3 vanish.
    t.s3 = b.gravity / nm;
    t.s2 = -0.5 * t.s3 / rtemsq;
    t.s4 = t.s3 * rtemsq;
    t.s1 = -15.0 * em * t.s4;
    t.s5 = x1 * x3 + x2 * x4;
    t.s6 = x2 * x3 + x1 * x4;
    t.s7 = x2 * x4 - x1 * x3;
    return t;
}

struct ThirdBodies {
    BodyTerms sun, moon;
    // Mean anomalies of the Sun (zmos) and the Moon (zmol) at epoch, in radians; perturbationOf
    // advances them to the requested time.
    double zmos, zmol;
};

// The Sun's and the Moon's terms at epoch (days since 1950 January 0).
ThirdBodies thirdBodiesOf(double days1950, double nm, double em, double inclo, double nodeo, double argpo) {
    // The Sun's orbit: fixed inclination and perigee of the ecliptic.
    constexpr double kSunGravity = 2.9864797e-6, kMoonGravity = 4.7968065e-7;
    // Sine and cosine of one angle, about 23.44 degrees, and below it those of the Sun's perigee,
    // about 281.2 degrees. Each pair has to change together.
    constexpr double kSinObliquity = 0.39785416, kCosObliquity = 0.91744867;
    constexpr double kSunCosPerigee = 0.1945905, kSunSinPerigee = -0.98088458;

    // The polynomials below count days from another origin. 18261.5 is the distance between the
    // two, Julian dates 2433281.5 and 2415020.0.
    const double day = days1950 + 18261.5;  // days since 1900 January 0.5
    const double snodm = std::sin(nodeo), cnodm = std::cos(nodeo);
    const double sinomm = std::sin(argpo), cosomm = std::cos(argpo);
    const double sinim = std::sin(inclo), cosim = std::cos(inclo);

    // The Moon's node, inclination to the equator and perigee on the day.
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
    // The cosine stays between about 0.878 and 0.949, an inclination of 18.3 to 28.6 degrees, so
    // zsinil stays well above zero and the divisions by it hold for every date.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    const double gam = 5.8351514 + 0.0019443680 * day;
    // zx serves three purposes in turn: the sine-like argument of atan2, the angle that comes out,
    // and at last the Moon's perigee measured from its node on the equator, which is what
    // BodyOrbit takes.
    double zx = kSinObliquity * stem / zsinil;
    const double zy = zcoshl * ctem + kCosObliquity * zsinhl * stem;
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;

    // The Sun's node on the equator is the origin of right ascension, so the satellite's own node
    // is already the difference needed. For the Moon the next lines form the cosine and sine of
    // that difference with the subtraction formulas.
    const BodyOrbit sun{kSunCosPerigee, kSunSinPerigee, kCosObliquity, kSinObliquity, cnodm, snodm, kSunGravity};
    const BodyOrbit moon{std::cos(zx), std::sin(zx), zcosil, zsinil,
                         zcoshl * cnodm + zsinhl * snodm, snodm * zcoshl - cnodm * zsinhl, kMoonGravity};
    ThirdBodies b;
    b.sun = bodyTermsOf(sun, nm, em, sinim, cosim, sinomm, cosomm);
    b.moon = bodyTermsOf(moon, nm, em, sinim, cosim, sinomm, cosomm);
    b.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
    b.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
    return b;
}

// The digit in each name tells which factor it meets in perturbationOf: 2 goes with f2, 3 with f3
// and 4 with the sine of the body's true anomaly. Computed once at epoch, they cost no
// trigonometry of the orbits later.
BodyPeriodics periodicsOf(const BodyTerms &t, double emsq, double bodyEccentricity, double meanAnomaly) {
    BodyPeriodics p{};
    p.e2 = 2.0 * t.s1 * t.s6;
    p.e3 = 2.0 * t.s1 * t.s7;
    p.i2 = 2.0 * t.s2 * t.z12;
    p.i3 = 2.0 * t.s2 * (t.z13 - t.z11);
    p.l2 = -2.0 * t.s3 * t.z2;
    p.l3 = -2.0 * t.s3 * (t.z3 - t.z1);
    p.l4 = -2.0 * t.s3 * (-21.0 - 9.0 * emsq) * bodyEccentricity;
    p.gh2 = 2.0 * t.s4 * t.z32;
    p.gh3 = 2.0 * t.s4 * (t.z33 - t.z31);
    p.gh4 = -18.0 * t.s4 * bodyEccentricity;
    p.h2 = -2.0 * t.s2 * t.z22;
    p.h3 = -2.0 * t.s2 * (t.z23 - t.z21);
    p.meanAnomaly = meanAnomaly;
    return p;
}

// Secular rates of the elements from the Sun and the Moon.
void setSecularRates(DeepSpaceTerms &d, const ThirdBodies &b, double emsq, double inclo) {
    const BodyTerms &s = b.sun, &m = b.moon;
    const double sinim = std::sin(inclo), cosim = std::cos(inclo);
    // Covers retrograde orbits close to 180 degrees as well as those close to 0, because sin(i) is
    // small at both ends and the node rates are divided by it.
    const bool nearEquator = inclo < kLowInclination || inclo > kPi - kLowInclination;

    const double ses = s.s1 * kZns * s.s5;
    const double sis = s.s2 * kZns * (s.z11 + s.z13);
    const double sls = -kZns * s.s3 * (s.z1 + s.z3 - 14.0 - 6.0 * emsq);
    const double sghs = s.s4 * kZns * (s.z31 + s.z33 - 6.0);
    // For an inclination of 2 degrees (0.0349 rad) this is zero, so the node gets no lunar-solar
    // rate and the perigee keeps only sghs and sghl. Otherwise the division by sin(i) turns it
    // into the node rate, which sgs then needs in divided form.
    double shs = nearEquator ? 0.0 : -kZns * s.s2 * (s.z21 + s.z23);
    if (sinim != 0.0) shs = shs / sinim;
    const double sgs = sghs - cosim * shs;

    d.dedt = ses + m.s1 * kZnl * m.s5;
    d.didt = sis + m.s2 * kZnl * (m.z11 + m.z13);
    d.dmdt = sls - kZnl * m.s3 * (m.z1 + m.z3 - 14.0 - 6.0 * emsq);
    const double sghl = m.s4 * kZnl * (m.z31 + m.z33 - 6.0);
    const double shll = nearEquator ? 0.0 : -kZnl * m.s2 * (m.z21 + m.z23);
    d.domdt = sgs + sghl;
    d.dnodt = shs;
    // The Moon's share is divided here rather than beforehand, as was done for the Sun; the test
    // keeps an exactly equatorial orbit from computing 0 / 0.
    if (sinim != 0.0) {
        d.domdt = d.domdt - cosim / sinim * shll;
        d.dnodt = d.dnodt + shll / sinim;
    }
}

// The 12-hour resonance: tesseral harmonics through degree 5, in the
// eccentricity polynomials of the model.
void setHalfDayResonance(DeepSpaceTerms &d, const Sgp4Model &m, double aonv) {
    constexpr double kRoot22 = 1.7891679e-6, kRoot32 = 3.7393792e-7, kRoot44 = 7.3636953e-9;
    constexpr double kRoot52 = 1.1428639e-7, kRoot54 = 2.1765803e-9;
    const double em = m.eccentricity, emsq = em * em, eoc = em * emsq;
    const double sinim = std::sin(m.inclination), cosim = std::cos(m.inclination), cosisq = cosim * cosim;

    const double g201 = -0.306 - (em - 0.64) * 0.440;
    // The published cubic fits in eccentricity, one set below and one above
    // e = 0.65 (0.7 for the last three; g520 splits again at 0.715).
    const auto fit = [&](double c0, double c1, double c2, double c3) { return c0 + c1 * em + c2 * emsq + c3 * eoc; };
    // The limits are not treated alike: e = 0.65 still takes the lower fit, while e = 0.7 already
    // takes the upper one of the last three.
    const bool low = em <= 0.65;
    const double g211 = low ? fit(3.616, -13.2470, 16.2900, 0) : fit(-72.099, 331.819, -508.738, 266.724);
    const double g310 = low ? fit(-19.302, 117.3900, -228.4190, 156.5910)
                            : fit(-346.844, 1582.851, -2415.925, 1246.113);
    const double g322 = low ? fit(-18.9068, 109.7927, -214.6334, 146.5816)
                            : fit(-342.585, 1554.908, -2366.899, 1215.972);
    const double g410 = low ? fit(-41.122, 242.6940, -471.0940, 313.9530)
                            : fit(-1052.797, 4758.686, -7193.992, 3651.957);
    const double g422 = low ? fit(-146.407, 841.8800, -1629.014, 1083.4350)
                            : fit(-3581.690, 16178.110, -24462.770, 12422.520);
    // Three ranges: up to 0.65, up to 0.715, and above. At e = 0.71 the middle quadratic applies
    // and gives 1464.74 - 3311.97 + 1897.25, about 50.0.
    const double g520 = low            ? fit(-532.114, 3017.977, -5740.032, 3708.2760)
                        : em > 0.715 ? fit(-5149.66, 29936.92, -54087.36, 31324.56)
                                     : fit(1464.74, -4664.75, 3763.64, 0);
    const bool below = em < 0.7;
    const double g533 = below ? fit(-919.22770, 4988.6100, -9064.7700, 5542.21)
                              : fit(-37995.780, 161616.52, -229838.20, 109377.94);
    const double g521 = below ? fit(-822.71072, 4568.6173, -8491.4146, 5337.524)
                              : fit(-51752.104, 218913.95, -309468.16, 146349.42);
    const double g532 = below ? fit(-853.66600, 4690.2500, -8624.7700, 5341.4)
                              : fit(-40023.880, 170470.89, -242699.48, 115605.82);
    const double sini2 = sinim * sinim;
    // The inclination functions. All but f220 contain a factor sin(i), so at zero inclination only
    // d2201 survives.
    const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
    const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
    const double f441 = 35.0 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 = 9.84375 * sinim *
                        (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) + 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                 6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
    const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
    const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));

    const double nm = m.meanMotion;
    // Degree l of the geopotential carries (a/R)^-l: one more factor of aonv per degree.
    const double degree2 = 3.0 * nm * nm * aonv * aonv, degree3 = degree2 * aonv;
    const double degree4 = degree3 * aonv, degree5 = degree4 * aonv;
    // c44 and c54 have an extra factor 2. They belong to the four terms whose angle contains twice
    // the resonant longitude in applyResonance.
    const double c22 = degree2 * kRoot22, c32 = degree3 * kRoot32, c44 = 2.0 * degree4 * kRoot44;
    const double c52 = degree5 * kRoot52, c54 = 2.0 * degree5 * kRoot54;
    d.d2201 = c22 * f220 * g201;
    d.d2211 = c22 * f221 * g211;
    d.d3210 = c32 * f321 * g310;
    d.d3222 = c32 * f322 * g322;
    d.d4410 = c44 * f441 * g410;
    d.d4422 = c44 * f442 * g422;
    d.d5220 = c52 * f522 * g520;
    d.d5232 = c52 * f523 * g532;
    d.d5421 = c54 * f542 * g521;
    d.d5433 = c54 * f543 * g533;
    const double theta = d.gsto;
    // The slow angle of the resonance, M + 2 node - 2 theta. The last line of applyResonance
    // inverts this combination to get the mean anomaly back, so both must change together.
    d.xlamo = std::fmod(m.meanAnomaly + m.raan + m.raan - theta - theta, kTwoPi);
    // The drift of that angle without the mean motion, which applyResonance adds back as its
    // current value xni. At two revolutions a day, nm of about 0.00873 nearly cancels twice the
    // Earth's rate, leaving a slow angle. gsto, dmdt and dnodt must already be set.
    d.xfact = m.mdot + d.dmdt + 2.0 * (m.nodedot + d.dnodt - kEarthRate) - nm;
}

// The 24-hour (synchronous) resonance: the three leading tesseral terms.
void setSynchronousResonance(DeepSpaceTerms &d, const Sgp4Model &m, double aonv) {
    constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
    const double emsq = m.eccentricity * m.eccentricity;
    const double sinim = std::sin(m.inclination), cosim = std::cos(m.inclination);
    const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1.0 + 2.0 * emsq;
    const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
    const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
    const double f330 = 1.875 * (1.0 + cosim) * (1.0 + cosim) * (1.0 + cosim);
    const double nm = m.meanMotion;
    // The local del1 is the common factor of the three terms and is distinct from the field
    // d.del1. The degree-3 terms, d.del3 and d.del1, take one more factor aonv than the degree-2
    // term d.del2.
    const double del1 = 3.0 * nm * nm * aonv * aonv;
    d.del2 = 2.0 * del1 * f220 * g200 * kQ22;
    d.del3 = 3.0 * del1 * f330 * g300 * kQ33 * aonv;
    d.del1 = del1 * f311 * g310 * kQ31 * aonv;
    // Here the slow angle is M + node + perigee - theta, again undone at the end of
    // applyResonance. Its rate below leaves out nm in the same way, so at one revolution a day it
    // is close to standing still.
    d.xlamo = std::fmod(m.meanAnomaly + m.raan + m.argPerigee - d.gsto, kTwoPi);
    const double xpidot = m.argpdot + m.nodedot;
    d.xfact = m.mdot + xpidot - kEarthRate + d.dmdt + d.domdt + d.dnodt - nm;
}

// The model must already hold the mean motion, the epoch angles and the rates mdot, argpdot and
// nodedot, which initSgp4 sets first. Inside, the sidereal angle and the secular rates come before
// the resonance, whose setup reads them.
DeepSpaceTerms deepSpaceTermsOf(const Sgp4Model &m, double days1950) {
    DeepSpaceTerms d{};
    d.gsto = gmst1982(days1950 + kJulianDate1950);
    const ThirdBodies bodies =
        thirdBodiesOf(days1950, m.meanMotion, m.eccentricity, m.inclination, m.raan, m.argPerigee);
    const double emsq = m.eccentricity * m.eccentricity;
    d.periodic = {periodicsOf(bodies.sun, emsq, kZes, bodies.zmos),
                  periodicsOf(bodies.moon, emsq, kZel, bodies.zmol)};
    setSecularRates(d, bodies, emsq, m.inclination);

    const double nm = m.meanMotion;
    // resonance starts at 0 from the empty initialiser, and the two windows do not overlap. 1
    // revolution a day is 0.00436 and gives 1; 2 a day is 0.00873 and gives 2, but only from an
    // eccentricity of 0.5 up.
    if (nm > kSynchronousLow && nm < kSynchronousHigh) d.resonance = 1;
    if (nm >= kHalfDayLow && nm <= kHalfDayHigh && m.eccentricity >= kHalfDayEccentricity) d.resonance = 2;
    // The inverse of the semi-major axis in earth radii, about 0.151 for a geostationary orbit.
    const double aonv = std::pow(nm / kXke, kTwoThirds);
    if (d.resonance == 2) setHalfDayResonance(d, m, aonv);
    if (d.resonance == 1) setSynchronousResonance(d, m, aonv);
    return d;
}

// Mean elements as they evolve: the propagation's working set.
struct MeanElements {
    // mm is the mean anomaly and nm the mean motion. propagate fills the struct by position, and
    // with six doubles a changed order would still compile.
    double em, inclm, nodem, argpm, mm, nm;
};

// Integrates the resonant mean longitude and mean motion from epoch to t in
// half-day steps (Euler-Maclaurin, second order), then sets the mean anomaly
// and mean motion. Starting at epoch on every call keeps the model stateless;
// the steps are the same ones a restart-free integrator would take.
void applyResonance(const Sgp4Model &m, double t, MeanElements &e) {
    constexpr double kFasx2 = 0.13130908, kFasx4 = 2.8843198, kFasx6 = 0.37448087;
    constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330, kG54 = 4.4108898;
    // 259200 is half the square of the step, not the square of half a step. Being positive either
    // way, it serves forward and backward integration.
    constexpr double kStep = 720.0, kHalfStepSquared = kStep * kStep / 2.0;
    const DeepSpaceTerms &d = m.deep;
    const double theta = std::fmod(d.gsto + t * kEarthRate, kTwoPi);
    // At t = 0 the sign is irrelevant, as the loop ends before taking a step.
    const double delt = t > 0 ? kStep : -kStep;

    double atime = 0.0, xni = m.meanMotion, xli = d.xlamo;
    double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
    // The rates at atime are computed before the exit test, so the remainder ft always starts from
    // fresh ones. For t = 1600 the loop steps to 720 and 1440 and leaves ft = 160; for t = 720 it
    // takes one step and leaves 0. The cost grows with the distance from epoch.
    for (;;) {
        if (d.resonance != 2) {
            xndt = d.del1 * std::sin(xli - kFasx2) + d.del2 * std::sin(2.0 * (xli - kFasx4)) +
                   d.del3 * std::sin(3.0 * (xli - kFasx6));
            xldot = xni + d.xfact;
            xnddt = d.del1 * std::cos(xli - kFasx2) + 2.0 * d.del2 * std::cos(2.0 * (xli - kFasx4)) +
                    3.0 * d.del3 * std::cos(3.0 * (xli - kFasx6));
            xnddt = xnddt * xldot;
        } else {
            // The perigee follows the integration time atime, not t, and moves here at the argpdot
            // rate alone.
            const double xomi = m.argPerigee + m.argpdot * atime;
            const double x2omi = xomi + xomi, x2li = xli + xli;
            xndt = d.d2201 * std::sin(x2omi + xli - kG22) + d.d2211 * std::sin(xli - kG22) +
                   d.d3210 * std::sin(xomi + xli - kG32) + d.d3222 * std::sin(-xomi + xli - kG32) +
                   d.d4410 * std::sin(x2omi + x2li - kG44) + d.d4422 * std::sin(x2li - kG44) +
                   d.d5220 * std::sin(xomi + xli - kG52) + d.d5232 * std::sin(-xomi + xli - kG52) +
                   d.d5421 * std::sin(xomi + x2li - kG54) + d.d5433 * std::sin(-xomi + x2li - kG54);
            xldot = xni + d.xfact;
            // The derivative with respect to xli, which the product with xldot below turns into a
            // time derivative. The bracketed terms contain 2 xli, hence their factor 2.
            xnddt = d.d2201 * std::cos(x2omi + xli - kG22) + d.d2211 * std::cos(xli - kG22) +
                    d.d3210 * std::cos(xomi + xli - kG32) + d.d3222 * std::cos(-xomi + xli - kG32) +
                    d.d5220 * std::cos(xomi + xli - kG52) + d.d5232 * std::cos(-xomi + xli - kG52) +
                    2.0 * (d.d4410 * std::cos(x2omi + x2li - kG44) + d.d4422 * std::cos(x2li - kG44) +
                           d.d5421 * std::cos(xomi + x2li - kG54) + d.d5433 * std::cos(-xomi + x2li - kG54));
            xnddt = xnddt * xldot;
        }
        if (std::fabs(t - atime) < kStep) {
            ft = t - atime;
            break;
        }
        xli = xli + xldot * delt + xndt * kHalfStepSquared;
        xni = xni + xndt * delt + xnddt * kHalfStepSquared;
        atime = atime + delt;
    }
    // The remainder is a Taylor step from the last grid point, shorter than 720 minutes, with the
    // same second-order terms as a full step.
    e.nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    // Replaces whatever mean anomaly the caller had accumulated. The node and perigee subtracted
    // must already include their secular and lunar-solar rates at t, which is why propagate adds
    // those first.
    e.mm = d.resonance != 1 ? xl - 2.0 * e.nodem + 2.0 * theta : xl - e.nodem - e.argpm + theta;
}

// The lunar-solar periodic terms at t added to the mean elements.
struct PeriodicElements {
    // Holds the mean elements on entry to applyLunarSolarPeriodics and the perturbed ones after
    // it. The inclination may come out negative; propagate folds it back.
    double ep, inclp, nodep, argpp, mp;
};

// One body's perturbations at t: eccentricity, inclination, mean longitude,
// perigee and node.
struct Perturbation {
    double e, i, l, gh, h;
};

Perturbation perturbationOf(const BodyPeriodics &p, double rate, double bodyEccentricity, double t) {
    // The mean anomaly at t, turned into a true anomaly with the first-order term of the equation
    // of the centre, 2 e sin(M).
    const double zm = p.meanAnomaly + rate * t;
    const double zf = zm + 2.0 * bodyEccentricity * std::sin(zm);
    const double sinzf = std::sin(zf);
    // Equal to -cos(2 zf) / 4 and, below, -sin(2 zf) / 4: these parts repeat twice in each orbit
    // of the body, while the sinzf parts repeat once.
    const double f2 = 0.5 * sinzf * sinzf - 0.25;
    const double f3 = -0.5 * sinzf * std::cos(zf);
    return {p.e2 * f2 + p.e3 * f3, p.i2 * f2 + p.i3 * f3, p.l2 * f2 + p.l3 * f3 + p.l4 * sinzf,
            p.gh2 * f2 + p.gh3 * f3 + p.gh4 * sinzf, p.h2 * f2 + p.h3 * f3};
}

void applyLunarSolarPeriodics(const LunarSolarTerms &terms, double t, PeriodicElements &e) {
    const Perturbation sun = perturbationOf(terms.sun, kZns, kZes, t);
    const Perturbation moon = perturbationOf(terms.moon, kZnl, kZel, t);
    const double pe = sun.e + moon.e, pinc = sun.i + moon.i, pl = sun.l + moon.l;
    double pgh = sun.gh + moon.gh, ph = sun.h + moon.h;

    // The inclination is changed first because its sine, its cosine and the choice of branch below
    // are all taken from the perturbed value.
    e.inclp = e.inclp + pinc;
    e.ep = e.ep + pe;
    const double sinip = std::sin(e.inclp), cosip = std::cos(e.inclp);
    if (e.inclp >= kLyddaneInclination) {
        // Until here ph is the node's change times sin(i). It must be divided before the next
        // line, which takes the node's share out of the perigee.
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        e.argpp = e.argpp + pgh;
        e.nodep = e.nodep + ph;
        e.mp = e.mp + pl;
        return;
    }
    // Lyddane: perturb the node through sin(i) cos/sin(node), defined at i = 0.
    const double sinop = std::sin(e.nodep), cosop = std::cos(e.nodep);
    // Built from the node before its perturbation but the inclination after it; dalf and dbet then
    // add the first-order changes.
    double alfdp = sinip * sinop, betdp = sinip * cosop;
    const double dalf = ph * cosop + pinc * cosip * sinop;
    const double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp = alfdp + dalf;
    betdp = betdp + dbet;
    e.nodep = std::fmod(e.nodep, kTwoPi);
    // xls gathers mean anomaly, perigee and cos(i) times the node. The perigee is recovered from
    // it in the last line, which therefore needs the new node and the new mean anomaly in place.
    double xls = e.mp + e.argpp + cosip * e.nodep;
    const double dls = pl + pgh - pinc * e.nodep * sinip;
    xls = xls + dls;
    // Saved because atan2 only returns values from -pi to pi. A node of 3.50 moved to 3.52 comes
    // back as -2.76; the gap exceeds pi, so a turn is added and it is 3.52 again.
    const double xnoh = e.nodep;
    e.nodep = std::atan2(alfdp, betdp);
    // Keep the node on the branch of the unperturbed one.
    if (std::fabs(xnoh - e.nodep) > kPi) e.nodep = e.nodep < xnoh ? e.nodep + kTwoPi : e.nodep - kTwoPi;
    e.mp = e.mp + pl;
    e.argpp = xls - e.mp - cosip * e.nodep;
}

}  // namespace

// Converts the elements to radians and minutes, derives every coefficient that does not depend on
// time, and finishes with a trial propagation to epoch. The error must be checked before using the
// model: after an early return it holds little more than the converted elements.
Sgp4Init initSgp4(const TwoLineElements &elements) {
    Sgp4Model m{};
    // Revolutions per day to radians per minute: 15 a day become about 0.06545.
    const double noKozai = elements.meanMotionRevPerDay * kTwoPi / kMinutesPerDay;
    m.inclination = elements.inclinationDeg * kDegToRad;
    m.raan = elements.raanDeg * kDegToRad;
    m.eccentricity = elements.eccentricity;
    m.argPerigee = elements.argPerigeeDeg * kDegToRad;
    m.meanAnomaly = elements.meanAnomalyDeg * kDegToRad;
    m.bstar = elements.bstar;

    const double ecco = m.eccentricity;
    // Outside these the epoch geometry itself is undefined.
    if (!(ecco >= 0.0 && ecco < 1.0)) return {m, Sgp4Error::Eccentricity};
    // Written as a negated comparison, like the one above, so that a NaN also ends in the error.
    if (!(noKozai > 0.0)) return {m, Sgp4Error::MeanMotion};
    const EpochGeometry g = epochGeometryOf(noKozai, ecco, m.inclination);
    m.meanMotion = g.meanMotion;
    m.con41 = g.con41;

    // g.rp counts from the Earth's centre in earth radii, hence the 1 added to the altitude; the
    // limit is about 1.0345.
    m.simpleDrag = g.rp < kSimpleDragPerigeeKm / kEarthRadiusKm + 1.0;
    // The atmosphere's s and (q0 - s)^4, lowered for perigees under 156 km.
    double sfour = kDensityS / kEarthRadiusKm + 1.0;
    double qzms24 = std::pow((kDensityQ0 - kDensityS) / kEarthRadiusKm, 4.0);
    const double perigeeKm = (g.rp - 1.0) * kEarthRadiusKm;
    if (perigeeKm < 156.0) {
        // Both ends join without a jump: s is 78 at 156 km and 20 at 98 km, then stays 20. A
        // perigee of 120 km gives s = 42, and q0 - s widens from 42 to 78 km.
        const double s = perigeeKm < 98.0 ? 20.0 : perigeeKm - 78.0;
        qzms24 = std::pow((kDensityQ0 - s) / kEarthRadiusKm, 4.0);
        sfour = s / kEarthRadiusKm + 1.0;
    }
    const double pinvsq = 1.0 / g.posq;
    const double tsi = 1.0 / (g.ao - sfour);
    m.eta = g.ao * ecco * tsi;
    const double etasq = m.eta * m.eta, eeta = ecco * m.eta;
    // The absolute value keeps the power of 3.5 below real when eta exceeds 1.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double n = m.meanMotion, ao = g.ao;
    const double cc2 = coef1 * n *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * g.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    m.cc1 = m.bstar * cc2;
    // cc3 divides by the eccentricity and xmcof, further down, by ecco times eta, which shrinks as
    // its square. Below 1e-4 both terms are dropped, so a circular orbit does not divide by zero.
    const double cc3 = ecco > 1.0e-4 ? -2.0 * coef * tsi * kJ3OverJ2 * n * g.sinio / ecco : 0.0;
    m.x1mth2 = 1.0 - g.cosio2;
    m.cc4 = 2.0 * n * coef1 * ao * g.omeosq *
            (m.eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq) -
             kJ2 * tsi / (ao * psisq) *
                 (-3.0 * g.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                  0.75 * m.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * m.argPerigee)));
    m.cc5 = 2.0 * coef1 * ao * g.omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = g.cosio2 * g.cosio2;
    // temp1 scales the first-order J2 terms, temp2 those in J2 squared and temp3 those in J4. mdot
    // contains the mean motion itself; the other two rates are pure perturbations.
    const double temp1 = 1.5 * kJ2 * pinvsq * n;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * n;
    m.mdot = n + 0.5 * temp1 * g.rteosq * g.con41 +
             0.0625 * temp2 * g.rteosq * (13.0 - 78.0 * g.cosio2 + 137.0 * cosio4);
    m.argpdot = -0.5 * temp1 * g.con42 + 0.0625 * temp2 * (7.0 - 114.0 * g.cosio2 + 395.0 * cosio4) +
                temp3 * (3.0 - 36.0 * g.cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * g.cosio;
    m.nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * g.cosio2) + 2.0 * temp3 * (3.0 - 7.0 * g.cosio2)) * g.cosio;
    m.omgcof = m.bstar * cc3 * std::cos(m.argPerigee);
    m.xmcof = ecco > 1.0e-4 ? -kTwoThirds * coef * m.bstar / eeta : 0.0;
    m.nodecf = 3.5 * g.omeosq * xhdot1 * m.cc1;
    m.t2cof = 1.5 * m.cc1;
    // Reaches zero at 180 degrees. propagate repeats this and the two coefficients after it for
    // the perturbed inclination of deep-space orbits, so the formulas must stay the same in both
    // places.
    const double onePlusCos = std::fabs(g.cosio + 1.0) > kNearZero ? 1.0 + g.cosio : kNearZero;
    m.xlcof = -0.25 * kJ3OverJ2 * g.sinio * (3.0 + 5.0 * g.cosio) / onePlusCos;
    m.aycof = -0.5 * kJ3OverJ2 * g.sinio;
    const double delmotemp = 1.0 + m.eta * std::cos(m.meanAnomaly);
    m.delmo = delmotemp * delmotemp * delmotemp;
    m.sinmao = std::sin(m.meanAnomaly);
    m.x7thm1 = 7.0 * g.cosio2 - 1.0;

    // n is in radians per minute, so the limit of 225 minutes corresponds to about 0.0279; the
    // limit itself counts as deep space.
    m.deepSpace = kTwoPi / n >= kDeepSpacePeriodMinutes;
    if (m.deepSpace) {
        // Deep-space orbits use the short drag series whatever their perigee, so the block of
        // higher coefficients below is skipped and its fields stay zero.
        m.simpleDrag = true;
        m.deep = deepSpaceTermsOf(m, days1950Of(elements));
    }
    if (!m.simpleDrag) {
        const double cc1sq = m.cc1 * m.cc1;
        m.d2 = 4.0 * ao * tsi * cc1sq;
        const double temp = m.d2 * tsi * m.cc1 / 3.0;
        m.d3 = (17.0 * ao + sfour) * temp;
        m.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * m.cc1;
        m.t3cof = m.d2 + 2.0 * cc1sq;
        m.t4cof = 0.25 * (3.0 * m.d3 + m.cc1 * (12.0 * m.d2 + 10.0 * cc1sq));
        m.t5cof = 0.2 * (3.0 * m.d4 + 12.0 * m.cc1 * m.d3 + 6.0 * m.d2 * m.d2 + 15.0 * cc1sq * (2.0 * m.d2 + cc1sq));
    }
    TemeState atEpoch;
    // The position at epoch is discarded and only the status is kept, so a set already below the
    // surface at epoch is reported here, with its model fully filled.
    return {m, propagate(m, 0.0, atEpoch)};
}

// t is in minutes from epoch and may be negative. The model is only read, so calls do not depend
// on each other's order. out is written at the very end: an error returned earlier leaves it
// untouched, but Decayed comes with a state.
Sgp4Error propagate(const Sgp4Model &m, double t, TemeState &out) {
    // The negated form also rejects NaN, for which the stepping loop in applyResonance would never
    // end. The limit caps that loop at 73200 steps.
    if (!(std::fabs(t) <= kLongestMinutesFromEpoch)) return Sgp4Error::TimeOutOfRange;
    // Secular gravity and drag.
    const double xmdf = m.meanAnomaly + m.mdot * t;
    const double argpdf = m.argPerigee + m.argpdot * t;
    const double nodedf = m.raan + m.nodedot * t;
    const double t2 = t * t;
    MeanElements e{m.eccentricity, m.inclination, nodedf + m.nodecf * t2, argpdf, xmdf, m.meanMotion};
    // Three drag effects are gathered here and applied further down: tempa scales the semi-major
    // axis by its square, tempe is taken off the eccentricity, and templ times the epoch mean
    // motion advances the mean longitude.
    double tempa = 1.0 - m.cc1 * t;
    double tempe = m.bstar * m.cc4 * t;
    double templ = m.t2cof * t2;
    if (!m.simpleDrag) {
        const double delomg = m.omgcof * t;
        const double delmtemp = 1.0 + m.eta * std::cos(xmdf);
        const double delm = m.xmcof * (delmtemp * delmtemp * delmtemp - m.delmo);
        // The same amount is added to the mean anomaly and taken from the perigee, so their sum is
        // unchanged. The sine in tempe below uses the corrected anomaly.
        const double temp = delomg + delm;
        e.mm = xmdf + temp;
        e.argpm = argpdf - temp;
        const double t3 = t2 * t, t4 = t3 * t;
        tempa = tempa - m.d2 * t2 - m.d3 * t3 - m.d4 * t4;
        tempe = tempe + m.bstar * m.cc5 * (std::sin(e.mm) - m.sinmao);
        templ = templ + m.t3cof * t3 + t4 * (m.t4cof + t * m.t5cof);
    }
    if (m.deepSpace) {
        const DeepSpaceTerms &d = m.deep;
        // All secular rates go in before applyResonance, which reads the node and perigee and
        // overwrites the mean anomaly.
        e.em = e.em + d.dedt * t;
        e.inclm = e.inclm + d.didt * t;
        e.argpm = e.argpm + d.domdt * t;
        e.nodem = e.nodem + d.dnodt * t;
        e.mm = e.mm + d.dmdt * t;
        if (d.resonance != 0) applyResonance(m, t, e);
    }
    if (e.nm <= 0.0) return Sgp4Error::MeanMotion;
    // The axis follows from the mean motion, which a resonance may have changed, and then shrinks
    // with drag; nm is recomputed to match the shrunken axis.
    const double am = std::pow(kXke / e.nm, kTwoThirds) * tempa * tempa;
    const double nm = kXke / std::pow(am, 1.5);
    e.em = e.em - tempe;
    // A slightly negative value is tolerated: -0.0005 passes and is raised to 1e-6 below, -0.002
    // is an error.
    if (e.em >= 1.0 || e.em < -0.001) return Sgp4Error::Eccentricity;
    if (e.em < 1.0e-6) e.em = 1.0e-6;
    e.mm = e.mm + m.meanMotion * templ;
    double xlm = e.mm + e.argpm + e.nodem;
    e.nodem = std::fmod(e.nodem, kTwoPi);
    e.argpm = std::fmod(e.argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    e.mm = std::fmod(xlm - e.argpm - e.nodem, kTwoPi);

    // Lunar-solar periodics.
    PeriodicElements p{e.em, e.inclm, e.nodem, e.argpm, e.mm};
    // Near-Earth orbits keep the inclination of epoch, so the coefficients from initSgp4 hold.
    // Deep-space orbits replace all five below.
    double aycof = m.aycof, xlcof = m.xlcof, con41 = m.con41, x1mth2 = m.x1mth2, x7thm1 = m.x7thm1;
    if (m.deepSpace) {
        applyLunarSolarPeriodics(m.deep.periodic, t, p);
        // A negative inclination describes the same plane as the positive one with the node half a
        // turn further on. Taking half a turn off the perigee keeps the satellite's place; this
        // must precede the sines and cosines below.
        if (p.inclp < 0.0) {
            p.inclp = -p.inclp;
            p.nodep = p.nodep + kPi;
            p.argpp = p.argpp - kPi;
        }
        // Unlike the mean eccentricity above, a value the periodics push below zero is not clamped
        // but returned as an error.
        if (p.ep < 0.0 || p.ep > 1.0) return Sgp4Error::PerturbedEccentricity;
        // The long- and short-period coefficients follow the perturbed inclination.
        const double sinip = std::sin(p.inclp), cosip = std::cos(p.inclp);
        aycof = -0.5 * kJ3OverJ2 * sinip;
        const double onePlusCos = std::fabs(cosip + 1.0) > kNearZero ? 1.0 + cosip : kNearZero;
        xlcof = -0.25 * kJ3OverJ2 * sinip * (3.0 + 5.0 * cosip) / onePlusCos;
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    const double sinip = std::sin(p.inclp), cosip = std::cos(p.inclp);

    // Long-period periodics.
    const double axnl = p.ep * std::cos(p.argpp);
    double temp = 1.0 / (am * (1.0 - p.ep * p.ep));
    const double aynl = p.ep * std::sin(p.argpp) + temp * aycof;
    const double xl = p.mp + p.argpp + p.nodep + temp * xlcof * axnl;

    // Kepler's equation in the equinoctial form, steps bounded for high eccentricity.
    const double u = std::fmod(xl - p.nodep, kTwoPi);
    // The start value of tem5 only lets the loop run its first pass.
    double eo1 = u, tem5 = 9999.9, sineo1 = 0, coseo1 = 0;
    // Newton's method, at most ten passes; tem5 is first the derivative and then the step, cut to
    // 0.95 rad. If the limit is reached, the last value is used without an error. sineo1 and
    // coseo1 belong to the angle before the last step, a difference under 1e-12 once converged.
    for (int k = 0; std::fabs(tem5) >= 1.0e-12 && k < 10; ++k) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // Negative when el2 exceeds 1, which the J3 term can cause; leaving here keeps the square
    // roots below from negative arguments.
    if (pl < 0.0) return Sgp4Error::SemiLatusRectum;
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    // Double angles come from the uncorrected argument of latitude, since every short-period
    // correction below is a function of that one.
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;

    // Radius in earth radii with the J2 short-period terms; su, xnode and xinc get theirs next,
    // all from the same unperturbed values.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = p.nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = p.inclp + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

    // Orientation: u along the radius, v along the track.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi, xmy = cnod * cosi;
    const double uv[3] = {xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
    const double vv[3] = {xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
    for (int i = 0; i < 3; ++i) {
        // Only here do units change: earth radii to km, and the model's velocity unit, about 7.905
        // km/s, to km/s.
        out.positionKm[i] = mrt * uv[i] * kEarthRadiusKm;
        out.velocityKmPerS[i] = (mvt * uv[i] + rvdot * vv[i]) * kVelocityKmPerS;
    }
    // A radius under one earth radius means the point lies below the equatorial radius; the state
    // has been stored all the same.
    return mrt < 1.0 ? Sgp4Error::Decayed : Sgp4Error::None;
}

}  // namespace twostar::orbits
