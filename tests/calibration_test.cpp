// Calibration against several references, the fixes that take its
// corrections, and the emitter's assumed height.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "geodesy/constants.h"
#include "quality/assess.h"
#include "quality/ellipse.h"
#include "reference/literal_models.h"
#include "support/calibration_contract.h"
#include "support/calibration_world.h"
#include "support/same_bits.h"
#include "support/scatter.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar::testing {
namespace {

// Each random test starts its generator from this seed plus its own small offset (0, 1, 3, 5, and
// 10 to 15 for the repeated targets), so runs repeat exactly and no two tests share a stream. A
// new test needs an unused offset.
constexpr std::uint64_t kSeed = 20270102;
// Lines traced around the target only: the crossing is the standard grid's,
// at a fraction of its cost.
constexpr FixSettings kAroundTarget = {{{38, 52, 12, 30}, 0.1, 0.3}, 0};

// The fits are sized to the references before the call, because the export gets a bare pointer and
// the reference count alone tells how much it may fill. A null fits passes a null pointer on. An
// empty reference list goes through as a count of 0, which the bad-input test relies on.
Calibration calibrated(const CalibrationDraw &d, std::vector<MeasurementFit> *fits = nullptr) {
    Calibration c{};
    if (fits) fits->resize(d.references.size());
    TwoStar_CALIBRATE(&d.setup, d.references.data(), static_cast<int>(d.references.size()), &c,
                      fits ? fits->data() : nullptr);
    return c;
}

// Returns the primary solution alone, traced over the small box. A null prior gives the
// uncalibrated fix. A scenario whose emitter lies outside latitudes 38 to 52 or longitudes 12 to
// 30 must call the exports directly instead.
FixSolution fixed(const Measurement &m, const FixPrior *prior) {
    FixReport r{};
    TwoStar_FIXC(&m, prior, &kAroundTarget, &r);
    return r.primary;
}

// ---- One reference is today's differential calibration ------------------

CalibrationDraw oneReferenceOf(const Scenario &s, const ErrorSigmas &sigmas) {
    // The sigmas go into the world before the draw, since nothing afterwards copies them into d.
    // The draw's geometry, references and target are then replaced by those of the scenario.
    CalibrationWorld w = fourReferences();
    w.positionSigma = sigmas.satPosition;
    w.velocitySigma = sigmas.satVelocity;
    CalibrationDraw d = draw(w, nullptr);
    d.setup.sat1 = s.sat1;
    d.setup.sat2 = s.sat2;
    d.setup.station1 = s.station1;
    d.setup.station2 = s.station2;
    // The reference carries the same satellite states as the setup, at the epoch itself (0
    // seconds), so calibration and plain differencing start from one geometry.
    ReferenceEmitter r{s.refSite, s.sat1, s.sat2, 0, s.dtoRef, s.dfoRef, s.fUpRef, s.fDownRef,
                       sigmas.timeDifference, sigmas.frequencyDifference};
    d.references = {r};
    d.target = measurementOf(s, sigmas);
    return d;
}

// A single reference has nothing to be compared with: it is its own anchor, so both residuals are
// exactly 0, no degree of freedom is left and no combination of state errors is determined. The
// states and the target must therefore come through unchanged to the last bit, and so must both
// solutions.
TEST(Calibration, OneReferenceLeavesTodaysFixBitForBit) {
    const ErrorSigmas sigmas = {20e-9, 2e-3, 1000, 0.05};
    for (const Scenario &s : {wideCrossing(), mirrorSolution(), americas(), shallowCrossing()}) {
        const CalibrationDraw d = oneReferenceOf(s, sigmas);
        const Calibration c = calibrated(d);
        ASSERT_EQ(c.status, TWOSTAR_CALIBRATION_OK);
        EXPECT_TRUE(sameBits(c.sat1, s.sat1) && sameBits(c.sat2, s.sat2));
        EXPECT_EQ(c.anchorTdoaResidual, 0);
        EXPECT_EQ(c.anchorFdoaResidual, 0);
        EXPECT_EQ(c.degreesOfFreedom, 0);
        EXPECT_EQ(c.pValue, 1);
        EXPECT_EQ(c.determinedCombinations, 0);
        Measurement m{};
        TwoStar_CALIBRATED(&d.target, &c, &m);
        EXPECT_TRUE(sameBits(m, d.target));
        // Assumed height 0 with sigma 0, the neutral prior: what remains to be tested is the
        // calibration alone.
        const FixPrior prior = {&c, 0, 0};
        FixReport today{}, withCalibration{};
        // Both calls take null for their grid or settings and so run on the defaults. The helper
        // fixed() would not do here, as it keeps to the small box and drops the secondary.
        TwoStar_FIX(&d.target, nullptr, &today);
        TwoStar_FIXC(&d.target, &prior, nullptr, &withCalibration);
        EXPECT_TRUE(sameBits(today.primary.point, withCalibration.primary.point));
        EXPECT_TRUE(sameBits(today.secondary.point, withCalibration.secondary.point));
        EXPECT_EQ(today.primary.status, withCalibration.primary.status);
        EXPECT_EQ(today.secondary.status, withCalibration.secondary.status);
    }
}

// With one reference the consider covariance is TwoStar_ERR's with the prior
// as satellite sigmas: two routes through the same algebra.
TEST(Calibration, OneReferenceConsiderEllipseIsTodaysWithSatelliteSigmas) {
    const ErrorSigmas sigmas = {20e-9, 2e-3, 1000, 0.05};
    for (const Scenario &s : {wideCrossing(), mirrorSolution()}) {
        const CalibrationDraw d = oneReferenceOf(s, sigmas);
        const Calibration c = calibrated(d);
        const FixPrior prior = {&c, 0, 0};
        ConsiderQuality q{};
        // Both ellipses are taken at the known emitter rather than at a fix, so a difference can
        // come only from the covariance algebra.
        TwoStar_ERRC(&d.target, &prior, &s.emitter, &q);
        FixQuality today{};
        TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef,
                    s.dfoRef, s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &s.emitter, &sigmas, &today);
        ASSERT_EQ(q.quality.status, TWOSTAR_QUALITY_OK);
        EXPECT_NEAR(q.quality.semiMajor, today.semiMajor, 1e-8 * today.semiMajor);
        // The minor axis is held to a fraction of the major one, because in a long thin ellipse
        // the rounding error follows the larger axis. With a major axis of 10 km the slack is 0.1
        // mm.
        EXPECT_NEAR(q.quality.semiMinor, today.semiMinor, 1e-8 * today.semiMajor);
        EXPECT_NEAR(q.quality.orientation, today.orientation, 1e-6);
    }
}

