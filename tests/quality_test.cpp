// TwoStar_ERR: its derivatives against finite differences, the crossing
// angle against the lines themselves, and its degenerate cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

#include "geodesy/constants.h"
#include "models/models.h"
#include "models/vector3.h"
#include "quality/assess.h"
#include "quality/sensitivity.h"
#include "support/quality.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

// The tests hold the quality results against values obtained another way: gradients against
// residuals re-evaluated at nudged inputs, the crossing angle against line bearings found by
// bisection, and the record itself under a change of unit and under unusable input. The small
// helpers rebuild geometry and residuals from the Scenario on each call, so a satellite member
// changed in place shows up in the next evaluation. The assessment is reached through the assess
// helper, except in the null pointer test, which calls TwoStar_ERR directly.
Geometry geometryOf(const Scenario &s) {
    return makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
}

TdoaResidual tdoaOf(const Scenario &s) { return {geometryOf(s), s.dtoTarget, s.dtoRef}; }

FdoaResidual fdoaOf(const Scenario &s) {
    return {geometryOf(s), s.dfoTarget, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef};
}

Carriers carriersOf(const Scenario &s) { return {s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef}; }

// Central difference of f along one coordinate, changed through component.
template <class F>
double centralDifference(const F &f, double &component, double step) {
    // f takes no argument, so it has to read component through a reference of its own; a copy
    // would give a difference of zero. The saved value is put back as it was, not by adding the
    // step again, so rounding cannot build up over the many calls on one scenario.
    const double saved = component;
    component = saved + step;
    const double up = f();
    component = saved - step;
    const double down = f();
    component = saved;
    return (up - down) / (2 * step);
}

// The component each SatState member maps to in a SatelliteGradient.
double partial(const SatelliteGradient &g, int satellite, int component) {
    const EcefVector &position = satellite == 0 ? g.position1 : g.position2;
    const EcefVector &velocity = satellite == 0 ? g.velocity1 : g.velocity2;
    // Index 0 to 2 is position and 3 to 5 velocity, in the order of kStateMembers. The two orders
    // must stay equal, or a partial is compared with the difference along another component.
    const double values[6] = {position.x, position.y, position.z, velocity.x, velocity.y, velocity.z};
    return values[component];
}

// The size of a gradient's position or velocity part, which the partials of
// that part are compared against: the two parts differ in unit and scale.
double partNorm(const SatelliteGradient &g, bool velocities) {
    // Both satellites go into one norm, so a satellite whose own partials happen to be small is
    // still judged at the scale of the pair.
    const EcefVector &a = velocities ? g.velocity1 : g.position1, &b = velocities ? g.velocity2 : g.position2;
    return std::sqrt(dot(a, a) + dot(b, b));
}

// Pointers to members let one loop nudge each component in turn; entries below 3 take the position
// step, the others the velocity step.
double SatState::*const kStateMembers[6] = {&SatState::x,  &SatState::y,  &SatState::z,
                                            &SatState::vx, &SatState::vy, &SatState::vz};
// Steps small against the curvature of the models, large against their rounding.
constexpr double kPositionStep = 10;    // metres
constexpr double kVelocityStep = 0.01;  // metres per second
// Multiplied by the length of a gradient, not by the single partial: a component near zero next to
// large ones could not meet a tolerance relative to itself.
constexpr double kRelativeTolerance = 1e-6;

TEST(QualityDerivatives, PointGradientsMatchFiniteDifferences) {
    const Scenario s = wideCrossing();
    const TdoaResidual tdoa = tdoaOf(s);
    const FdoaResidual fdoa = fdoaOf(s);
    for (const GeoPoint &at : {s.emitter, GeoPoint{-5, 20, 0}, GeoPoint{40, -30, 300}}) {
        // Not const, because centralDifference moves x along one axis at a time while the lambdas
        // read it by reference. The analytic gradients are taken first, and x is back at its start
        // before the next axis.
        EcefVector x = geoToEcef(at);
        // No reference carrier is passed: the reference terms are evaluated at the reference site
        // and do not change when the point moves.
        const PointGradients g = pointGradients(geometryOf(s), s.fUpTarget, x);
        const double tdoaScale = lengthForward(g.tdoa), fdoaScale = lengthForward(g.fdoa);
        for (double EcefVector::*axis : {&EcefVector::x, &EcefVector::y, &EcefVector::z}) {
            EXPECT_NEAR(g.tdoa.*axis, centralDifference([&] { return tdoa(x); }, x.*axis, kPositionStep),
                        kRelativeTolerance * tdoaScale);
            EXPECT_NEAR(g.fdoa.*axis, centralDifference([&] { return fdoa(x); }, x.*axis, kPositionStep),
                        kRelativeTolerance * fdoaScale);
        }
    }
}

