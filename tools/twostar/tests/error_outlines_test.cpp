// Error outlines as GIS polygons: closed, counter-clockwise, in [-180, 180],
// cut at the antimeridian, and as large on the ground as the figures say.
#include <cmath>

#include <gtest/gtest.h>

#include "error_outlines.h"
#include "map_basemap.h"
#include "solve.h"

namespace twostar::cli {
namespace {

// Makes a primary fix at height 0 with the semi-axes in metres and the bearing of the longer one
// in degrees. The status must be OK for the fix to have outlines, as NoneWithoutAnEllipse shows.
Place fixWithEllipse(double lon, double lat, double a, double b, double bearing) {
    FixQuality q{};
    q.semiMajor = a;
    q.semiMinor = b;
    q.orientation = bearing;
    q.cep50 = (a + b) / 2;
    q.status = TWOSTAR_QUALITY_OK;
    return {PlaceKind::primaryFix, "primary fix", {lon, lat, 0}, q};
}

TEST(ErrorOutlines, PolygonsFollowRfc7946WhereverTheFixIs) {
    // At 179.98 the antimeridian is some 2.1 km away, less than the CEP50 radius of 3.5 km, so
    // even the smallest outline is cut in two. Longitude 185 is -175, five degrees clear of the
    // cut, and stays whole.
    const struct {
        const char *where;
        double lon, lat;
        std::size_t rings;
    } cases[] = {
        {"Europe", 24, 41.5, 1},
        {"just west of the antimeridian", 179.98, -16.8, 2},
        {"just east of it", -179.99, 65, 2},
        {"east of it in a frame past 180", 185, 41.5, 1},
        {"near the pole", 30, 89.9, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        const std::vector<ErrorOutline> outlines = errorOutlines(fixWithEllipse(c.lon, c.lat, 5000, 2000, 60), 0.95);
        ASSERT_EQ(outlines.size(), 3u) << "1 sigma, 95% and CEP50";
        // The factor for 95% is sqrt(-2 ln 0.05), about 2.448, which makes 5000 m into some 12239
        // m.
        EXPECT_NEAR(outlines[1].semiMajorMeters, 5000 * std::sqrt(-2 * std::log(0.05)), 1e-6);
        for (const ErrorOutline &o : outlines) {
            ASSERT_EQ(o.rings.size(), c.rings) << o.kind;
            for (const Ring &ring : o.rings) {
                // A triangle with its first position repeated at the end is the smallest closed
                // ring.
                ASSERT_GE(ring.size(), 4u);
                EXPECT_EQ(ring.front().lon, ring.back().lon);
                EXPECT_EQ(ring.front().lat, ring.back().lat);
                EXPECT_GT(signedArea2(ring), 0) << "counter-clockwise";
                for (const LonLat &p : ring) {
                    EXPECT_GE(p.lon, -180);
                    EXPECT_LE(p.lon, 180);
                }
            }
        }
    }
}

TEST(ErrorOutlines, EllipseReachesItsSemiMajorAxisAlongItsBearing) {
    // A bearing of 90°: the ellipse is widest east-west, 5 km either side of the fix.
    const Place fix = fixWithEllipse(10, 45, 5000, 1000, 90);
    // The first outline is the 1 sigma one, whose semi-axes are the fix's own, without a factor.
    const Ring ring = errorOutlines(fix, std::nullopt).front().rings.front();
    double east = -INFINITY, north = -INFINITY;
    for (const LonLat &p : ring) {
        east = std::max(east, p.lon);
        north = std::max(north, p.lat);
    }
    const DegreeLengths degree = degreeLengthsAt(fix.point);
    EXPECT_NEAR((east - 10) * degree.lonMeters, 5000, 1);
    EXPECT_NEAR((north - 45) * degree.latMeters, 1000, 1);
}

TEST(ErrorOutlines, NoneWithoutAnEllipse) {
    Place fix = fixWithEllipse(10, 45, 5000, 1000, 90);
    // The axes keep their values, so the status alone must suppress the outlines.
    fix.quality->status = TWOSTAR_QUALITY_PARALLEL_LINES;
    EXPECT_TRUE(errorOutlines(fix, 0.95).empty());
    EXPECT_TRUE(errorOutlines({PlaceKind::station, "station 1", {10, 45, 0}}, 0.95).empty());
}

TEST(ErrorOutlines, CutAtAMeridianKeepsEachSide) {
    // Left open, since the lambda below closes each clipped ring before measuring it.
    const Ring square = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
    const Ring west = clippedToBox(square, {-INFINITY, 0, -INFINITY, INFINITY});
    const Ring east = clippedToBox(square, {0, INFINITY, -INFINITY, INFINITY});
    auto area = [](Ring r) {
        r.push_back(r.front());
        return signedArea2(r);
    };
    // signedArea2 gives twice the area, so each half of 1 by 1 degree counts 2. The positive sign
    // shows that clipping kept the direction.
    EXPECT_DOUBLE_EQ(area(west), 2);
    EXPECT_DOUBLE_EQ(area(east), 2);
    for (const LonLat &p : west) EXPECT_LE(p.lon, 0);
    for (const LonLat &p : east) EXPECT_GE(p.lon, 0);
}

}  // namespace
}  // namespace twostar::cli
