// The predicted error ellipse against the scatter of simulated fixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "fix/refine.h"
#include "geodesy/constants.h"
#include "models/models.h"
#include "models/vector3.h"
#include "quality/assess.h"
#include "quality/ellipse.h"
#include "support/draws.h"
#include "support/quality.h"
#include "support/scatter.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

constexpr int kDraws = 4000;
constexpr std::uint64_t kSeed = 20240611;
// Sampling deviations allowed before a fraction counts as off: 4 keeps a
// correct propagation from failing by chance (about 1 in 16000).
constexpr double kSigmasOfSampling = 4;
const double kInsideOneSigma = 1 - std::exp(-0.5);  // share of a 2-D normal within its 1-sigma ellipse

// Started at the true emitter instead of a full TwoStar_DTFO_DW: on these
// well-conditioned scenarios the refinement converges to the same solution as
// from the fix's coarse grid point (SameSolutionAsTheFullFix checks a draw),
// at a fraction of the cost.
GeoPoint refinedFromTruth(const Scenario &s) {
    const Geometry g = makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
    const TdoaResidual tdoa(g, s.dtoTarget, s.dtoRef);
    const FdoaResidual fdoa(g, s.dfoTarget, s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef);
    return refineFix(tdoa, fdoa, s.emitter).value_or(GeoPoint{NAN, NAN, NAN});
}

std::vector<EastNorth> simulate(const Scenario &s, const ErrorSigmas &sigmas) {
    std::mt19937_64 random(kSeed);
    std::vector<EastNorth> offsets;
    for (int i = 0; i < kDraws; ++i)
        offsets.push_back(offset(refinedFromTruth(withErrors(s, sigmas, random)), s.emitter));
    return offsets;
}

// The share of offsets inside the predicted 1-sigma ellipse and inside CEP50.
struct Shares {
    double ellipse, cep;
};

Shares sharesInside(const std::vector<EastNorth> &offsets, const FixQuality &q) {
    const double theta = q.orientation * kDegToRad;
    int inEllipse = 0, inCep = 0;
    for (const EastNorth &o : offsets) {
        const double along = o.east * std::sin(theta) + o.north * std::cos(theta);
        const double across = o.east * std::cos(theta) - o.north * std::sin(theta);
        const double a = along / q.semiMajor, b = across / q.semiMinor;
        inEllipse += a * a + b * b <= 1;
        inCep += std::hypot(o.east, o.north) <= q.cep50;
    }
    const double n = static_cast<double>(offsets.size());
    return {inEllipse / n, inCep / n};
}

double binomialTolerance(double p, int n) { return kSigmasOfSampling * std::sqrt(p * (1 - p) / n); }

// Orientations are axes: 0 and 180 degrees are the same.
double orientationGap(double a, double b) {
    const double gap = std::fabs(std::fmod(a - b + 540, 180.0) - 90);
    return 90 - gap;
}

// The radius that holds half the offsets.
double medianDistance(const std::vector<EastNorth> &offsets) {
    std::vector<double> distances;
    for (const EastNorth &o : offsets) distances.push_back(std::hypot(o.east, o.north));
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    return distances[distances.size() / 2];
}

void print(const char *name, const char *what, const ErrorEllipse &e, double cep) {
    std::printf(
        "  %-18s %-10s semi-major %9.1f m  semi-minor %8.1f m  orientation %6.2f deg"
        "  cep50 %8.1f m\n",
        name, what, e.semiMajor, e.semiMinor, e.orientation, cep);
}

struct Case {
    const char *name;
    Scenario scenario;
    ErrorSigmas sigmas;
};

// Satellite states known to 150 m and 2 mm/s per component outweigh the
// measurement errors here.
const Case kSatelliteErrors = {"satellite errors", wideCrossing(), {20e-9, 2e-3, 150, 2e-3}};

const Case kCases[] = {
    {"wide crossing", wideCrossing(), kMeasurementErrors},
    {"narrow crossing", narrowCrossing(), kMeasurementErrors},
    kSatelliteErrors,
};