// Each model term on its own, and the residuals whose reference terms move
// with the satellites too.
TEST(QualityDerivatives, SatelliteGradientsMatchFiniteDifferences) {
    // A modifiable copy, since the loop below nudges its satellites. The analytic terms are
    // computed before that, at the undisturbed state.
    Scenario s = wideCrossing();
    const EcefVector point = geoToEcef(s.emitter);
    const Carriers carriers = carriersOf(s);
    const ResidualTerms terms = residualTerms(geometryOf(s), carriers, point);
    const SatelliteGradients residual = residualSatelliteGradients(terms);
    // The geometry is built inside the lambda on purpose. Built once outside, it would keep the
    // old satellite states and each difference would be zero.
    const auto path = [&](const EcefVector &at) {
        return pathDifference(at, geometryOf(s));
    };
    const auto doppler = [&](const EcefVector &at, double up, double down) {
        return dopplerDifference(at, geometryOf(s), up, down);
    };
    const EcefVector ref = geoToEcef(s.refSite);
    struct Check {
        const char *what;
        // A reference into terms or residual, both of which outlive the table.
        const SatelliteGradient &analytic;
        std::function<double()> value;
    };
    const Check checks[] = {
        {"target path", terms.target.tdoa, [&] { return path(point); }},
        {"target doppler", terms.target.fdoa,
         [&] { return doppler(point, carriers.upTarget, carriers.downTarget); }},
        {"reference path", terms.reference.tdoa, [&] { return path(ref); }},
        {"reference doppler", terms.reference.fdoa,
         [&] { return doppler(ref, carriers.upRef, carriers.downRef); }},
        {"tdoa residual", residual.tdoa, [&] { return tdoaOf(s)(point); }},
        {"fdoa residual", residual.fdoa, [&] { return fdoaOf(s)(point); }},
    };
    for (const Check &c : checks)
        for (int satellite = 0; satellite < 2; ++satellite)
            for (int member = 0; member < 6; ++member) {
                // A reference again, so the nudge lands in the s that the lambdas read.
                SatState &sat = satellite == 0 ? s.sat1 : s.sat2;
                const double step = member < 3 ? kPositionStep : kVelocityStep;
                // The tolerance follows the norm of the position or the velocity part. Where that
                // part of the analytic gradient is all zero, the tolerance is zero as well, and
                // the difference must then come out as exactly zero.
                EXPECT_NEAR(partial(c.analytic, satellite, member),
                            centralDifference(c.value, sat.*kStateMembers[member], step),
                            kRelativeTolerance * partNorm(c.analytic, member >= 3))
                    << c.what << ", satellite " << satellite + 1 << ", member " << member;
            }
}

// The bearing (degrees, 0..180) of the line residual = 0 through the point,
// found where the residual changes sign on a small circle around the point.
template <class Residual>
double lineBearing(const Residual &residual, const GeoPoint &point) {
    constexpr double kRadius = 500;  // metres: small against the lines' curvature
    const HorizontalFrame frame = horizontalFrame(point);
    const EcefVector centre = geoToEcef(point);
    const auto onCircle = [&](double bearing) {
        // Bearings count from north towards east: 0 steps due north, 90 due east.
        const double b = bearing * kDegToRad;
        const EcefVector step = {kRadius * (std::sin(b) * frame.east.x + std::cos(b) * frame.north.x),
                                 kRadius * (std::sin(b) * frame.east.y + std::cos(b) * frame.north.y),
                                 kRadius * (std::sin(b) * frame.east.z + std::cos(b) * frame.north.z)};
        // The step runs along the tangent plane and so ends slightly above the surface, by about
        // 500² / (2 · 6.37e6) = 0.02 m. Setting the height to zero brings the point back onto the
        // surface, where the lines are drawn.
        GeoPoint moved = ecefToGeo({centre.x + step.x, centre.y + step.y, centre.z + step.z});
        moved.height = 0;
        return residual(geoToEcef(moved));
    };
    // Walks round in whole degrees until the residual differs in sign between lo and lo + 1, or is
    // zero at one of them. A line through the centre cuts the circle at two nearly opposite
    // bearings; the first one found is enough.
    double lo = 0;
    while (lo < 360 && onCircle(lo) * onCircle(lo + 1) > 0) lo += 1;
    double hi = lo + 1;
    // lo only moves to bearings where the residual has the sign it had at lo, so the crossing
    // stays between lo and hi. Fifty halvings of one degree leave less than the spacing of doubles
    // at ordinary bearings.
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        (onCircle(mid) * onCircle(lo) > 0 ? lo : hi) = mid;
    }
    // A line has no direction, so a crossing found at 200 degrees is the same bearing as 20.
    return std::fmod(lo, 180.0);
}