// Compares three pairs on a null prior: ERR with ERRC, FIXS with FIXC, MULTIS with MULTIC. The
// sigmas travel inside the measurement for ERRC and as a separate argument for ERR, so both must
// be given the same ones.
TEST(Calibration, WithoutAPriorTheNewExportsAreTodays) {
    const Scenario s = wideCrossing();
    const Measurement m = measurementOf(s, {20e-9, 2e-3, 300, 0.01});
    ConsiderQuality q{};
    TwoStar_ERRC(&m, nullptr, &s.emitter, &q);
    FixQuality today{};
    TwoStar_ERR(&s.sat1, &s.sat2, &s.station1, &s.station2, &s.refSite, s.dtoTarget, s.dfoTarget, s.dtoRef, s.dfoRef,
                s.fUpTarget, s.fDownTarget, s.fUpRef, s.fDownRef, &s.emitter, &m.sigmas, &today);
    EXPECT_TRUE(sameBits(q.quality.semiMajor, today.semiMajor) && sameBits(q.quality.cep50, today.cep50));
    FixReport a{}, b{};
    TwoStar_FIXS(&m, nullptr, &a);
    TwoStar_FIXC(&m, nullptr, nullptr, &b);
    EXPECT_TRUE(sameBits(a.primary.point, b.primary.point));
    MultiFix ma{}, mb{};
    const Measurement ms[2] = {m, measurementOf(s, {30e-9, 3e-3, 300, 0.01})};
    TwoStar_MULTIS(ms, 2, nullptr, &ma, nullptr, nullptr);
    TwoStar_MULTIC(ms, 2, nullptr, nullptr, &mb, nullptr, nullptr);
    EXPECT_TRUE(sameBits(ma.position, mb.position) && sameBits(ma.semiMajor, mb.semiMajor));
}

// ---- Four references: the Monte Carlo against the joint bound -------------

