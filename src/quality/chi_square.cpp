#include "quality/chi_square.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace twostar {

namespace {

// Stirling's series is used from here up: its first omitted term,
// 1 / (1188 a^9), is below 2e-15 at a = 20.
constexpr double kStirlingFrom = 20;
// Both expansions stop once a term moves the sum by less than this share.
constexpr double kRelativeTolerance = std::numeric_limits<double>::epsilon();
// The series needs about sqrt(a) terms where it is used (x < a + 1), the
// continued fraction a few dozen; the caps only guard against arguments
// such as a huge a, where the terms still shrink but too slowly to matter.
constexpr int kMaxTerms = 100000;
// Lentz's method replaces a vanishing denominator by this.
constexpr double kTiny = 1e-300;
// The quantile's bisection stops once its bracket is this share of its upper end.
constexpr double kQuantileTolerance = 1e-13;

// ln(x^a e^-x / Gamma(a)): the factor common to both expansions.
double logPrefactor(double a, double x) { return a * std::log(x) - x - logGamma(a); }

// P(a, x) = x^a e^-x / Gamma(a) * sum_n x^n / (a (a+1) ... (a+n)).
double lowerBySeries(double a, double x) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < kMaxTerms && term > sum * kRelativeTolerance; ++n) {
        term *= x / (a + n);
        sum += term;
    }
    return sum * std::exp(logPrefactor(a, x));
}

// Q(a, x) = x^a e^-x / Gamma(a) * 1 / (x + 1 - a - 1 (1 - a) / (x + 3 - a - ...)),
// by the modified Lentz method.
double upperByContinuedFraction(double a, double x) {
    double b = x + 1 - a;
    double c = 1 / kTiny, d = 1 / b, fraction = d;
    for (int n = 1; n < kMaxTerms; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double factor = d * c;
        fraction *= factor;
        if (std::fabs(factor - 1) < kRelativeTolerance) break;
    }
    return fraction * std::exp(logPrefactor(a, x));
}

}  // namespace

double logGamma(double a) {
    // Gamma(a) = Gamma(a + n) / (a (a+1) ... (a+n-1)): shift into Stirling's range.
    double shift = 1;
    while (a < kStirlingFrom) shift *= a, a += 1;
    const double inverse = 1 / a, inverseSquared = inverse * inverse;
    const double series =
        inverse *
        (1.0 / 12 - inverseSquared * (1.0 / 360 - inverseSquared * (1.0 / 1260 - inverseSquared / 1680)));
    return (a - 0.5) * std::log(a) - a + 0.5 * std::log(2 * std::numbers::pi) + series - std::log(shift);
}

double upperRegularizedGamma(double a, double x) {
    if (x <= 0) return 1;
    if (x == std::numeric_limits<double>::infinity()) return 0;
    // The series converges fast below a + 1 and gives P; the continued fraction
    // above it gives Q directly, so a small tail is not lost to 1 - P.
    return x < a + 1 ? 1 - lowerBySeries(a, x) : upperByContinuedFraction(a, x);
}

double chiSquareUpperTail(double x, int dof) {
    if (dof <= 0) return 1;
    return upperRegularizedGamma(dof / 2.0, x / 2);
}

double chiSquareUpperQuantile(double tail, int dof) {
    if (dof <= 0) return 0;
    // The tail falls from 1 at 0: double an upper end past the quantile, then
    // bisect. The mean is dof, so the doubling starts within a few steps of it.
    double low = 0, high = dof;
    while (chiSquareUpperTail(high, dof) > tail) low = high, high *= 2;
    while (high - low > kQuantileTolerance * high) {
        const double mid = (low + high) / 2;
        (chiSquareUpperTail(mid, dof) > tail ? low : high) = mid;
    }
    return (low + high) / 2;
}

}  // namespace twostar
