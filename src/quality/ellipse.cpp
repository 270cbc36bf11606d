#include "quality/ellipse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geodesy/constants.h"

namespace twostar {

namespace {

// Simpson panels on each piece of the probability integral.
constexpr int kSimpsonPanels = 256;
// erf(6) is 1 to double precision: beyond this many minor-axis sigmas (scaled
// by sqrt 2) the across-probability is exactly 1 and the integrand smooth.
constexpr double kErfSaturation = 6;
// Halvings of the CEP bracket [0.67, 1.18] major: its width ends near 1e-13 major.
constexpr int kBisections = 42;
// CEP50 lies between that of a line (0.6745 major) and of a circle (1.1774 major).
constexpr double kCepLow = 0.67, kCepHigh = 1.18;

template <class F>
double simpson(const F &f, double from, double to) {
    const double h = (to - from) / kSimpsonPanels;
    double sum = f(from) + f(to);
    for (int i = 1; i < kSimpsonPanels; ++i) sum += (i % 2 ? 4 : 2) * f(from + i * h);
    return sum * h / 3;
}

}  // namespace

ErrorEllipse ellipseOf(const Symmetric2 &c) {
    const double mean = (c.xx + c.yy) / 2;
    const double spread = std::hypot((c.xx - c.yy) / 2, c.xy);
    // Rounding can leave the smaller eigenvalue a hair below zero.
    const double major = std::sqrt(mean + spread), minor = std::sqrt(std::max(mean - spread, 0.0));
    // Measured from north (y) towards east (x): atan2 of (east, north) terms.
    double orientation = std::atan2(2 * c.xy, c.yy - c.xx) / 2 / kDegToRad;
    if (orientation < 0) orientation += 180;
    if (orientation >= 180) orientation -= 180;
    return {major, minor, orientation};
}

// With x = r cos u along the major axis the disc integral becomes one smooth
// integral over u in [0, pi/2]: the major-axis density times the minor-axis
// probability erf(r sin u / (sqrt 2 minor)). For a thin ellipse that erf rises
// within a narrow band of u next to 0; splitting the range where it saturates
// puts Simpson panels across the band however thin. The true pi here: this is
// analysis, not the library's frame.
double probabilityWithin(double radius, double major, double minor) {
    const auto integrand = [&](double u) {
        const double along = radius * std::cos(u) / major, across = radius * std::sin(u);
        const double acrossProbability = minor > 0 ? std::erf(across / (std::numbers::sqrt2 * minor)) : 1;
        return std::sin(u) * std::exp(-along * along / 2) * acrossProbability;
    };
    const double saturationSine = kErfSaturation * std::numbers::sqrt2 * minor / radius;
    const double split = saturationSine < 1 ? std::asin(saturationSine) : std::numbers::pi / 2;
    const double integral = simpson(integrand, 0, split) + simpson(integrand, split, std::numbers::pi / 2);
    return 2 * radius / (major * std::sqrt(2 * std::numbers::pi)) * integral;
}

double cep50(double major, double minor) {
    if (major == 0) return 0;
    double low = kCepLow * major, high = kCepHigh * major;
    for (int i = 0; i < kBisections; ++i) {
        const double mid = (low + high) / 2;
        (probabilityWithin(mid, major, minor) < 0.5 ? low : high) = mid;
    }
    return (low + high) / 2;
}

}  // namespace twostar