// The joint Cramer-Rao bound of the emitter's horizontal position: the
// Fisher information of the target's and every reference's measurements and
// of the states' prior, over the emitter (east, north), both states and both
// offsets, inverted whole. Derivatives by central differences of the
// reference models, so no gradient of the library enters.
constexpr int kUnknowns = 16;
using Row = std::array<double, kUnknowns>;

// One scalar measurement: its derivatives by the unknowns and its weight 1/sigma². Columns 0 and 1
// are the emitter's east and north, 2 to 7 the first satellite's position and velocity, 8 to 13
// the second's, 14 the time offset and 15 the frequency offset.
struct Observation {
    Row row;
    double weight;
};

// The model's value with the satellites moved by delta and the site moved by shift in Earth-fixed
// metres. The time branch returns a path difference in metres, not seconds, so its weight has to
// use the sigma times the speed of light.
double predicted(const Setup &u, const std::array<double, 12> &delta, const GeoPoint &site, bool time,
                 double up, double down, const literal::Vector &shift) {
    SatState s1 = u.sat1, s2 = u.sat2;
    // This order fixes what each element of delta means, and with it columns 2 to 13 of a row. The
    // pointers go to the local copies, so the setup stays as it was.
    double *p[12] = {&s1.x, &s1.y, &s1.z, &s1.vx, &s1.vy, &s1.vz, &s2.x, &s2.y, &s2.z, &s2.vx, &s2.vy, &s2.vz};
    for (int i = 0; i < 12; ++i) *p[i] += delta[i];
    const literal::Sites sites = literal::sitesOf(s1, s2, u.station1, u.station2, u.refSite);
    literal::Vector e = literal::geoToEcef(site);
    e = {e.x + shift.x, e.y + shift.y, e.z + shift.z};
    return time ? literal::pathDifference(e, sites) : literal::dopplerDifference(e, sites, up, down);
}

// The row is taken at the true geometry. A reference's site is known, so its columns 0 and 1 stay
// zero and it informs the emitter only through the states and offsets it shares with the target.
Observation observation(const CalibrationWorld &w, const GeoPoint &site, bool time, bool target) {
    const Setup &u = w.truth;
    const double up = target ? u.fUpTarget : u.fUpRef, down = target ? u.fDownTarget : u.fDownRef;
    // A time sigma of 20 ns, for example, is about 6 m of path and gives a weight of about 1/36
    // per square metre.
    Observation o{{}, time ? 1 / std::pow(w.dtoSigma * kSpeedOfLight, 2) : 1 / (w.dfoSigma * w.dfoSigma)};
    const HorizontalFrame f = horizontalFrame(site);
    const std::array<double, 12> none{};
    const literal::Vector still = {0, 0, 0};
    if (target)
        for (int i = 0; i < 2; ++i) {
            const EcefVector d = i == 0 ? f.east : f.north;
            const literal::Vector plus = {d.x, d.y, d.z}, minus = {-d.x, -d.y, -d.z};
            // The shifts are one metre each way along unit vectors, so halving the difference
            // gives the derivative per metre.
            o.row[i] = (predicted(u, none, site, time, up, down, plus) - predicted(u, none, site, time, up, down, minus)) / 2;
        }
    for (int j = 0; j < 12; ++j) {
        // Within each satellite's six components the first three are positions, stepped by 1 m,
        // and the rest velocities, stepped by 1e-4 m/s: j = 8 gives 8 % 6 = 2, a position of the
        // second satellite.
        const double step = j % 6 < 3 ? 1.0 : 1e-4;
        std::array<double, 12> plus{}, minus{};
        plus[j] = step, minus[j] = -step;
        o.row[2 + j] =
            (predicted(u, plus, site, time, up, down, still) - predicted(u, minus, site, time, up, down, still)) /
            (2 * step);
    }
    // The offset adds directly to the measurement, hence the derivative 1. Target and references
    // share the column, which is what lets a reference remove the offset.
    o.row[time ? 14 : 15] = 1;
    return o;
}