TEST(Quality, CrossingAngleIsTheAngleOfTheLines) {
    for (const Scenario &s : {wideCrossing(), narrowCrossing()}) {
        const FixQuality q = assess(s, s.emitter, kMeasurementErrors);
        // Each bearing lies in 0..180, so the gap can exceed a right angle: bearings of 5 and 175
        // differ by 170, yet the lines cross at 10 degrees, which the minimum below picks.
        const double gap = std::fabs(lineBearing(tdoaOf(s), s.emitter) - lineBearing(fdoaOf(s), s.emitter));
        EXPECT_NEAR(q.crossingAngle, std::min(gap, 180 - gap), 0.05);
    }
}

TEST(Quality, ResidualsVanishAtTheEmitter) {
    const Scenario s = wideCrossing();
    const FixQuality q = assess(s, s.emitter, kMeasurementErrors);
    EXPECT_NEAR(q.tdoaResidual, 0, 1e-6);
    EXPECT_NEAR(q.fdoaResidual, 0, 1e-9);
    EXPECT_EQ(q.height, 0);
    // A tenth of a degree off the emitter and 50 m up, so that the residuals and the height have
    // something other than zero to report.
    const GeoPoint off = {s.emitter.lon + 0.1, s.emitter.lat, 50};
    const FixQuality away = assess(s, off, kMeasurementErrors);
    // Compared exactly: the record must carry the very value the residual object gives at this
    // point, height included, not an approximation of it.
    EXPECT_EQ(away.tdoaResidual, tdoaOf(s)(geoToEcef(off)));
    EXPECT_EQ(away.fdoaResidual, fdoaOf(s)(geoToEcef(off)));
    EXPECT_EQ(away.height, 50);
}

// Only the frequency unit shared by carriers, measurements and sigma changes.
TEST(Quality, EllipseDoesNotDependOnTheFrequencyUnit) {
    const Scenario hertz = wideCrossing();
    // Satellite errors are included, so their share of the covariance is put through the change of
    // unit as well. They stay in metres and metres per second.
    const ErrorSigmas sigmas = {100e-9, 10e-3, 50, 1e-3};
    ErrorSigmas inKilohertz = sigmas;
    // 10e-3 becomes 1e-5. The frequency residual shrinks by the same factor, so the position
    // covariance should keep its size.
    inKilohertz.frequencyDifference /= 1e3;
    const FixQuality a = assess(hertz, hertz.emitter, sigmas);
    const FixQuality b = assess(withFrequencyUnit(hertz, 1e3), hertz.emitter, inKilohertz);
    EXPECT_NEAR(b.semiMajor / a.semiMajor, 1, 1e-9);
    EXPECT_NEAR(b.semiMinor / a.semiMinor, 1, 1e-9);
    EXPECT_NEAR(b.orientation, a.orientation, 1e-7);
    EXPECT_NEAR(b.crossingAngle, a.crossingAngle, 1e-7);
}

// Both satellites and the emitter on the equator, drifting in its plane: by
// the mirror symmetry both gradients point east, the lines touch.
Setup equatorialDrift() {
    Setup u;
    // Zero z components here and latitude 0 for the emitter keep the motion in the equatorial
    // plane; a velocity along z would break the mirror symmetry. The stations and the reference
    // site keep the defaults of Setup, as the gradients at the emitter do not depend on them.
    u.sat1 = geostationary(10.0, {1, 1, 0});
    u.sat2 = geostationary(12.5, {-1, -1, 0});
    u.emitter = {21, 0, 0};
    return u;
}

