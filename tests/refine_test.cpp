#include <gtest/gtest.h>

#include <cmath>

#include "fix/refine.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar {
namespace {

using testing::geostationary;
using testing::makeScenario;
using testing::residualsOf;
using testing::Scenario;
using testing::withFrequencyUnit;

using testing::satellitesAtRest;
using testing::wideCrossing;

std::optional<GeoPoint> refineFrom(const Scenario &s, const GeoPoint &start) {
    const Residuals r = residualsOf(s);
    return refineFix(r.tdoa, r.fdoa, start);
}

void expectOnTheEmitter(const std::optional<GeoPoint> &found, const GeoPoint &emitter, double degrees) {
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->lon, emitter.lon, degrees);
    EXPECT_NEAR(found->lat, emitter.lat, degrees);
    // The ellipsoid equation holds the result on the surface.
    EXPECT_NEAR(found->height, 0, 1e-6);
}

TEST(RefineFix, ReachesTheEmitterFromAroundIt) {
    const Scenario &s = wideCrossing();
    const GeoPoint e = s.emitter;
    const GeoPoint starts[] = {
        {e.lon + 0.5, e.lat, 0},        {e.lon, e.lat - 0.5, 0},     {e.lon - 0.35, e.lat + 0.35, 0},
        {e.lon + 0.2, e.lat - 0.1, 5000}, {e.lon - 0.3, e.lat, 12000},  // above the surface
    };
    for (const GeoPoint &start : starts) {
        SCOPED_TRACE(::testing::Message() << start.lon << " " << start.lat << " " << start.height);
        expectOnTheEmitter(refineFrom(s, start), e, 1e-11);
    }
}

TEST(RefineFix, StartAtTheSolutionStaysThere) {
    // Twenty passes on residuals at their rounding level (some 1e-8 m) move
    // the point by far less than 1e-12 degrees (0.1 micrometre).
    const Scenario &s = wideCrossing();
    expectOnTheEmitter(refineFrom(s, s.emitter), s.emitter, 1e-12);
}

TEST(RefineFix, SingularNormalMatrixIsReported) {
    // The Doppler row of the Jacobian is the carrier over c times speed over
    // range: in kilohertz or megahertz, or at rest, the last pivot of the
    // normal matrix falls below the absolute threshold of the inversion.
    const Scenario cases[] = {withFrequencyUnit(wideCrossing(), 1e3), withFrequencyUnit(wideCrossing(), 1e6),
                              satellitesAtRest()};
    for (const Scenario &s : cases) {
        const GeoPoint start = {s.emitter.lon + 0.5, s.emitter.lat, 0};
        EXPECT_FALSE(refineFrom(s, start).has_value()) << s.fUpTarget;
    }
}

}  // namespace
}  // namespace twostar