// The bound's covariance of (east, north) with the given references.
Symmetric2 jointBound(const CalibrationWorld &w, std::size_t references) {
    // At least one reference is needed. The offsets have no prior, so without one there are 2
    // target rows and 12 prior rows for 16 unknowns and the matrix is singular; one reference
    // brings it to exactly 16. The count must also not exceed the world's sites.
    std::vector<Observation> all;
    for (bool time : {true, false}) {
        all.push_back(observation(w, w.truth.emitter, time, true));
        for (std::size_t k = 0; k < references; ++k) all.push_back(observation(w, w.sites[k], time, false));
    }
    for (int j = 0; j < 12; ++j) {
        // The prior enters as 12 more measurements, each seeing one state component directly with
        // weight 1/sigma², so components are taken as uncorrelated.
        Observation prior{{}, 1 / std::pow(j % 6 < 3 ? w.positionSigma : w.velocitySigma, 2)};
        prior.row[2 + j] = 1;
        all.push_back(prior);
    }
    // F = sum w r r^T, inverted by Gauss-Jordan with partial pivoting.
    double f[kUnknowns][2 * kUnknowns] = {};
    for (const Observation &o : all)
        for (int i = 0; i < kUnknowns; ++i)
            for (int j = 0; j < kUnknowns; ++j) f[i][j] += o.weight * o.row[i] * o.row[j];
    // The right half starts as the identity and holds the inverse once the left half has been
    // reduced to it. Every row operation below must therefore run over all 32 columns.
    for (int i = 0; i < kUnknowns; ++i) f[i][kUnknowns + i] = 1;
    for (int c = 0; c < kUnknowns; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kUnknowns; ++r)
            if (std::fabs(f[r][c]) > std::fabs(f[pivot][c])) pivot = r;
        for (int k = 0; k < 2 * kUnknowns; ++k) std::swap(f[c][k], f[pivot][k]);
        // Saved first, because the loop overwrites f[c][c] when k reaches c and the remaining
        // columns would be divided by 1. The factor below is saved for the same reason.
        const double p = f[c][c];
        for (int k = 0; k < 2 * kUnknowns; ++k) f[c][k] /= p;
        for (int r = 0; r < kUnknowns; ++r)
            if (r != c) {
                const double factor = f[r][c];
                for (int k = 0; k < 2 * kUnknowns; ++k) f[r][k] -= factor * f[c][k];
            }
    }
    // The east-north block of the full inverse, which includes the uncertainty of the states and
    // offsets. Inverting only that block of the information matrix would treat those 14 unknowns
    // as known and give too small a bound.
    return {f[0][kUnknowns], f[0][kUnknowns + 1], f[1][kUnknowns + 1]};
}

// The spread is taken about the truth, not about the mean, so a bias counts too. The list must not
// be empty, or the division is 0/0.
double rms(const std::vector<EastNorth> &offsets) {
    double sum = 0;
    for (const EastNorth &o : offsets) sum += o.east * o.east + o.north * o.north;
    return std::sqrt(sum / static_cast<double>(offsets.size()));
}

// The bound's counterpart of rms(): standard deviations of 3 m east and 4 m north give 5 m.
double rootTrace(const Symmetric2 &c) { return std::sqrt(c.xx + c.yy); }

// Every draw fixes the same noisy target with and without the calibration, so the two samples
// differ by the calibration alone. The scatter is then held against the joint bound, which does
// not use the library's gradients, and against the ellipse the library predicts.
TEST(CalibrationMonteCarlo, FourReferencesReachTheJointBoundAndTheirEllipse) {
    constexpr int kDraws = 2000;
    const CalibrationWorld w = fourReferences();
    std::mt19937_64 random(kSeed);
    std::vector<EastNorth> one, four;
    ConsiderQuality predicted{};
    int ok = 0;
    for (int i = 0; i < kDraws; ++i) {
        const CalibrationDraw d = draw(w, &random);
        const Calibration c = calibrated(d);
        ASSERT_EQ(c.status, TWOSTAR_CALIBRATION_OK) << "draw " << i;
        ok += c.pValue > 0.001;
        const FixPrior prior = {&c, 0, 0};
        // From here to the end of the loop body this name is the fix and hides the function, so
        // the calibration has to be computed above.
        const FixSolution today = fixed(d.target, nullptr), calibrated = fixed(d.target, &prior);
        ASSERT_EQ(today.status, TWOSTAR_FIX_FOUND);
        ASSERT_EQ(calibrated.status, TWOSTAR_FIX_FOUND);
        one.push_back(offset(today.point, w.truth.emitter));
        four.push_back(offset(calibrated.point, w.truth.emitter));
        // One draw's prediction stands for all: the ellipse depends on the geometry and the
        // sigmas, and these change little between draws.
        if (i == 0) TwoStar_ERRC(&d.target, &prior, &calibrated.point, &predicted);
    }
    const double boundOne = rootTrace(jointBound(w, 1)), boundFour = rootTrace(jointBound(w, 4));
    const ErrorEllipse sample = ellipseOf(sampleCovariance(four));
    std::printf("draws %d | RMS miss: one reference %.0f m (bound %.0f m), four references %.0f m (bound %.0f m)"
                " | gain %.1f (bound predicts %.1f)\n",
                kDraws, rms(one), boundOne, rms(four), boundFour, rms(one) / rms(four), boundOne / boundFour);
    std::printf("consider ellipse %.0f x %.0f m at %.1f deg; scatter %.0f x %.0f m at %.1f deg; chi-square p > 0.001"
                " in %d draws\n",
                predicted.quality.semiMajor, predicted.quality.semiMinor, predicted.quality.orientation,
                sample.semiMajor, sample.semiMinor, sample.orientation, ok);
    EXPECT_LE(rms(four), 1.2 * boundFour);
    EXPECT_LT(rms(four), rms(one));
    // An axis estimated from 2000 Gaussian draws scatters by about 1/sqrt(4000), or 1.6 percent,
    // so 15 percent is well outside sampling noise.
    EXPECT_NEAR(sample.semiMajor / predicted.quality.semiMajor, 1, 0.15);
    EXPECT_NEAR(sample.semiMinor / predicted.quality.semiMinor, 1, 0.15);
    // The χ² test holds its level on consistent references.
    EXPECT_GE(ok, kDraws * 99 / 100 - 4);
}

