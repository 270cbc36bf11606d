/*
 * Multiplies 3x3 matrices and inverts them in place. Each inversion pass brings the largest
 * remaining element to the diagonal, then overwrites the pivot's row and column with parts of the
 * inverse. The exchanges are kept in local arrays and undone at the end.
 */
#include "fix/matrix3.h"

#include <cmath>
#include <utility>

namespace twostar {

void matMul3(const Matrix3 &a, const Matrix3 &b, Matrix3 &c) {
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k) {
            // Starting from +0 decides the sign of a zero sum; keep it.
            double sum = 0;
            for (int j = 0; j < 3; ++j) sum = sum + a[3 * n + j] * b[3 * j + k];
            c[3 * n + k] = sum;
        }
}

namespace {

void swapRows(Matrix3 &m, int r, int s) {
    for (int j = 0; j < 3; ++j) std::swap(m[3 * r + j], m[3 * s + j]);
}

void swapColumns(Matrix3 &m, int r, int s) {
    for (int i = 0; i < 3; ++i) std::swap(m[3 * i + r], m[3 * i + s]);
}

}  // namespace

bool invert3(Matrix3 &m) {
    int rowPivot[3] = {0, 0, 0};
    int colPivot[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        double d = 0;
        // The strict comparison keeps the first of equal magnitudes and passes over NaN; if
        // nothing exceeds zero, d stays 0 and the inversion fails.
        for (int i = k; i < 3; ++i)
            for (int j = k; j < 3; ++j)
                if (std::fabs(m[3 * i + j]) > d) {
                    d = std::fabs(m[3 * i + j]);
                    rowPivot[k] = i;
                    colPivot[k] = j;
                }
        // Absolute on purpose: the normal matrix's scale is part of the contract.
        if (d + 1.0 == 1.0) return false;
        if (rowPivot[k] != k) swapRows(m, k, rowPivot[k]);
        if (colPivot[k] != k) swapColumns(m, k, colPivot[k]);
        const int kk = 3 * k + k;
        m[kk] = 1 / m[kk];
        for (int j = 0; j < 3; ++j)
            if (j != k) m[3 * k + j] = m[3 * k + j] * m[kk];
        // Needs row k already scaled and column k still holding its old factors, so that column is
        // rewritten only afterwards.
        for (int i = 0; i < 3; ++i)
            if (i != k)
                for (int j = 0; j < 3; ++j)
                    if (j != k) m[3 * i + j] = m[3 * i + j] - m[3 * k + j] * m[3 * i + k];
        for (int i = 0; i < 3; ++i)
            if (i != k) m[3 * i + k] = -(m[3 * i + k] * m[kk]);
    }
    // Exchanged rows of the input are exchanged columns of its inverse, hence the crossed pivots,
    // undone last first: rows 0 and 2 swapped in pass 0 end as a final swap of columns 0 and 2.
    for (int k = 2; k >= 0; --k) {
        if (colPivot[k] != k) swapRows(m, k, colPivot[k]);
        if (rowPivot[k] != k) swapColumns(m, k, rowPivot[k]);
    }
    return true;
}

}  // namespace twostar
