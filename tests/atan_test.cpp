#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "numerics/atan.h"
#include "numerics/numerics.h"

namespace twostar {
namespace {

constexpr double kHalfPi = 0x1.921fb54442d18p0;  // pi/2 rounded to nearest
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kLeastSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kLeastNormal = std::numeric_limits<double>::min();
constexpr double kLargest = std::numeric_limits<double>::max();

TEST(CorrectlyRoundedAtan, SignsAndEdges) {
    struct Case {
        double x, atan;
    };
    const Case cases[] = {
        {0.0, 0.0},         {-0.0, -0.0},         {kLeastSubnormal, kLeastSubnormal},
        {-kLeastNormal, -kLeastNormal},           {1, kQuarterPi},
        {-1, -kQuarterPi},  {kLargest, kHalfPi},  {-kLargest, -kHalfPi},
        {kInfinity, kHalfPi}, {-kInfinity, -kHalfPi},
    };
    for (const Case &c : cases) {
        const double atan = correctlyRoundedAtan(c.x);
        EXPECT_EQ(atan, c.atan) << c.x;
        EXPECT_EQ(std::signbit(atan), std::signbit(c.atan)) << c.x;
    }
    EXPECT_TRUE(std::isnan(correctlyRoundedAtan(kNotANumber)));
}

// atanl rounded to double where that rounding is beyond doubt. The x87
// arctangent is within an ulp of long double, 2^-11 of a double's ulp: a
// result farther than 1e-3 ulp from a point halfway between two doubles
// rounds as the exact arctangent does.
std::optional<double> wideReference(double x) {
    const long double wide = atanl(x);
    const double nearest = static_cast<double>(wide);
    if (wide == nearest) return nearest;
    const double neighbour = std::nextafter(nearest, wide > nearest ? kInfinity : -kInfinity);
    const long double halfway = (static_cast<long double>(nearest) + neighbour) / 2;
    const long double gap = std::fabs(static_cast<long double>(neighbour) - nearest);
    if (std::fabs(wide - halfway) < 1e-3L * gap) return std::nullopt;
    return nearest;
}

// A double of random sign and significand in the binade of a biased exponent.
double inBinade(std::uint64_t random, std::uint64_t biasedExponent) {
    constexpr std::uint64_t kSignAndSignificand = 0x800fffffffffffffu;
    return std::bit_cast<double>((random & kSignAndSignificand) | biasedExponent << 52);
}

// Every binade evenly; then more where the arctangent does its work (from
// where it is x to where it is pi/2) and next to +-1, where the reduction
// changes; and the doubles next to the edges of each branch.
std::vector<double> arguments() {
    std::mt19937_64 random(20270102);
    std::vector<double> xs;
    for (int i = 0; i < 1'000'000; ++i) {
        const double x = std::bit_cast<double>(random());
        if (std::isfinite(x)) xs.push_back(x);
    }
    std::uniform_int_distribution<std::uint64_t> working(1023 - 30, 1023 + 56);
    for (int i = 0; i < 1'500'000; ++i) xs.push_back(inBinade(random(), working(random)));
    for (int i = 0; i < 200'000; ++i) xs.push_back(inBinade(random(), 1023 - (i % 2)));
    for (double edge : {kLeastSubnormal, kLeastNormal, 0x1p-27, 1.0 / 16, 1.0, 16.0, 0x1p53, kLargest}) {
        double below = edge, above = edge;
        for (int step = 0; step < 20'000; ++step) {
            xs.insert(xs.end(), {below, -below, above, -above});
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, kInfinity);
        }
    }
    return xs;
}

TEST(CorrectlyRoundedAtan, AgreesWithWideReferenceRounded) {
    if (std::numeric_limits<long double>::digits < 64) GTEST_SKIP() << "long double is no wider than double";
    const std::vector<double> xs = arguments();
    long checked = 0, mismatches = 0, runtimeDiffers = 0;
    for (double x : xs) {
        const std::optional<double> reference = wideReference(x);
        if (!reference) continue;
        ++checked;
        const double atan = correctlyRoundedAtan(x);
        if (std::bit_cast<std::uint64_t>(atan) != std::bit_cast<std::uint64_t>(*reference)) {
            if (++mismatches <= 10) ADD_FAILURE() << std::hexfloat << x << ": " << atan << ", rounded reference " << *reference;
        }
        if (std::atan(x) != *reference) ++runtimeDiffers;
    }
    EXPECT_EQ(mismatches, 0);
    // Near a halfway point atanl decides nothing: one or two arguments in a thousand.
    EXPECT_GT(checked, static_cast<long>(xs.size() * 0.99));
    std::cout << checked << " of " << xs.size() << " arguments decided by atanl, " << mismatches
              << " mismatches; the C runtime's atan differs on " << runtimeDiffers << "\n";
    RecordProperty("checked", std::to_string(checked));
    RecordProperty("runtimeAtanDiffers", std::to_string(runtimeDiffers));
}

}  // namespace
}  // namespace twostar