// ---- The emitter's height -----------------------------------------------------

TEST(CalibrationHeight, AnEmitterUpHighIsFixedAtItsHeightOrExplainedByItsSigma) {
    CalibrationWorld w = fourReferences();
    // Raised before the draw, so that the measurements are those of an emitter at 1500 m.
    w.truth.emitter.height = 1500;
    std::mt19937_64 random(kSeed + 1);
    const CalibrationDraw d = draw(w, &random);
    const Calibration c = calibrated(d);
    ASSERT_EQ(c.status, TWOSTAR_CALIBRATION_OK);

    const FixPrior right = {&c, 1500, 0};
    const FixSolution atHeight = fixed(d.target, &right);
    ASSERT_EQ(atHeight.status, TWOSTAR_FIX_FOUND);
    EXPECT_NEAR(atHeight.point.height, 1500, 1e-3);
    ConsiderQuality q{};
    TwoStar_ERRC(&d.target, &right, &atHeight.point, &q);
    const EastNorth miss = offset(atHeight.point, w.truth.emitter);
    // The miss in units of the predicted sigma, with the inverse of the 2 by 2 covariance written
    // out. Variances 4 and 9 without correlation and a miss of (2, 3) give sqrt(72 / 36), about
    // 1.41. The determinant must be positive.
    const auto mahalanobis = [](const EastNorth &o, const ConsiderQuality &k) {
        const double det = k.covarianceEast * k.covarianceNorth - k.covarianceEastNorth * k.covarianceEastNorth;
        return std::sqrt((k.covarianceNorth * o.east * o.east - 2 * k.covarianceEastNorth * o.east * o.north +
                          k.covarianceEast * o.north * o.north) /
                         det);
    };
    EXPECT_LT(mahalanobis(miss, q), 3);

    // Exact measurements on the ellipsoid: the whole miss is the height's.
    const CalibrationDraw exact = draw(w, nullptr);
    // No calibration, an assumed height of 0 and a sigma equal to the true height, so the height
    // error is exactly one sigma.
    const FixPrior ground = {nullptr, 0, 1500};
    const FixSolution onGround = fixed(exact.target, &ground);
    ASSERT_EQ(onGround.status, TWOSTAR_FIX_FOUND);
    ConsiderQuality g{};
    TwoStar_ERRC(&exact.target, &ground, &onGround.point, &g);
    const EastNorth off = offset(onGround.point, w.truth.emitter);
    std::printf("1500 m up fixed on the ellipsoid: %.0f m off; the height term predicts %.0f m\n",
                std::hypot(off.east, off.north), 1500 * std::hypot(g.heightShiftEast, g.heightShiftNorth));
    // Makes sure that the miss is large enough for the 3 percent comparisons below to mean
    // something.
    EXPECT_GT(std::hypot(off.east, off.north), 1000);
    // The height shift is metres of miss per metre of height, a linear prediction; the slack, 3
    // percent of the whole miss, takes up the curvature over 1500 m.
    EXPECT_NEAR(off.east, 1500 * g.heightShiftEast, 0.03 * std::hypot(off.east, off.north));
    EXPECT_NEAR(off.north, 1500 * g.heightShiftNorth, 0.03 * std::hypot(off.east, off.north));
    // A height error of one sigma moves the fix by at most one sigma of an ellipse that includes
    // it; the extra 0.1 is for the nonlinearity.
    EXPECT_LT(mahalanobis(off, g), 1.1);
    // Without the sigma the ellipse knows nothing of it.
    ConsiderQuality blind{};
    const FixPrior sure = {nullptr, 0, 0};
    TwoStar_ERRC(&exact.target, &sure, &onGround.point, &blind);
    EXPECT_GT(mahalanobis(off, blind), 3);
}

