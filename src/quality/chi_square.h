// The upper tail of the chi-square distribution, through the regularized
// incomplete gamma function.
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

}  // namespace twostar
