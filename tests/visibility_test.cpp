// Which solutions can be seen: the satellites' elevation above a point's
// horizon, and the fix that never puts a solution it cannot see first.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fix/locate.h"
#include "geodesy/geodesy.h"
#include "models/visibility.h"
#include "support/scenario.h"
#include "twostar.h"

namespace twostar {
namespace {

using testing::geostationary;
using testing::makeScenario;
using testing::measurementOf;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Visibility, ElevationAboveTheHorizonOfTheEllipsoid) {
    struct Case {
        const char *what;
        GeoPoint site;
        EcefVector satellite;
        double degrees;
    };
    const GeoPoint pole = {0, 90, 0};
    const EcefVector poleAt = geoToEcef(pole);
    const Case cases[] = {
        {"overhead on the equator", {0, 0, 0}, {42164172.0, 0, 0}, 90},
        {"on the horizon of the equator", {0, 0, 0}, {6378137.4, 4e7, 0}, 0},
        {"behind the Earth", {0, 0, 0}, {-42164172.0, 0, 0}, -90},
        // The horizon is normal to the ellipsoid, not to the radius: over the
        // pole it is flat, so a point beside the pole is just below it.
        {"level with the pole", pole, {poleAt.x + 1e7, 0, poleAt.z}, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(elevation(c.site, geoToEcef(c.site), c.satellite), c.degrees, 1e-6) << c.what;
    EXPECT_TRUE(std::isnan(elevation({0, 0, 0}, geoToEcef({0, 0, 0}), geoToEcef({0, 0, 0}))));
    EXPECT_TRUE(aboveMask(0, 0));
    EXPECT_FALSE(aboveMask(kNan, 0));
}

// Emitters far north, where the nearest pair of line points lies at the
// mirror crossing on the far side of the Earth: traced over the whole world,
// the crossing the satellites cannot see comes first.
testing::Setup northern(double lon, double lat) {
    testing::Setup u;
    u.emitter = {lon, lat, 0};
    u.sat1 = geostationary(lon - 1.5, {0.4, -0.9, 2.6});
    u.sat2 = geostationary(lon + 1.5, {-0.7, 0.6, -1.8});
    u.station1 = {lon - 2, lat + 3, 0};
    u.station2 = {lon - 1.5, lat + 3.2, 0};
    u.refSite = {lon + 4, lat - 3, 0};
    return u;
}

constexpr FixSettings kWholeWorld = {{{-80, 80, -180, 180}, 0.1, 0.3}, 0};

TEST(Visibility, OverTheWholeWorldThePrimaryIsTheEmitterTheSatellitesSee) {
    for (const GeoPoint &emitter : {GeoPoint{30, 60, 0}, GeoPoint{100, 60, 0}}) {
        SCOPED_TRACE(std::to_string(emitter.lon));
        const Measurement m = measurementOf(makeScenario(northern(emitter.lon, emitter.lat)));
        const FixReport traced = locate(m, kWholeWorld);
        ASSERT_EQ(traced.primary.status, TWOSTAR_FIX_NOT_VISIBLE) << "the geometry no longer shows the fault";
        FixReport r{};
        TwoStar_FIXS(&m, &kWholeWorld, &r);
        EXPECT_EQ(r.primary.status, TWOSTAR_FIX_FOUND);
        EXPECT_NEAR(r.primary.point.lon, emitter.lon, 1e-9);
        EXPECT_NEAR(r.primary.point.lat, emitter.lat, 1e-9);
        EXPECT_EQ(r.secondary.status, TWOSTAR_FIX_NOT_VISIBLE);
        // The mirror, half a world away, where both satellites are below the horizon.
        EXPECT_GT(std::fabs(r.secondary.point.lon - emitter.lon), 170);
        const EcefVector at = geoToEcef(r.secondary.point);
        EXPECT_LT(elevation(r.secondary.point, at, geoToEcef({emitter.lon - 1.5, 0, 35786034.6})), 0);
    }
}

TEST(Visibility, TheMaskDecidesWhatCanBeSeen) {
    const Measurement m = measurementOf(makeScenario(northern(30, 60)));
    const GeoPoint emitter = {30, 60, 0};
    const double seen = elevation(emitter, geoToEcef(emitter), {m.sat1.x, m.sat1.y, m.sat1.z});
    struct Case {
        double mask;
        int primary;
        bool atEmitter;
    };
    // A mask above the satellites' elevation leaves no solution that can be
    // seen; the lowest mask sees the far side too, which then comes first again.
    for (const Case c : {Case{0, TWOSTAR_FIX_FOUND, true}, Case{seen - 1, TWOSTAR_FIX_FOUND, true},
                         Case{seen + 1, TWOSTAR_FIX_NOT_VISIBLE, false}, Case{-90, TWOSTAR_FIX_FOUND, false}}) {
        const FixSettings settings = {kWholeWorld.grid, c.mask};
        FixReport r{};
        TwoStar_FIXS(&m, &settings, &r);
        EXPECT_EQ(r.primary.status, c.primary) << c.mask;
        EXPECT_EQ(std::fabs(r.primary.point.lat - emitter.lat) < 1e-9, c.atEmitter) << c.mask;
    }
    for (double refused : {kNan, -90.5, 90.5, std::numeric_limits<double>::infinity()}) {
        const FixSettings settings = {kWholeWorld.grid, refused};
        FixReport r{};
        TwoStar_FIXS(&m, &settings, &r);
        EXPECT_EQ(r.primary.status, TWOSTAR_FIX_INVALID_INPUT) << refused;
        EXPECT_EQ(r.secondary.status, TWOSTAR_FIX_INVALID_INPUT) << refused;
    }
}

TEST(StatusNames, EveryStatusHasItsName) {
    struct Case {
        int family, status;
        const char *name;
    };
    const Case cases[] = {
        {TWOSTAR_STATUS_QUALITY, TWOSTAR_QUALITY_OK, "ok"},
        {TWOSTAR_STATUS_QUALITY, TWOSTAR_QUALITY_INVALID_INPUT, "invalidInput"},
        {TWOSTAR_STATUS_QUALITY, TWOSTAR_QUALITY_NOT_FINITE, "notFinite"},
        {TWOSTAR_STATUS_QUALITY, TWOSTAR_QUALITY_FLAT_RESIDUAL, "flatResidual"},
        {TWOSTAR_STATUS_QUALITY, TWOSTAR_QUALITY_PARALLEL_LINES, "parallelLines"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_FOUND, "found"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_NO_LINE, "noLine"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_NO_SECOND_CROSSING, "noSecondCrossing"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_SINGULAR, "singular"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_NOT_CONVERGED, "notConverged"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_INVALID_INPUT, "invalidInput"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_NOT_VISIBLE, "notVisible"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_SAME_AS_PRIMARY, "sameAsPrimary"},
        {TWOSTAR_STATUS_FIX, TWOSTAR_FIX_SAME_AS_PRIMARY + 1, "unknown"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_OK, "ok"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_INVALID_INPUT, "invalidInput"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_NO_CANDIDATE, "noCandidate"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_SINGULAR, "singular"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_NOT_CONVERGED, "notConverged"},
        {TWOSTAR_STATUS_MULTI, TWOSTAR_MULTI_AMBIGUOUS, "ambiguous"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_FOUND, "found"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_NO_PEAK, "noPeak"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_ON_EDGE, "onEdge"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_AMBIGUOUS, "ambiguous"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_INVALID_INPUT, "invalidInput"},
        {TWOSTAR_STATUS_MEASURE, TWOSTAR_MEASURE_INVALID_INPUT + 1, "unknown"},
        {TWOSTAR_STATUS_FIX, -1, "unknown"},
        {TWOSTAR_STATUS_MULTI, 99, "unknown"},
        {7, 0, "unknown"},
    };
    for (const Case &c : cases) EXPECT_STREQ(TwoStar_NAME(c.family, c.status), c.name) << c.family << " " << c.status;
}

}  // namespace
}  // namespace twostar