// ---- References at their own instants ---------------------------------------

// The satellites drift in straight lines about the epoch and the believed
// ephemeris is off by one error carried with them: references measured
// hours apart see the velocity error too, and only when their
// instants are given does the calibration take it for what it is.
TEST(CalibrationInstants, ReferencesAtTheirOwnInstantsCarryOneCorrection) {
    CalibrationWorld w = fourReferences();
    // Seconds from the epoch: two hours and 40 minutes to either side.
    const double instants[] = {-7200, -2400, 2400, 7200};
    std::mt19937_64 random(kSeed + 5);
    const CalibrationDraw epoch = draw(w, &random);
    // As the motion is linear, an error of the epoch state carries over as position error plus t
    // times velocity error: 0.05 m/s grows to 360 m after 7200 s.
    const auto along = [](const SatState &s, double t) {
        return SatState{s.x + t * s.vx, s.y + t * s.vy, s.z + t * s.vz, s.vx, s.vy, s.vz};
    };
    CalibrationDraw timed = epoch;
    const twostar::testing::Setup truthAtEpoch = w.truth;
    for (std::size_t k = 0; k < timed.references.size(); ++k) {
        CalibrationWorld then = w;
        then.truth.sat1 = along(truthAtEpoch.sat1, instants[k]);
        then.truth.sat2 = along(truthAtEpoch.sat2, instants[k]);
        then.dtoSigma = then.dfoSigma = 0;  // exact measurements of the truth then
        const CalibrationDraw exact = draw(then, nullptr);
        ReferenceEmitter &r = timed.references[k];
        // The whole reference is overwritten first, for its exact measurements. The believed
        // states, the instant and the sigmas must follow, or the true states and the zeroed sigmas
        // would stay in it.
        r = exact.references[k];
        r.sat1 = along(epoch.setup.sat1, instants[k]);
        r.sat2 = along(epoch.setup.sat2, instants[k]);
        r.secondsFromEpoch = instants[k];
        // The exact draw was made with sigmas of 0, which the calibration refuses as invalid
        // input, so the real ones are put back.
        r.dtoSigma = w.dtoSigma;
        r.dfoSigma = w.dfoSigma;
    }
    CalibrationDraw blind = timed;
    // Only the instants are erased. States and measurements stay those of the timed set, so the
    // fall in the p-value is due to the instants alone.
    for (ReferenceEmitter &r : blind.references) r.secondsFromEpoch = 0;
    const Calibration withInstants = calibrated(timed), without = calibrated(blind);
    ASSERT_EQ(withInstants.status, TWOSTAR_CALIBRATION_OK);
    // Exact references agree with the model that made them; blind to the
    // instants they cannot.
    EXPECT_GT(withInstants.pValue, 1e-3);
    EXPECT_LT(without.pValue, 1e-6);
    const FixPrior prior = {&withInstants, 0, 0};
    const FixSolution fix = fixed(timed.target, &prior);
    ASSERT_EQ(fix.status, TWOSTAR_FIX_FOUND);
    ConsiderQuality q{};
    TwoStar_ERRC(&timed.target, &prior, &fix.point, &q);
    const EastNorth miss = offset(fix.point, w.truth.emitter);
    EXPECT_LT(std::hypot(miss.east, miss.north), 3 * q.quality.semiMajor);
}

// ---- The combined fix -------------------------------------------------------

