#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/constants.h"
#include "geodesy/geodesy.h"

namespace twostar {
namespace {

TEST(GeoToEcef, ReferenceValues) {
    const EcefVector origin = geoToEcef({0, 0, 0});
    EXPECT_EQ(origin.x, 6378137.4);
    EXPECT_EQ(origin.y, 0);
    EXPECT_EQ(origin.z, 0);

    // 90 * D lies just past a right angle with this library's pi.
    const EcefVector east = geoToEcef({90, 0, 0});
    EXPECT_EQ(east.y, 6378137.4);
    EXPECT_LT(east.x, 0);
    EXPECT_GT(east.x, -1e-7);

    const EcefVector pole = geoToEcef({0, 90, 0});
    EXPECT_NEAR(pole.z, 6356752.7126, 1e-4);
}

TEST(EcefToGeo, LongitudeBranches) {
    struct Case {
        EcefVector position;
        double lon;
    };
    const Case cases[] = {
        {{-1e6, 1e6, 0}, 135},                  // x < 0: the +pi branch
        {{-1e6, -1e6, 0}, -135},                // +pi, then -360
        {{0, 1e6, 0}, 89.9999999999998},        // atan of +inf over this pi
        {{-0.0, 1e6, 0}, -89.9999999999998},    // -0 is not below zero: atan of -inf
        {{0, -1e6, 0}, -89.9999999999998},
    };
    for (const Case &c : cases) EXPECT_NEAR(ecefToGeo(c.position).lon, c.lon, 1e-12) << c.position.x;
    EXPECT_TRUE(std::isnan(ecefToGeo({0, 0, 6356752.7}).lon));
}

TEST(EcefToGeo, AntimeridianLandsJustPastIt) {
    EXPECT_NEAR(ecefToGeo(geoToEcef({180, 0, 0})).lon, -179.9999999999996, 1e-12);
}

// Longitudes compared modulo 360.
double longitudeGap(double a, double b) {
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return std::min(gap, 360 - gap);
}

TEST(EcefToGeo, RoundTripOverTheGlobe) {
    for (double height : {0.0, 1500.0, -80.0, 36e6})
        for (double lat = -90; lat <= 90; lat += 2.5)
            for (double lon = -180; lon <= 180; lon += 7.5) {
                const GeoPoint back = ecefToGeo(geoToEcef({lon, lat, height}));
                // asin loses digits next to +-1: the poles keep a few 1e-9 degrees.
                const double latTolerance = std::fabs(lat) < 89.999 ? 1e-9 : 5e-9;
                EXPECT_NEAR(back.lat, lat, latTolerance) << lon << " " << lat << " " << height;
                EXPECT_NEAR(back.height, height, 1e-6) << lon << " " << lat << " " << height;
                if (std::fabs(lat) < 90) {
                    EXPECT_LT(longitudeGap(back.lon, lon), 1e-9) << lon << " " << lat;
                }
                EXPECT_GT(back.lon, -180);
                EXPECT_LE(back.lon, 180);
            }
}

}  // namespace
}  // namespace twostar
