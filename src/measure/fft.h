// FFTW in single precision behind a cache of plans: one plan per shape, made
// once under a lock (FFTW's planner is not thread-safe), executed by any
// thread on any buffer of the same alignment.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace twostar::measure {

using Complex = std::complex<float>;

// A block of complex samples from fftwf_malloc: the alignment every plan was
// made for. Zero-filled on creation.
class Buffer {
public:
    Buffer() = default;
    explicit Buffer(std::size_t size);
    Complex *data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    Complex &operator[](std::size_t i) const { return data_[i]; }

private:
    struct Release {
        void operator()(Complex *p) const;
    };
    std::unique_ptr<Complex[], Release> data_;
    std::size_t size_ = 0;
};

enum class Direction { forward, backward };

// `count` transforms of length `length` in place, each contiguous, one after
// the other. Unscaled, as FFTW.
struct FftShape {
    int length;
    int count;
    Direction direction;
};

// Runs the transform in place on data, which holds length * count samples.
void transform(const FftShape &shape, Complex *data);

// The smallest n >= minimum whose only prime factors are 2, 3 and 5: FFTW's
// estimated plans for these run close to its measured ones (those with 7s
// or larger factors, up to three times slower).
long long fastLength(long long minimum);

}  // namespace twostar::measure