// Many measurements of the target average their own noise but not the
// calibration's errors, which all of them share: the combined ellipse keeps
// the consider part of one measurement's.
TEST(CalibrationCombined, KeepsTheCommonErrorsAndTheHeight) {
    const CalibrationWorld w = fourReferences();
    std::mt19937_64 random(kSeed + 3);
    const CalibrationDraw d = draw(w, &random);
    const Calibration c = calibrated(d);
    std::vector<Measurement> targets;
    for (int i = 0; i < 6; ++i) {
        // Each measurement has its own generator, so its noise does not depend on how many there
        // are. The noise is added to the drawn target, whose own error therefore stays common to
        // all six.
        std::mt19937_64 noise(kSeed + 10 + static_cast<std::uint64_t>(i));
        Measurement m = d.target;
        m.dtoTarget += w.dtoSigma * std::normal_distribution<double>()(noise);
        m.dfoTarget += w.dfoSigma * std::normal_distribution<double>()(noise);
        targets.push_back(m);
    }
    const FixPrior prior = {&c, 0, 0};
    MultiFix combined{};
    TwoStar_MULTIC(targets.data(), static_cast<int>(targets.size()), &prior, &kAroundTarget, &combined, nullptr,
                   nullptr);
    ASSERT_EQ(combined.status, TWOSTAR_MULTI_OK);
    ConsiderQuality single{};
    // Evaluated at the combined position, so that both ellipses belong to the same geometry.
    TwoStar_ERRC(&d.target, &prior, &combined.position, &single);
    const ErrorEllipse common = ellipseOf({single.considerEast, single.considerEastNorth, single.considerNorth});
    // Averaging six measurements shrinks their own noise to about 0.41 of its size but leaves the
    // shared part. The long axis must therefore match the consider ellipse, while the short one
    // falls below the single measurement's.
    EXPECT_NEAR(combined.semiMajor, common.semiMajor, 0.02 * common.semiMajor);
    EXPECT_LT(combined.semiMinor, single.quality.semiMinor);
    const FixSolution one = fixed(d.target, &prior);
    EXPECT_LT(std::hypot(offset(combined.position, one.point).east, offset(combined.position, one.point).north),
              3 * single.quality.semiMinor + 0.01 * single.quality.semiMajor);

    MultiFix up{}, unsure{};
    // The same assumed height with and without a sigma. The sigma must widen the ellipse and leave
    // the position unchanged to the last bit.
    const FixPrior high = {&c, 1500, 0}, highUnsure = {&c, 1500, 2000};
    TwoStar_MULTIC(targets.data(), static_cast<int>(targets.size()), &high, &kAroundTarget, &up, nullptr, nullptr);
    TwoStar_MULTIC(targets.data(), static_cast<int>(targets.size()), &highUnsure, &kAroundTarget, &unsure, nullptr,
                   nullptr);
    EXPECT_EQ(up.position.height, 1500);
    EXPECT_TRUE(sameBits(up.position, unsure.position));
    EXPECT_GT(unsure.semiMinor, 2 * up.semiMinor);
}

// ---- Bad input ----------------------------------------------------------------

