// The error ellipse and CEP50 of a zero-mean normal error on the horizontal plane.
#pragma once

namespace twostar {

// A symmetric 2x2 matrix: a covariance.
struct Symmetric2 {
    double xx, xy, yy;
};

struct ErrorEllipse {
    double semiMajor, semiMinor;  // 1-sigma, in the unit of the covariance's square root
    double orientation;           // degrees clockwise from north of the major axis, [0, 180)
};

// The 1-sigma ellipse of a covariance in (east, north).
ErrorEllipse ellipseOf(const Symmetric2 &eastNorth);

// The probability that the error lies within radius of its mean, for a normal
// error with standard deviations major >= minor >= 0 along its principal axes.
double probabilityWithin(double radius, double major, double minor);

// The radius that holds half the errors: probabilityWithin(cep50) = 1/2.
double cep50(double major, double minor);

}  // namespace twostar
