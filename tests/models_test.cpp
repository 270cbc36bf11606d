#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/constants.h"
#include "models/models.h"
#include "support/scenario.h"
#include "support/standard_scenarios.h"

namespace twostar {
namespace {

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
    const testing::Scenario u = testing::satellitesAtRest();
    const Geometry g = makeGeometry(u.sat1, u.sat2, u.station1, u.station2, u.refSite);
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

// Geometries whose path and Doppler differences are exact in double: lengths
// that are whole metres (squares summed exactly, exact roots), unit vectors
// along the axes from lengths that are powers of two, and carriers of 2c up
// and 4c down, so that 1.5 m/s times them over c is exactly 3 and 6.
struct HandWorked {
    const char *name;
    EcefVector e, p1, v1, p2, v2, r1, r2;
    double path;     // metres
    double doppler;  // for fUp = 2c, fDown = 4c
};

constexpr double kUplink = 2 * kSpeedOfLight, kDownlink = 4 * kSpeedOfLight;
constexpr double kFar = 33554432, kNear = 16777216;  // 2^25 and 2^24 metres

const HandWorked kHandWorked[] = {
    // Every point on the line through (2, 3, 6), of length 7: |P2 - E| 4200,
    // |P1 - R1| 4200, |P1 - E| 6300, |P2 - R2| 2800.
    {"collinear", {200, 300, 600}, {2000, 3000, 6000}, {0, 0, 0}, {-1000, -1500, -3000}, {0, 0, 0},
     {800, 1200, 2400}, {-200, -300, -600}, 4200 - (4200 + 6300) + 2800, 0},
    // |P1 - E| 5000 and |P1 - R1| 4000 (3-4-5); |P2 - E| 13000 and |P2 - R2| 12000 (5-12-13).
    {"right triangles", {0, 0, 0}, {3000, 4000, 0}, {0, 0, 0}, {0, 5000, 12000}, {0, 0, 0},
     {3000, 0, 0}, {0, 5000, 0}, 13000 - (4000 + 5000) + 12000, 0},
    // Satellite 2 flies straight at the emitter at 1.5 m/s: its uplink term
    // is +v f / c; its station lies square to the motion.
    {"satellite 2 closing on the emitter", {0, 0, 0}, {0, kFar, 0}, {0, 0, 0}, {kFar, 0, 0}, {-1.5, 0, 0},
     {0, kFar, kNear}, {kFar, kNear, 0}, kFar - (kNear + kFar) + kNear, 3},
    {"satellite 1 closing on the emitter", {0, 0, 0}, {kFar, 0, 0}, {-1.5, 0, 0}, {0, kFar, 0}, {0, 0, 0},
     {kFar, kNear, 0}, {0, kFar, kNear}, kFar - (kNear + kFar) + kNear, -3},
    // Satellite 1 flies at its station, square to the emitter: the downlink term -v f / c.
    {"satellite 1 closing on its station", {0, 0, 0}, {kFar, 0, 0}, {0, -1.5, 0}, {0, kFar, 0}, {0, 0, 0},
     {kFar, -kNear, 0}, {0, kFar, kNear}, kFar - (kNear + kFar) + kNear, -6},
    // Satellite 2 moves away from its station: +(-v) f / c.
    {"satellite 2 leaving its station", {0, 0, 0}, {kFar, 0, 0}, {0, 0, 0}, {0, kFar, 0}, {0, 0, 1.5},
     {kFar, kNear, 0}, {0, kFar, -kNear}, kFar - (kNear + kFar) + kNear, -6},
};

TEST(Models, HandWorkedGeometries) {
    for (const HandWorked &c : kHandWorked) {
        const Geometry g = {c.p1, c.v1, c.p2, c.v2, c.r1, c.r2, c.e};
        EXPECT_EQ(pathDifference(c.e, g), c.path) << c.name;
        EXPECT_EQ(dopplerDifference(c.e, g, kUplink, kDownlink), c.doppler) << c.name;
    }
}

}  // namespace
}  // namespace twostar