// Infinity is let through, because unbounded axes are a legitimate answer in the degenerate cases.
bool anyNaN(const FixQuality &q) {
    for (double v : {q.tdoaResidual, q.fdoaResidual, q.height, q.crossingAngle, q.semiMajor, q.semiMinor,
                     q.orientation, q.cep50})
        if (std::isnan(v)) return true;
    return false;
}

TEST(Quality, DegenerateCasesGiveInfiniteAxesAndAFlag) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const Scenario wide = wideCrossing();
    struct Case {
        const char *name;
        Scenario scenario;
        GeoPoint point;
        ErrorSigmas sigmas;
        int status;
        // True where only the ellipse fails and the residuals at the point can still be evaluated.
        // False expects at least one residual that is not finite, which must be an infinity
        // because NaN is ruled out separately.
        bool residualsKnown;
    };
    // The status depends on which input is bad: a NaN or infinite coordinate gives NOT_FINITE,
    // while the finite but impossible 999 gives INVALID_INPUT, as does a sigma that is negative,
    // NaN or infinite.
    const Case cases[] = {
        {"satellites at rest", satellitesAtRest(), wide.emitter, kMeasurementErrors,
         TWOSTAR_QUALITY_FLAT_RESIDUAL, true},
        {"lines parallel", makeScenario(equatorialDrift()), equatorialDrift().emitter, kMeasurementErrors,
         TWOSTAR_QUALITY_PARALLEL_LINES, true},
        {"longitude not a number", wide, {NAN, 45, 0}, kMeasurementErrors, TWOSTAR_QUALITY_NOT_FINITE, false},
        {"latitude not a number", wide, {21, NAN, 0}, kMeasurementErrors, TWOSTAR_QUALITY_NOT_FINITE, false},
        {"infinite height", wide, {21, 45, kInf}, kMeasurementErrors, TWOSTAR_QUALITY_NOT_FINITE, false},
        {"no-solution sentinel",
         wide,
         {999, 999, 999},
         kMeasurementErrors,
         TWOSTAR_QUALITY_INVALID_INPUT,
         false},
        {"negative sigma", wide, wide.emitter, {-1e-9, 10e-3, 0, 0}, TWOSTAR_QUALITY_INVALID_INPUT, false},
        {"sigma not a number",
         wide,
         wide.emitter,
         {100e-9, 10e-3, NAN, 0},
         TWOSTAR_QUALITY_INVALID_INPUT,
         false},
        {"infinite sigma", wide, wide.emitter, {100e-9, kInf, 0, 0}, TWOSTAR_QUALITY_INVALID_INPUT, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FixQuality q = assess(c.scenario, c.point, c.sigmas);
        EXPECT_EQ(q.status, c.status);
        EXPECT_FALSE(anyNaN(q));
        // The same for each status: infinite axes and a zero angle, so a caller who compares sizes
        // without reading the status sees the worst possible fix.
        EXPECT_EQ(q.semiMajor, kInf);
        EXPECT_EQ(q.semiMinor, kInf);
        EXPECT_EQ(q.cep50, kInf);
        EXPECT_EQ(q.crossingAngle, 0);
        EXPECT_EQ(std::isfinite(q.tdoaResidual) && std::isfinite(q.fdoaResidual), c.residualsKnown);
    }
}

TEST(Quality, NullPointersAreInvalidInput) {
    const Scenario s = wideCrossing();
    FixQuality q{};
    // Without sigmas the output record is still filled in, with the invalid status and infinite
    // axes.
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &s.emitter, nullptr, &q);
    EXPECT_EQ(q.status, TWOSTAR_QUALITY_INVALID_INPUT);
    EXPECT_EQ(q.semiMajor, std::numeric_limits<double>::infinity());
    TwoStar_ERR(nullptr, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &s.emitter, &kMeasurementErrors,
                &q);
    EXPECT_EQ(q.status, TWOSTAR_QUALITY_INVALID_INPUT);
    // With no record to write to there is nothing to compare; the test passes if the call returns.
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &s.emitter, &kMeasurementErrors,
                nullptr);
}

}  // namespace
}  // namespace twostar::testing