TEST(QualitySimulation, AgreesWithSimulatedFixes) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Scenario &s = c.scenario;
        const FixQuality q = assess(s, s.emitter, c.sigmas);
        ASSERT_EQ(q.status, TWOSTAR_QUALITY_OK);
        const std::vector<EastNorth> offsets = simulate(s, c.sigmas);
        const ErrorEllipse sample = ellipseOf(sampleCovariance(offsets));
        std::printf("%s, crossing %.1f deg:\n", c.name, q.crossingAngle);
        print(c.name, "predicted", {q.semiMajor, q.semiMinor, q.orientation}, q.cep50);
        print(c.name, "simulated", sample, medianDistance(offsets));

        EXPECT_NEAR(sample.semiMajor / q.semiMajor, 1, 0.1);
        EXPECT_NEAR(sample.semiMinor / q.semiMinor, 1, 0.1);
        EXPECT_LT(orientationGap(sample.orientation, q.orientation), 3);
        const Shares shares = sharesInside(offsets, q);
        std::printf("  inside the ellipse %.3f (expect %.3f), inside cep50 %.3f (expect 0.5)\n",
                    shares.ellipse, kInsideOneSigma, shares.cep);
        EXPECT_NEAR(shares.ellipse, kInsideOneSigma, binomialTolerance(kInsideOneSigma, kDraws));
        EXPECT_NEAR(shares.cep, 0.5, binomialTolerance(0.5, kDraws));
    }
}

// A satellite's error moves its target and reference terms alike; taking the
// terms as independent errors would double-count what cancels in the fix.
TEST(QualitySimulation, SatelliteErrorsCancelBetweenTargetAndReference) {
    const Case &c = kSatelliteErrors;
    const Scenario &s = c.scenario;
    const FixQuality q = assess(s, s.emitter, c.sigmas);
    const ErrorEllipse sample = ellipseOf(sampleCovariance(simulate(s, c.sigmas)));

    const Geometry g = makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
    const ResidualTerms terms =
        residualTerms(g, {s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef}, geoToEcef(s.emitter));
    ErrorSigmas satellitesOnly = c.sigmas;
    satellitesOnly.timeDifference = satellitesOnly.frequencyDifference = 0;
    const Symmetric2 target = residualCovariance(terms.target, c.sigmas);
    const Symmetric2 reference = residualCovariance(terms.reference, satellitesOnly);
    const Symmetric2 independent = {target.xx + reference.xx, target.xy + reference.xy,
                                    target.yy + reference.yy};
    const ErrorEllipse naive =
        ellipseOf(positionCovariance(surfaceJacobian(g, s.fUpTarget, s.emitter), independent));
    print(c.name, "naive", naive, cep50(naive.semiMajor, naive.semiMinor));

    ErrorSigmas measurementsOnly = c.sigmas;
    measurementsOnly.satPosition = measurementsOnly.satVelocity = 0;
    const FixQuality withoutSatellites = assess(s, s.emitter, measurementsOnly);
    std::printf("  without satellite errors the semi-major would be %.1f m\n", withoutSatellites.semiMajor);

    // The satellites' share is large, carried right, and far from the naive sum.
    EXPECT_LT(withoutSatellites.semiMajor, 0.6 * q.semiMajor);
    EXPECT_NEAR(sample.semiMajor / q.semiMajor, 1, 0.1);
    EXPECT_GT(naive.semiMajor / sample.semiMajor, 2);
}

TEST(QualitySimulation, SameSolutionAsTheFullFix) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(kSeed);
        const Scenario drawn = withErrors(c.scenario, c.sigmas, random);
        const GeoPoint full = fix(drawn).primary, refined = refinedFromTruth(drawn);
        EXPECT_NEAR(full.lon, refined.lon, 1e-9);
        EXPECT_NEAR(full.lat, refined.lat, 1e-9);
    }
}

}  // namespace
}  // namespace twostar::testing
