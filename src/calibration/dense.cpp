/*
 * Factors, solves and inverts small dense matrices directly, and finds eigenvalues by iteration.
 * leastSquares reduces its system to a triangular R, and inverseOfNormal divides by that R's
 * diagonal, so the R of a successful solve can go straight into it. An unusable pivot or diagonal
 * comes back as an empty optional. The caller must pass sizes that agree.
 */
#include "calibration/dense.h"

#include <cmath>

namespace twostar {

namespace {

// A pivot this share of its diagonal or less: the matrix has lost positive
// definiteness to rounding or never had it.
constexpr double kSingularPivot = 1e-12;
// Sweeps of the Jacobi method: each squares the off-diagonal's share, so a
// dozen leave it below any rounding for the sizes used here.
constexpr int kJacobiSweeps = 30;

}  // namespace

// Needs a.cols == b.rows. The sums build up in c, which starts at zero, and the loop order walks b
// and c along their rows as they are stored.
Dense product(const Dense &a, const Dense &b) {
    Dense c(a.rows, b.cols);
    for (std::size_t i = 0; i < a.rows; ++i)
        for (std::size_t k = 0; k < a.cols; ++k) {
            const double aik = a(i, k);
            for (std::size_t j = 0; j < b.cols; ++j) c(i, j) += aik * b(k, j);
        }
    return c;
}

Dense transposed(const Dense &a) {
    Dense t(a.cols, a.rows);
    for (std::size_t i = 0; i < a.rows; ++i)
        for (std::size_t j = 0; j < a.cols; ++j) t(j, i) = a(i, j);
    return t;
}

// Works column by column and reads only the diagonal and lower triangle of a. For {4, 2; 2, 5} the
// first column is 2, 1, the second pivot 5 - 1 = 4, and L = {2, 0; 1, 2}.
std::optional<Dense> choleskyFactor(const Dense &a) {
    const std::size_t n = a.rows;
    Dense l(n, n);
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = a(j, j);
        for (std::size_t k = 0; k < j; ++k) pivot -= l(j, k) * l(j, k);
        // Written so that a pivot that is not a number fails.
        if (!(pivot > kSingularPivot * a(j, j))) return std::nullopt;
        l(j, j) = std::sqrt(pivot);
        for (std::size_t i = j + 1; i < n; ++i) {
            double sum = a(i, j);
            for (std::size_t k = 0; k < j; ++k) sum -= l(i, k) * l(j, k);
            l(i, j) = sum / l(j, j);
        }
    }
    return l;
}

// Both arguments are working copies: a is turned into R and b into Q^T b, of which the first n
// entries give the solution.
std::optional<LeastSquares> leastSquares(Dense a, std::vector<double> b) {
    const std::size_t m = a.rows, n = a.cols;
    for (std::size_t j = 0; j < n; ++j) {
        double norm = 0;
        for (std::size_t i = j; i < m; ++i) norm = std::hypot(norm, a(i, j));
        // The column is already zero from row j down and vv would be 0; its zero diagonal makes
        // the back substitution return empty.
        if (norm == 0) continue;
        // The reflection's sign keeps the first component from cancelling.
        const double alpha = a(j, j) > 0 ? -norm : norm;
        // Column j now holds the reflection vector v until alpha replaces its head. For a column
        // 3, 4: alpha = -5, v = 8, 4, vv = 80, and the column reflects to -5, 0.
        a(j, j) -= alpha;
        double vv = 0;
        for (std::size_t i = j; i < m; ++i) vv += a(i, j) * a(i, j);
        for (std::size_t k = j + 1; k < n; ++k) {
            double s = 0;
            for (std::size_t i = j; i < m; ++i) s += a(i, j) * a(i, k);
            const double f = 2 * s / vv;
            for (std::size_t i = j; i < m; ++i) a(i, k) -= f * a(i, j);
        }
        double s = 0;
        for (std::size_t i = j; i < m; ++i) s += a(i, j) * b[i];
        const double f = 2 * s / vv;
        for (std::size_t i = j; i < m; ++i) b[i] -= f * a(i, j);
        a(j, j) = alpha;
        for (std::size_t i = j + 1; i < m; ++i) a(i, j) = 0;
    }
    Dense r(n, n);
    std::vector<double> x(n, 0.0);
    // Back substitution from the last row up, as each x needs those after it; the test before the
    // decrement suits an unsigned index.
    for (std::size_t jj = n; jj-- > 0;) {
        for (std::size_t k = jj; k < n; ++k) r(jj, k) = a(jj, k);
        if (r(jj, jj) == 0) return std::nullopt;
        double sum = b[jj];
        for (std::size_t k = jj + 1; k < n; ++k) sum -= r(jj, k) * x[k];
        x[jj] = sum / r(jj, jj);
        if (!std::isfinite(x[jj])) return std::nullopt;
    }
    return LeastSquares{x, r};
}

Dense inverseOfNormal(const Dense &r) {
    const std::size_t n = r.rows;
    Dense inverse(n, n);  // R^-1, upper triangular
    for (std::size_t j = 0; j < n; ++j) {
        inverse(j, j) = 1 / r(j, j);
        // Row i needs the entries below it in column j, so i runs upwards from the diagonal.
        for (std::size_t i = j; i-- > 0;) {
            double sum = 0;
            for (std::size_t k = i + 1; k <= j; ++k) sum += r(i, k) * inverse(k, j);
            inverse(i, j) = -sum / r(i, i);
        }
    }
    return product(inverse, transposed(inverse));
}

// The eigenvalues come in the order of the final diagonal, not sorted.
std::vector<double> symmetricEigenvalues(Dense a) {
    const std::size_t n = a.rows;
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep) {
        double off = 0;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) off += a(p, q) * a(p, q);
        if (off == 0) break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                if (a(p, q) == 0) continue;
                const double theta = (a(q, q) - a(p, p)) / (2 * a(p, q));
                // The smaller root for the tangent, a turn of at most 45 degrees, which zeroes
                // a(p, q). For {2, 1; 1, 2} theta = 0 and t = 1, leaving 1 and 3 on the diagonal.
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a(k, p), akq = a(k, q);
                    a(k, p) = c * akp - s * akq;
                    a(k, q) = s * akp + c * akq;
                }
                // The rows turn after the columns: only both together keep the matrix symmetric
                // and its eigenvalues unchanged.
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a(p, k), aqk = a(q, k);
                    a(p, k) = c * apk - s * aqk;
                    a(q, k) = s * apk + c * aqk;
                }
            }
    }
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = a(i, i);
    return values;
}

}  // namespace twostar
