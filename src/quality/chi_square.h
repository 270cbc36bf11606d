// The upper tail of the chi-square distribution, through the regularized
// incomplete gamma function, and its inverse.
#pragma once

namespace twostar {

// ln Gamma(a) for a > 0, without the global sign variable that lgamma writes:
// the library's calls may run concurrently.
double logGamma(double a);

// Q(a, x) = Gamma(a, x) / Gamma(a) for a > 0, x >= 0; 1 at x = 0, 0 at +infinity.
double upperRegularizedGamma(double a, double x);

// The probability that a chi-square variable with dof degrees of freedom
// reaches x or more: Q(dof / 2, x / 2); 1 for dof = 0.
double chiSquareUpperTail(double x, int dof);

// The x whose upper tail is tail (0 < tail < 1): the 1 - tail quantile, to a
// relative 1e-12 or better. 0 for dof = 0, where the whole distribution lies
// at 0.
double chiSquareUpperQuantile(double tail, int dof);

}  // namespace twostar
