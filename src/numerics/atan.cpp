// atan(x) correctly rounded, in double-double arithmetic.
//
// A value is carried as an unevaluated sum hi + lo of two doubles, about 106
// bits. Sums and products are made exact by TwoSum and by Dekker's product
// of Veltkamp's halves, so nothing depends on fused multiply-add, on the
// width of long double or on the C runtime; only +, -, *, / and sqrt, which
// IEEE 754 rounds alike everywhere. For x > 0:
//   x > 1:      atan(x) = pi/2 - atan(1/x), leaving t = 1/x < 1;
//   t > 1/16:   atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), at most four times
//               since tan(pi/64) < 1/16;
//   t <= 1/16:  atan(t) = t - t^3/3 + t^5/5 - ..., thirteen terms: the first
//               one left out is below 2^-108 of the sum.
// Each operation adds a relative error of a few 2^-106; together they stay
// near 2^-102 (12 * 2^-106 the largest seen against 113-bit arithmetic), far
// below the 2^-53 of half an ulp: rounding hi + lo once gives the correctly
// rounded atan(x) unless that lies within about 2^-100 (relative) of a point
// halfway between two doubles, a chance of about 2^-46 for an argument.
#include "numerics/atan.h"

#include <cmath>

namespace twostar {
namespace {

struct DoubleDouble {
    double hi, lo;  // hi is hi + lo rounded to nearest
};

// a + b exactly, for |a| >= |b|.
DoubleDouble fastTwoSum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a + b exactly, whatever their magnitudes.
DoubleDouble twoSum(double a, double b) {
    const double sum = a + b;
    const double bRounded = sum - a;
    return {sum, (a - (sum - bRounded)) + (b - bRounded)};
}

// a as hi + lo with at most 26 significant bits each, so that the products
// of two such halves are exact.
DoubleDouble split(double a) {
    constexpr double kVeltkampFactor = 0x1p27 + 1;
    const double scaled = kVeltkampFactor * a;
    const double hi = scaled - (scaled - a);
    return {hi, a - hi};
}

// a * b exactly, for arguments well inside the exponent range.
DoubleDouble twoProduct(double a, double b) {
    const double product = a * b;
    const DoubleDouble x = split(a), y = split(b);
    return {product, ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble high = twoSum(a.hi, b.hi);
    const DoubleDouble low = twoSum(a.lo, b.lo);
    const DoubleDouble middle = fastTwoSum(high.hi, high.lo + low.hi);
    return fastTwoSum(middle.hi, middle.lo + low.lo);
}

DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + DoubleDouble{-b.hi, -b.lo}; }

// a.lo * b.lo is below 2^-106 of the product and left out.
DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble product = twoProduct(a.hi, b.hi);
    return fastTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
}

// A second quotient digit from the remainder the first one leaves.
DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
    const double first = a.hi / b.hi;
    const DoubleDouble remainder = a - b * DoubleDouble{first, 0};
    return fastTwoSum(first, remainder.hi / b.hi);
}

// One Newton step from the double root: sqrt(a) = r + (a - r^2) / (2r).
DoubleDouble squareRoot(DoubleDouble a) {
    const double root = std::sqrt(a.hi);
    const DoubleDouble rest = a - twoProduct(root, root);
    return fastTwoSum(root, rest.hi / (2 * root));
}

constexpr DoubleDouble kOne = {1, 0};
constexpr DoubleDouble kHalfPi = {0x1.921fb54442d18p0, 0x1.1a62633145c07p-54};
// Below it atan(x) = x - x^3/3 + ... lies within x^2/3 < 2^-54 (relative) of
// x, nearer than half the gap to the next double toward zero.
constexpr double kTiny = 0x1p-27;
// Above it pi/2 - 1/x lies within 2^-53 of pi/2, which is 2^-53.9 above its
// double: nearer to that double than half its ulp, 2^-53.
constexpr double kHuge = 0x1p53;
constexpr double kSeriesBound = 1.0 / 16;
constexpr int kSeriesTerms = 13;

// t - t^3/3 + t^5/5 - ..., by Horner's rule in t^2 from the last term.
DoubleDouble series(DoubleDouble t) {
    const DoubleDouble square = t * t;
    DoubleDouble sum = {0, 0};
    for (int k = kSeriesTerms - 1; k >= 0; --k) sum = kOne / DoubleDouble{2.0 * k + 1, 0} - square * sum;
    return t * sum;
}

}  // namespace

double correctlyRoundedAtan(double x) {
    const double magnitude = std::fabs(x);
    if (std::isnan(x) || magnitude < kTiny) return x;
    if (magnitude > kHuge) return std::copysign(kHalfPi.hi, x);
    const bool reciprocal = magnitude > 1;
    DoubleDouble t = reciprocal ? kOne / DoubleDouble{magnitude, 0} : DoubleDouble{magnitude, 0};
    double scale = 1;
    for (; t.hi > kSeriesBound; scale *= 2) t = t / (kOne + squareRoot(kOne + t * t));
    const DoubleDouble reduced = series(t);
    DoubleDouble angle = {scale * reduced.hi, scale * reduced.lo};
    if (reciprocal) angle = kHalfPi - angle;
    return std::copysign(angle.hi, x);
}

}  // namespace twostar