TEST(CalibrationBadInput, GivesAStatusAndNoNumberThatIsNot) {
    const CalibrationDraw good = draw(fourReferences(), nullptr);
    struct Case {
        const char *what;
        void (*spoil)(CalibrationDraw &);
        int status;
    };
    const Case cases[] = {
        {"no reference", [](CalibrationDraw &d) { d.references.clear(); }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"all at one site", [](CalibrationDraw &d) { for (auto &r : d.references) r.site = d.references[0].site; },
         TWOSTAR_CALIBRATION_ONE_SITE},
        {"zero variance", [](CalibrationDraw &d) { d.setup.sat1Covariance[7] = 0; }, TWOSTAR_CALIBRATION_SINGULAR_PRIOR},
        {"rank one block",
         [](CalibrationDraw &d) {
             // Symmetric, finite and with positive variances, so it gets past the simpler checks,
             // but every component is fully correlated with every other and the block has no
             // inverse.
             for (int i = 0; i < 36; ++i) d.setup.sat2Covariance[i] = 1e6;
         },
         TWOSTAR_CALIBRATION_SINGULAR_PRIOR},
        {"negative variance", [](CalibrationDraw &d) { d.setup.sat1Covariance[0] = -1; }, TWOSTAR_CALIBRATION_SINGULAR_PRIOR},
        {"asymmetric", [](CalibrationDraw &d) { d.setup.sat1Covariance[1] = 5; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"NaN covariance", [](CalibrationDraw &d) { d.setup.sat2Covariance[14] = NAN; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"NaN dto", [](CalibrationDraw &d) { d.references[2].dto = NAN; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"infinite state", [](CalibrationDraw &d) { d.references[1].sat2.vx = INFINITY; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"zero sigma", [](CalibrationDraw &d) { d.references[3].dfoSigma = 0; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"latitude beyond a pole", [](CalibrationDraw &d) { d.references[0].site.lat = 95; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"NaN station", [](CalibrationDraw &d) { d.setup.station2.lon = NAN; }, TWOSTAR_CALIBRATION_INVALID_INPUT},
        {"site at the satellite",
         [](CalibrationDraw &d) {
             // The satellite ends up 0.4 m beyond the WGS 84 equatorial radius at longitude 0, and
             // the site is put right below it. Each input is finite and in range, so this case has
             // to be caught in the computation, hence its own status.
             d.references[1].sat1.x = 6378137.4, d.references[1].sat1.y = 0, d.references[1].sat1.z = 0;
             d.references[1].site = {0, 0, 0};
         },
         TWOSTAR_CALIBRATION_NOT_FINITE},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, so that no spoiling carries over to the next.
        CalibrationDraw d = good;
        c.spoil(d);
        std::vector<MeasurementFit> fits;
        const Calibration cal = calibrated(d, &fits);
        EXPECT_EQ(cal.status, c.status) << c.what << ": " << TwoStar_NAME(TWOSTAR_STATUS_CALIBRATION, cal.status);
        const char *broken = calibrationViolation(cal, static_cast<int>(d.references.size()));
        EXPECT_EQ(broken, nullptr) << c.what << ": " << broken;
        if (cal.status == TWOSTAR_CALIBRATION_ONE_SITE) {
            // References at one site cannot tell state errors from offsets, so the correction
            // stays practically zero. This status is not a refusal, and the check below leaves it
            // out.
            for (double x : cal.correction) EXPECT_LT(std::fabs(x), 1e-6) << c.what;
        }
        // A fix refuses what the calibration could not use.
        const FixPrior prior = {&cal, 0, 0};
        FixReport r{};
        TwoStar_FIXC(&d.target, &prior, &kAroundTarget, &r);
        if (cal.status != TWOSTAR_CALIBRATION_ONE_SITE) {
            EXPECT_EQ(r.primary.status, TWOSTAR_FIX_INVALID_INPUT) << c.what;
        }
    }
    Calibration none{};
    TwoStar_CALIBRATE(nullptr, good.references.data(), 4, &none, nullptr);
    EXPECT_EQ(none.status, TWOSTAR_CALIBRATION_INVALID_INPUT);
    // There is nowhere to write a status; the call only has to return.
    TwoStar_CALIBRATE(&good.setup, good.references.data(), 4, nullptr, nullptr);
    // Without a calibration the height alone must be refused: not a number, 20000 m, and a
    // negative sigma. The fix and the error estimate both have to do so.
    for (const FixPrior &p : {FixPrior{nullptr, NAN, 0}, FixPrior{nullptr, 20000, 0}, FixPrior{nullptr, 0, -1}}) {
        FixReport r{};
        TwoStar_FIXC(&good.target, &p, &kAroundTarget, &r);
        EXPECT_EQ(r.primary.status, TWOSTAR_FIX_INVALID_INPUT);
        ConsiderQuality q{};
        const GeoPoint emitter = fourReferences().truth.emitter;
        TwoStar_ERRC(&good.target, &p, &emitter, &q);
        EXPECT_EQ(q.quality.status, TWOSTAR_QUALITY_INVALID_INPUT);
    }
}

// The names are listed in the order of the status values 0 to 5, and 6 is the first value beyond
// them. A new status needs its name here and both counts raised.
TEST(CalibrationNames, NameEveryStatus) {
    const char *expected[] = {"ok", "invalidInput", "singularPrior", "oneSite", "notFinite", "notConverged"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(TwoStar_NAME(TWOSTAR_STATUS_CALIBRATION, i), expected[i]);
    EXPECT_STREQ(TwoStar_NAME(TWOSTAR_STATUS_CALIBRATION, 6), "unknown");
}

}  // namespace
}  // namespace twostar::testing
