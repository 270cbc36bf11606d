// exp(i (start + step n)) for n = 0, 1, 2, ... by a rotation in double
// precision, re-seeded from the exact angle every kReseed steps so that its
// rounding never grows past that of a few hundred products.
#pragma once

#include <complex>

namespace twostar::measure {

class Phasor {
public:
    Phasor(double start, double step) : start_(start), step_(step), turn_(std::polar(1.0, step)) {}

    // The value at n, then n + 1.
    std::complex<double> next() {
        if (untilReseed_ == 0) {
            value_ = std::polar(1.0, start_ + step_ * static_cast<double>(n_));
            untilReseed_ = kReseed;
        }
        const std::complex<double> current = value_;
        // The rotation written out: std::complex's product also handles
        // infinities, through a library call.
        value_ = {current.real() * turn_.real() - current.imag() * turn_.imag(),
                  current.real() * turn_.imag() + current.imag() * turn_.real()};
        ++n_, --untilReseed_;
        return current;
    }

private:
    static constexpr int kReseed = 512;
    double start_, step_;
    std::complex<double> turn_, value_{1.0, 0.0};
    long long n_ = 0;
    int untilReseed_ = 0;
};

}  // namespace twostar::measure
