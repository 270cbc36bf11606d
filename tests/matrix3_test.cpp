#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "fix/matrix3.h"

namespace twostar {
namespace {

struct Matrix {
    double m[9];
};

// Bitwise, so that -0 and +0 differ.
void expectSameBits(const Matrix &actual, const Matrix &expected) {
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.m[i]), std::bit_cast<std::uint64_t>(expected.m[i]))
            << "element " << i << ": " << actual.m[i] << " expected " << expected.m[i];
}

void expectSameValues(const Matrix &actual, const Matrix &expected) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(actual.m[i], expected.m[i]) << "element " << i;
}

TEST(Invert3, IdentityKeepsItsValuesWithSignedZeros) {
    // Traced by hand: step 8 writes -(0 * 1) = -0 into the pivot column, and a
    // later step 7 turns some back with -0 - (-0 * 0) = +0.
    Matrix m = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_TRUE(invert3(m.m));
    expectSameBits(m, {{1, 0, -0.0, -0.0, 1, -0.0, 0, -0.0, 1}});
}

TEST(Invert3, ExactInverses) {
    struct Case {
        const char *name;
        Matrix matrix, inverse;
    };
    const Case cases[] = {
        {"diagonal", {{2, 0, 0, 0, 4, 0, 0, 0, 8}}, {{0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125}}},
        // The largest element off the diagonal: exchanges, undone in reverse order.
        {"rows 0 and 2 exchanged", {{0, 0, 1, 0, 1, 0, 1, 0, 0}}, {{0, 0, 1, 0, 1, 0, 1, 0, 0}}},
        {"scaled anti-diagonal", {{0, 0, 2, 0, 4, 0, 8, 0, 0}}, {{0, 0, 0.125, 0, 0.25, 0, 0.5, 0, 0}}},
        {"cyclic permutation", {{0, 1, 0, 0, 0, 1, 1, 0, 0}}, {{0, 0, 1, 1, 0, 0, 0, 1, 0}}},
        {"cyclic, scaled", {{0, 2, 0, 0, 0, 4, 8, 0, 0}}, {{0, 0, 0.125, 0.5, 0, 0, 0, 0.25, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m = c.matrix;
        EXPECT_TRUE(invert3(m.m));
        expectSameValues(m, c.inverse);
    }
}

TEST(Invert3, ZeroMatrixIsLeftAsItIs) {
    Matrix m = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_FALSE(invert3(m.m));
    expectSameBits(m, {{0, 0, 0, 0, 0, 0, 0, 0, 0}});
}

TEST(Invert3, EqualLargestMagnitudesTakeTheFirstInRowMajorOrder) {
    // Rank one, with |-2| at (0, 1) and |2| at (2, 1). Pivoting on (0, 1) and
    // stopping at step 1 leaves, by hand, the state below; pivoting on (2, 1)
    // would leave 0.5, -0.5, 0 / 0.5, 0, 0 / 1, 0, 0.
    Matrix m = {{1, -2, 0, 0.5, -1, 0, -1, 2, 0}};
    EXPECT_FALSE(invert3(m.m));
    expectSameBits(m, {{-0.5, -0.5, -0.0, -0.5, 0, 0, 1, 0, 0}});
}

TEST(Invert3, SingularityTestIsAbsolute) {
    // d + 1 == 1 exactly when d <= 2^-53, about 1.11e-16, whatever the matrix's scale.
    struct Case {
        double smallest;
        bool inverted;
    };
    for (const Case c : {Case{1.1e-16, false}, Case{1.2e-16, true}, Case{1e-3, true}}) {
        Matrix m = {{1, 0, 0, 0, c.smallest, 0, 0, 0, 1}};
        EXPECT_EQ(invert3(m.m), c.inverted) << c.smallest;
        if (c.inverted) {
            EXPECT_DOUBLE_EQ(m.m[4], 1 / c.smallest);
        }
    }
}

TEST(Invert3, RandomWellConditionedMatricesInvert) {
    std::mt19937_64 random(7);
    const auto uniform = [&] { return -1 + 2 * std::ldexp(static_cast<double>(random() >> 11), -53); };
    int columns[3] = {0, 1, 2};
    for (int trial = 0; trial < 500; ++trial) {
        // A dominant element of magnitude 3 to 5 in every row, in permuted
        // columns: full pivoting has to move it onto the diagonal.
        std::next_permutation(columns, columns + 3);
        Matrix a;
        for (int i = 0; i < 9; ++i) a.m[i] = uniform();
        for (int i = 0; i < 3; ++i) {
            double &dominant = a.m[3 * i + columns[i]];
            dominant += 4 * std::copysign(1.0, dominant);
        }
        Matrix inverse = a;
        ASSERT_TRUE(invert3(inverse.m));
        Matrix left, right;
        matMul3(a.m, inverse.m, right.m);
        matMul3(inverse.m, a.m, left.m);
        for (int i = 0; i < 9; ++i) {
            const double identity = i % 4 == 0 ? 1 : 0;
            EXPECT_NEAR(right.m[i], identity, 1e-14) << trial;
            EXPECT_NEAR(left.m[i], identity, 1e-14) << trial;
        }
    }
}

TEST(MatMul3, ProductOfSmallIntegers) {
    const Matrix a = {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, b = {{9, 8, 7, 6, 5, 4, 3, 2, 1}};
    Matrix c;
    matMul3(a.m, b.m, c.m);
    expectSameValues(c, {{30, 24, 18, 84, 69, 54, 138, 114, 90}});
}

TEST(MatMul3, SumsLeftToRightFromPositiveZero) {
    // Products of -0 sum to +0 only from a +0 start.
    const Matrix ones = {{1, 1, 1, 1, 1, 1, 1, 1, 1}};
    const Matrix negativeZeros = {{-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0}};
    Matrix c;
    matMul3(ones.m, negativeZeros.m, c.m);
    expectSameBits(c, {{0, 0, 0, 0, 0, 0, 0, 0, 0}});

    // Left to right, 1e16 absorbs the 1 before -1e16 cancels it: exactly 0.
    const Matrix a = {{1e16, 1, -1e16, 0, 0, 0, 0, 0, 0}};
    matMul3(a.m, ones.m, c.m);
    EXPECT_EQ(c.m[0], 0);
}

}  // namespace
}  // namespace twostar
