// The chi-square upper tail against its closed forms.
#include "quality/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace twostar {
namespace {

// ln of (i - 1)! and of Gamma(i + 1/2), by summing logarithms: independent of
// the Stirling series under test.
double logFactorial(int n) {
    double sum = 0;
    for (int i = 2; i <= n; ++i) sum += std::log(i);
    return sum;
}

double logGammaOfHalfInteger(int i) {  // ln Gamma(i + 1/2)
    double sum = 0.5 * std::log(std::numbers::pi);
    for (int j = 1; j <= i; ++j) sum += std::log(j - 0.5);
    return sum;
}

// Q(m, y) = e^-y sum_{i<m} y^i / i! for dof = 2m, and for dof = 2m + 1
// Q = erfc(sqrt y) + e^-y sum_{i=1..m} y^(i-1/2) / Gamma(i + 1/2); each term in
// logarithms so that large dof neither overflow nor underflow.
double closedFormTail(double x, int dof) {
    const double y = x / 2;
    const int m = dof / 2;
    double sum = dof % 2 ? std::erfc(std::sqrt(y)) : 0;
    if (dof % 2)
        for (int i = 1; i <= m; ++i) sum += std::exp((i - 0.5) * std::log(y) - y - logGammaOfHalfInteger(i));
    else
        for (int i = 0; i < m; ++i) sum += std::exp(i * std::log(y) - y - logFactorial(i));
    return sum;
}

TEST(ChiSquare, UpperTailMatchesTheClosedForms) {
    // x from far below the mean to far above it, across the switch between
    // the series and the continued fraction at x / 2 = dof / 2 + 1.
    for (int dof : {1, 2, 3, 4, 7, 10, 14, 31, 100, 401, 2000}) {
        for (double share : {0.02, 0.3, 0.8, 1.0, 1.2, 1.5, 2.5, 4.0}) {
            const double x = share * dof + (share > 1 ? 10 * share : 0);
            const double expected = closedFormTail(x, dof);
            SCOPED_TRACE(testing::Message() << "dof " << dof << ", x " << x);
            // Relative, and exact where both underflow to 0.
            EXPECT_NEAR(chiSquareUpperTail(x, dof), expected, 1e-11 * expected);
        }
    }
}

// A tail near the smallest normal number keeps its relative precision.
TEST(ChiSquare, FarTailKeepsItsDigits) {
    EXPECT_NEAR(chiSquareUpperTail(1400, 2) / std::exp(-700), 1, 1e-12);
    EXPECT_NEAR(chiSquareUpperTail(1300, 5) / closedFormTail(1300, 5), 1, 1e-11);
}

TEST(ChiSquare, Edges) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(chiSquareUpperTail(0, 10), 1);
    EXPECT_EQ(chiSquareUpperTail(inf, 10), 0);
    EXPECT_EQ(chiSquareUpperTail(5, 0), 1);  // no degrees of freedom: any cost is consistent
    EXPECT_EQ(chiSquareUpperTail(0, 0), 1);
}

// The table values everyone knows: the 95 % points.
TEST(ChiSquare, FivePercentPoints) {
    EXPECT_NEAR(chiSquareUpperTail(3.841458820694124, 1), 0.05, 1e-14);
    EXPECT_NEAR(chiSquareUpperTail(5.991464547107979, 2), 0.05, 1e-14);
    EXPECT_NEAR(chiSquareUpperTail(18.307038053275146, 10), 0.05, 1e-13);
}

// The published 99 % and 95 % points (to their printed digits), and the
// quantile as the inverse of the tail wherever the combined fix asks for it.
TEST(ChiSquare, QuantileInvertsTheTail) {
    const struct {
        double tail;
        int dof;
        double point;
    } table[] = {{0.01, 1, 6.635},   {0.01, 2, 9.210},     {0.01, 10, 23.209}, {0.01, 100, 135.807},
                 {0.01, 1000, 1106.969}, {0.05, 1, 3.841}, {0.05, 10, 18.307}};
    for (const auto &t : table) {
        SCOPED_TRACE(testing::Message() << "tail " << t.tail << ", dof " << t.dof);
        EXPECT_NEAR(chiSquareUpperQuantile(t.tail, t.dof), t.point, 5e-4);
    }
    for (int dof : {1, 2, 5, 10, 99, 1000, 20000, 199998})
        for (double tail : {0.5, 0.01, 1e-6}) {
            SCOPED_TRACE(testing::Message() << "tail " << tail << ", dof " << dof);
            EXPECT_NEAR(chiSquareUpperTail(chiSquareUpperQuantile(tail, dof), dof), tail, 1e-9 * tail);
        }
    EXPECT_EQ(chiSquareUpperQuantile(0.01, 0), 0);  // no degrees of freedom: all at 0
}

TEST(ChiSquare, LogGammaOfIntegersAndHalfIntegers) {
    for (int i : {1, 2, 3, 10, 19, 20, 21, 50, 171}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(logGamma(i), logFactorial(i - 1), 1e-13 * std::max(1.0, logFactorial(i - 1)));
        EXPECT_NEAR(logGamma(i + 0.5), logGammaOfHalfInteger(i),
                    1e-13 * std::max(1.0, logGammaOfHalfInteger(i)));
    }
    EXPECT_NEAR(logGamma(0.5), 0.5 * std::log(std::numbers::pi), 1e-15);
}

}  // namespace
}  // namespace twostar
