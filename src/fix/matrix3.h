// 3x3 matrices of doubles, row-major: element (i, j) at index 3i + j.
#pragma once

namespace twostar {

using Matrix3 = double[9];

// c = a * b; c must not overlap a or b. Each element summed left to right from 0.
void matMul3(const Matrix3 &a, const Matrix3 &b, Matrix3 &c);

// Inverts m in place by Gauss-Jordan elimination with full pivoting. Returns
// false when a pivot fails the absolute test d + 1 == 1: m is then left partly
// reduced, as it stood at that step.
bool invert3(Matrix3 &m);

}  // namespace twostar
