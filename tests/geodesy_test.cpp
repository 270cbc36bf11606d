#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

// The passes exactly as the conversion defines them, with no end but the
// tolerance: false when they have not settled after many more passes than
// the eight a settling point needs.
bool settles(const EcefVector &position) {
    const double z = position.z, p2 = position.x * position.x + position.y * position.y;
    double delta = kNegEccentricitySquared * z, t = z - delta;
    for (int pass = 0; pass < 100; ++pass) {
        const double r = std::sqrt(t * t + p2), s = t / r;
        const double n = kEquatorialRadius / std::sqrt(1 - (s * kEccentricitySquared) * s);
        const double next = n * kNegEccentricity * kEccentricity * s;
        if (!(std::fabs(next - delta) > kSettleTolerance)) return true;
        delta = next;
        t = z - next;
    }
    return false;
}

// The conversion carried out in extended precision until it stands still,
// with this library's pi for the angles.
struct ExactGeo {
    long double lon, lat, height;
};

ExactGeo exactGeo(const EcefVector &position) {
    const long double x = position.x, y = position.y, z = position.z, pi = kPi;
    const long double a = kEquatorialRadius, e2 = kEccentricitySquared, p2 = x * x + y * y;
    long double delta = -e2 * z, r = 0, s = 0, n = 0;
    for (int pass = 0; pass < 60; ++pass) {
        const long double t = z - delta;
        r = std::sqrt(t * t + p2);
        s = t / r;
        n = a / std::sqrt(1 - e2 * s * s);
        delta = -n * e2 * s;
    }
    long double lambda = std::atan(y / x);
    if (x < 0) lambda += pi;
    long double lon = lambda * 180 / pi;
    if (lon > 180) lon -= 360;
    return {lon, std::asin(s) * 180 / pi, r - n};
}

// Where |delta| exceeds 32768 m two units in its last place exceed the
// tolerance, and about one point in ten thousand alternates between two
// corrections for ever; the conversion must end there with either state.
TEST(EcefToGeo, EndsWherePassesAlternate) {
    static_assert(std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits);
    std::mt19937_64 random(20240601);
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * std::ldexp(static_cast<double>(random() >> 11), -53);
    };
    std::vector<EcefVector> alternating;
    for (int i = 0; i < 400000 && alternating.size() < 8; ++i) {
        const EcefVector position = geoToEcef({uniform(-180, 180), uniform(60, 85), 0});
        if (!settles(position)) alternating.push_back(position);
    }
    ASSERT_GE(alternating.size(), 3u) << "the search found too few alternating points";
    for (const EcefVector &position : alternating) {
        const GeoPoint found = ecefToGeo(position);
        const ExactGeo exact = exactGeo(position);
        EXPECT_NEAR(found.lat, static_cast<double>(exact.lat), 1e-12);
        EXPECT_NEAR(found.lon, static_cast<double>(exact.lon), 1e-12);
        EXPECT_NEAR(found.height, static_cast<double>(exact.height), 5e-9);
    }
}

}  // namespace
}  // namespace twostar
