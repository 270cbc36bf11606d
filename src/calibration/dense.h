// Small dense matrices of the calibration: row-major, sizes known to the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace twostar {

// A rows x cols matrix, element (i, j) at i * cols + j.
struct Dense {
    std::size_t rows = 0, cols = 0;
    std::vector<double> values;

    Dense(std::size_t rows_, std::size_t cols_) : rows(rows_), cols(cols_), values(rows_ * cols_, 0.0) {}
    double &operator()(std::size_t i, std::size_t j) { return values[i * cols + j]; }
    double operator()(std::size_t i, std::size_t j) const { return values[i * cols + j]; }
};

Dense product(const Dense &a, const Dense &b);
Dense transposed(const Dense &a);

// The lower triangular L with L L^T = a, for a symmetric a; empty where a
// pivot falls to kSingularPivot of its diagonal or below (not positive
// definite, or lost to rounding).
std::optional<Dense> choleskyFactor(const Dense &a);

// The least-squares solution of a x = b (a with at least as many rows as
// columns) by Householder QR, with the triangular R of a = Q R; empty where
// a diagonal of R is 0 or a result is not finite.
struct LeastSquares {
    std::vector<double> solution;
    Dense r;
};
std::optional<LeastSquares> leastSquares(Dense a, std::vector<double> b);

// (R^T R)^-1 = R^-1 R^-T of an upper triangular R with a nonzero diagonal.
Dense inverseOfNormal(const Dense &r);

// The eigenvalues of a symmetric matrix, by cyclic Jacobi rotations.
std::vector<double> symmetricEigenvalues(Dense a);

}  // namespace twostar
