// The ellipse of a covariance and the CEP50 of an elliptical normal error.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quality/ellipse.h"

namespace twostar {
namespace {

TEST(EllipseOf, AxesAndOrientationClockwiseFromNorth) {
    struct Case {
        const char *name;
        Symmetric2 eastNorth;  // m^2
        double semiMajor, semiMinor, orientation;
    };
    const Case cases[] = {
        {"long north", {1, 0, 4}, 2, 1, 0},
        {"long east", {9, 0, 1}, 3, 1, 90},
        {"long north-east", {2.5, 1.5, 2.5}, 2, 1, 45},
        {"long north-west", {2.5, -1.5, 2.5}, 2, 1, 135},
        // Major axis at 30 degrees: 4 along (sin 30, cos 30), 1 across.
        {"thirty degrees", {4 * 0.25 + 0.75, (4 - 1) * 0.5 * std::sqrt(0.75), 4 * 0.75 + 0.25}, 2, 1, 30},
        {"flat", {0, 0, 4}, 2, 0, 0},
    };
    for (const Case &c : cases) {
        const ErrorEllipse e = ellipseOf(c.eastNorth);
        EXPECT_NEAR(e.semiMajor, c.semiMajor, 1e-12) << c.name;
        EXPECT_NEAR(e.semiMinor, c.semiMinor, 1e-7) << c.name;
        EXPECT_NEAR(e.orientation, c.orientation, 1e-9) << c.name;
    }
}

// P(r <= R) by another route, the polar integral over the direction of the
// error: (1 / 2 pi a b) integral of (1 - exp(-R^2 k / 2)) / k, with
// k = cos^2 / a^2 + sin^2 / b^2. The trapezoid rule on a periodic integrand
// converges fast while b / a is not small.
double polarProbability(double radius, double major, double minor) {
    constexpr int kSteps = 40000;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double phi = 2 * std::numbers::pi * i / kSteps;
        const double c = std::cos(phi) / major, s = std::sin(phi) / minor;
        const double k = c * c + s * s;
        sum += (1 - std::exp(-radius * radius * k / 2)) / k;
    }
    return sum / kSteps / (major * minor);
}

TEST(Cep50, HoldsHalfTheErrors) {
    EXPECT_NEAR(cep50(1, 1), std::sqrt(2 * std::log(2.0)), 1e-12);  // a circle: Rayleigh
    EXPECT_NEAR(cep50(1, 0), 0.6744897501960817, 1e-11);            // a line: the normal's quartile
    for (double ratio : {0.9, 0.5, 0.2, 0.05})
        EXPECT_NEAR(polarProbability(cep50(1, ratio), 1, ratio), 0.5, 1e-12) << ratio;
    // Thin ellipses: CEP50 tends to the line's from above, the gap growing as ratio^2.
    double gapBefore = 0;
    for (double ratio : {1e-2, 1e-3, 1e-4}) {
        const double gap = cep50(1, ratio) - cep50(1, 0);
        EXPECT_GT(gap, 0) << ratio;
        if (gapBefore > 0) {
            EXPECT_NEAR(gapBefore / gap, 100, 1) << ratio;
        }
        gapBefore = gap;
    }
    EXPECT_NEAR(cep50(250, 100) / cep50(1, 0.4), 250, 1e-9);
}

TEST(ProbabilityWithin, ClosedFormsOfCircleAndLine) {
    for (double r : {0.3, 1.0, 2.0, 4.0}) {
        EXPECT_NEAR(probabilityWithin(r, 1, 1), 1 - std::exp(-r * r / 2), 1e-14) << r;
        EXPECT_NEAR(probabilityWithin(r, 1, 0), std::erf(r / std::numbers::sqrt2), 1e-10) << r;
    }
}

}  // namespace
}  // namespace twostar
