#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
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

// One line of data/geodesy_pairs.txt: a geodetic point, its ECEF coordinates
// and the geodetic point back from them, as GeographicLib computes them on
// this library's ellipsoid (data/make_geodesy_pairs.sh).
struct OutsidePair {
    GeoPoint geodetic;
    EcefVector ecef;
    GeoPoint back;
};

std::vector<OutsidePair> outsidePairs() {
    std::ifstream file(TWOSTAR_TEST_DATA "/geodesy_pairs.txt");
    std::vector<OutsidePair> pairs;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        OutsidePair p{};
        fields >> p.geodetic.lat >> p.geodetic.lon >> p.geodetic.height >> p.ecef.x >> p.ecef.y >> p.ecef.z >>
            p.back.lat >> p.back.lon >> p.back.height;
        if (fields) pairs.push_back(p);
    }
    return pairs;
}

// What the library's pi (3.1415926535898, 2.2e-15 above the true value in
// relative terms) does to a point: both angles come out that much larger, which
// moves it by (|lat| + |lon|) in radians times that factor along arcs of radius
// at most 6.4e6 m plus the height. Up to 5e-8 m on the ground, 5e-7 m at 40,000 km.
double piDisplacement(const GeoPoint &p) {
    const double factor = (kPi - std::numbers::pi) / std::numbers::pi;
    return factor * (std::fabs(p.lat) + std::fabs(p.lon)) * kDegToRad * (6.4e6 + std::fabs(p.height));
}

TEST(GeoToEcef, AgreesWithGeographicLib) {
    const std::vector<OutsidePair> pairs = outsidePairs();
    ASSERT_GT(pairs.size(), 200u) << "data/geodesy_pairs.txt unread";
    for (const OutsidePair &p : pairs) {
        const EcefVector e = geoToEcef(p.geodetic);
        // 1e-7 m covers the rounding of both conversions of coordinates up to 5e7 m (ulp 7.5e-9 m).
        const double tolerance = 1e-7 + piDisplacement(p.geodetic);
        const double gap = std::hypot(e.x - p.ecef.x, e.y - p.ecef.y, e.z - p.ecef.z);
        EXPECT_LE(gap, tolerance) << p.geodetic.lat << " " << p.geodetic.lon << " " << p.geodetic.height;
    }
}

TEST(EcefToGeo, AgreesWithGeographicLib) {
    constexpr double kRadToDeg = 180 / std::numbers::pi;
    for (const OutsidePair &p : outsidePairs()) {
        const GeoPoint g = ecefToGeo(p.ecef);
        // The latitude is asin of a sine known to a few units in its last place,
        // 4.4e-16, which the slope of asin magnifies by 1 / cos(lat) towards the
        // poles (4e-11 degrees at 89.99, 3e-9 at 89.9999), to at most sqrt(2 * 4.4e-16).
        const double sineError = 4 * std::numeric_limits<double>::epsilon() / 2;
        const double asinSlope = std::fmin(sineError / std::cos(p.back.lat / kRadToDeg), std::sqrt(2 * sineError));
        const double latTolerance = 1e-11 + asinSlope * kRadToDeg;
        const std::string where = std::to_string(p.back.lat) + " " + std::to_string(p.back.lon) + " " +
                                  std::to_string(p.back.height);
        EXPECT_NEAR(g.lat, p.back.lat, latTolerance) << where;
        EXPECT_NEAR(g.height, p.back.height, 1e-7) << where;
        // At the poles x = y = 0 and the longitude is not a number.
        if (p.ecef.x != 0 || p.ecef.y != 0) {
            EXPECT_LT(longitudeGap(g.lon, p.back.lon), 1e-11) << where;
        }
    }
}

}  // namespace
}  // namespace twostar
