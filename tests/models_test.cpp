#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/constants.h"
#include "models/models.h"
#include "support/scenario.h"

namespace twostar {
namespace {

using testing::geostationary;

// Emitter candidates across the visible disc of the default satellites.
const GeoPoint kCandidates[] = {
    {21.0, 45.0, 0}, {-30.0, -55.0, 0}, {75.0, 10.0, 300}, {11.25, 0.0, 0}, {8.6, 50.1, 120},
};

Geometry geometryOf(const testing::Setup &u) {
    return makeGeometry(u.sat1, u.sat2, u.station1, u.station2, u.refSite);
}

// The same sites with the roles of the two relay paths exchanged.
Geometry exchanged(const Geometry &g) { return {g.p2, g.v2, g.p1, g.v1, g.station2, g.station1, g.refSite}; }

TEST(Residuals, AtTheReferenceSiteOnlyTheMeasuredDifferenceRemains) {
    testing::Setup u;
    u.fUpTarget = u.fUpRef;
    u.fDownTarget = u.fDownRef;
    const Geometry g = geometryOf(u);
    const double dtoTarget = 3.25e-3, dtoRef = -1.5e-4, dfoTarget = 412.5, dfoRef = -37.25;
    const TdoaResidual tdoa(g, dtoTarget, dtoRef);
    const FdoaResidual fdoa(g, dfoTarget, dfoRef, u.fUpTarget, u.fDownTarget, u.fUpRef, u.fDownRef);
    EXPECT_EQ(tdoa(g.refSite), -((dtoTarget - dtoRef) * kSpeedOfLight));
    EXPECT_EQ(fdoa(g.refSite), -(dfoTarget - dfoRef));

    // Equal target and reference measurements put both lines through the site.
    EXPECT_EQ(TdoaResidual(g, dtoRef, dtoRef)(g.refSite), 0);
    EXPECT_EQ(FdoaResidual(g, dfoRef, dfoRef, u.fUpRef, u.fDownRef, u.fUpRef, u.fDownRef)(g.refSite), 0);
}

TEST(Models, ExchangingTheRelayPathsNegatesBothDifferences) {
    const testing::Setup u;
    const Geometry g = geometryOf(u), swapped = exchanged(g);
    for (const GeoPoint &candidate : kCandidates) {
        const EcefVector e = geoToEcef(candidate);
        const double path = pathDifference(e, g);
        // Lengths of some 4e7 m summed in another order: a few units in their last place.
        EXPECT_NEAR(pathDifference(e, swapped), -path, 1e-7) << candidate.lon;
        const double doppler = dopplerDifference(e, g, u.fUpTarget, u.fDownTarget);
        EXPECT_NEAR(dopplerDifference(e, swapped, u.fUpTarget, u.fDownTarget), -doppler, 1e-11)
            << candidate.lon;
    }
}

TEST(Models, SatellitesAtRestShiftNoFrequency) {
    testing::Setup u;
    u.sat1 = geostationary(10.0, {0, 0, 0});
    u.sat2 = geostationary(12.5, {0, 0, 0});
    const Geometry g = geometryOf(u);
    for (const GeoPoint &candidate : kCandidates) {
        const EcefVector e = geoToEcef(candidate);
        EXPECT_EQ(dopplerDifference(e, g, u.fUpTarget, u.fDownTarget), 0)
            << candidate.lon;
    }
}

TEST(Models, APointAtASatelliteKeepsItsPathButLosesItsDoppler) {
    const testing::Setup u;
    const Geometry g = geometryOf(u);
    for (const SatState &sat : {u.sat1, u.sat2}) {
        const EcefVector e = {sat.x, sat.y, sat.z};
        EXPECT_TRUE(std::isfinite(pathDifference(e, g)));
        EXPECT_TRUE(std::isnan(dopplerDifference(e, g, u.fUpTarget, u.fDownTarget)));
    }
}

}  // namespace
}  // namespace twostar
