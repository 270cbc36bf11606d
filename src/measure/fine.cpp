#include "measure/fine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "measure/phasor.h"

namespace twostar::measure {

namespace {

using Complex64 = std::complex<double>;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Products written out: std::complex's also handles infinities, through a
// library call per product, and the samples here are finite.
Complex64 times(Complex64 a, Complex64 b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
Complex64 timesConjugate(Complex a, Complex b) {
    return {static_cast<double>(a.real()) * b.real() + static_cast<double>(a.imag()) * b.imag(),
            static_cast<double>(a.imag()) * b.real() - static_cast<double>(a.real()) * b.imag()};
}

// sum_j y_j exp(i theta delta x_j), x_j = origin + j, for any delta within a
// cell or two, in O(blocks) once built: per block of consecutive j its first
// moments about the block's centre, the exponential within the block taken
// as its Taylor series. With kBlocks blocks the phase moves by at most
// +-1.5 pi / kBlocks within a block over 1.5 cells, and the series' first
// omitted term, that phase^kOrder / kOrder!, is below 1e-8 of the sum.
class ZoomSum {
public:
    static constexpr std::size_t kBlocks = 256;
    static constexpr int kOrder = 4;

    // y(j) for j = 0 .. count - 1.
    template <class Element>
    ZoomSum(std::size_t count, double origin, double theta, Element &&y)
        : width_((count + kBlocks - 1) / kBlocks), origin_(origin), theta_(theta),
          moments_((count + width_ - 1) / width_) {
        std::vector<double> offsets(width_);
        for (std::size_t m = 0; m < width_; ++m) offsets[m] = static_cast<double>(m) - centreOffset();
        for (std::size_t b = 0; b < moments_.size(); ++b) {
            std::array<Complex64, kOrder> sum{};
            const std::size_t first = b * width_, end = std::min(count, first + width_);
            for (std::size_t j = first; j < end; ++j) {
                const Complex64 value = y(j);
                const double offset = offsets[j - first];
                double power = 1;
                for (int p = 0; p < kOrder; ++p, power *= offset) sum[p] += value * power;
            }
            moments_[b] = sum;
        }
    }

    Complex64 operator()(double delta) const {
        const double angle = theta_ * delta;
        std::array<Complex64, kOrder> series;  // (i angle)^p / p!
        series[0] = 1;
        for (int p = 1; p < kOrder; ++p) series[p] = times(series[p - 1], {0, angle / p});
        Phasor centre(angle * (origin_ + centreOffset()), angle * static_cast<double>(width_));
        Complex64 sum = 0;
        for (const auto &m : moments_) {
            Complex64 block = 0;
            for (int p = 0; p < kOrder; ++p) block += times(series[p], m[p]);
            sum += times(centre.next(), block);
        }
        return sum;
    }

    // The spread (second moment about the mean) of x over the weights
    // y_j exp(i theta delta x_j), each taken along the phase of their sum;
    // at delta = 0, which is within 1/1000 of a cell of the peak when the
    // search has settled.
    double spread() const {
        Complex64 s0 = 0, s1 = 0, s2 = 0;
        for (std::size_t b = 0; b < moments_.size(); ++b) {
            const double c = origin_ + centreOffset() + static_cast<double>(b * width_);
            const auto &m = moments_[b];
            s0 += m[0], s1 += c * m[0] + m[1], s2 += c * c * m[0] + 2 * c * m[1] + m[2];
        }
        const double m0 = std::abs(s0);
        if (m0 == 0) return 0;
        const Complex64 along = std::conj(s0) / m0;
        const double mean = times(along, s1).real() / m0;
        return std::max(0.0, times(along, s2).real() / m0 - mean * mean);
    }

private:
    double centreOffset() const { return (static_cast<double>(width_) - 1) / 2; }
    std::size_t width_;
    double origin_, theta_;
    std::vector<std::array<Complex64, kOrder>> moments_;
};

// The delta in [-span, span] (in cells) where |sum(delta)| is largest: a scan
// in steps of 1/20 of a cell, finer than any lobe, then a golden-section
// search about the best step down to 1e-5 of a cell.
double maximise(const ZoomSum &sum, double span) {
    constexpr double kScanStep = 0.05, kTolerance = 1e-5;
    const int steps = static_cast<int>(std::ceil(span / kScanStep));
    const double step = span / steps;
    auto power = [&](double d) { return std::norm(sum(d)); };
    double best = 0, bestPower = -1;
    for (int k = -steps; k <= steps; ++k) {
        const double p = power(k * step);
        if (p > bestPower) best = k * step, bestPower = p;
    }
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double lo = best - step, hi = best + step;
    double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
    double p1 = power(x1), p2 = power(x2);
    while (hi - lo > kTolerance) {
        if (p1 < p2) {
            lo = x1, x1 = x2, p1 = p2, x2 = lo + ratio * (hi - lo), p2 = power(x2);
        } else {
            hi = x2, x2 = x1, p2 = p1, x1 = hi - ratio * (hi - lo), p1 = power(x1);
        }
    }
    return (lo + hi) / 2;
}

// f(k, index, exp(i angle index)) for every bin k of a transform of length
// n, index its signed frequency (k, or k - n above the middle).
template <class Visit>
void overBins(std::size_t n, double angle, Visit &&f) {
    const std::size_t positive = (n + 1) / 2;
    Phasor up(0, angle);
    for (std::size_t k = 0; k < positive; ++k) f(k, static_cast<double>(k), up.next());
    Phasor down(angle * (static_cast<double>(positive) - static_cast<double>(n)), angle);
    for (std::size_t k = positive; k < n; ++k) f(k, static_cast<double>(k) - static_cast<double>(n), down.next());
}

// One search along one coordinate: where it ends, the peak's magnitude
// there, and the spread of the weights along that coordinate.
struct Step {
    double at, magnitude, spread;
};

class Search {
public:
    Search(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan)
        : u2_(u2), plan_(plan), length_(static_cast<std::size_t>(plan.fineLength)), spectrum1_(length_),
          work_(length_) {
        std::copy_n(u1.data(), u1.size(), spectrum1_.data());
        transform(shape(Direction::forward), spectrum1_.data());
    }

    // The best lag within span samples of `lag` at frequencyHz: the
    // cross-spectrum with a phase ramp, summed.
    Step lag(double lag, double frequencyHz, double span) {
        shiftedSpectrum2(frequencyHz);
        const double theta = kTwoPi / static_cast<double>(length_);
        // Element j: the bin of signed frequency j - half, with the ramp of `lag`.
        const std::size_t half = length_ / 2, wrap = length_ - half;
        Phasor ramp(-theta * lag * static_cast<double>(half), theta * lag);
        const ZoomSum sum(length_, -static_cast<double>(half), theta, [&](std::size_t j) {
            const std::size_t k = j < half ? j + wrap : j - half;
            return times(timesConjugate(work_[k], spectrum1_[k]), ramp.next());
        });
        const double delta = maximise(sum, span);
        return {lag + delta, std::abs(sum(delta)) / static_cast<double>(length_), sum.spread()};
    }

    // The best frequency within span bins of frequencyHz at lag: u1 delayed,
    // times u2, summed with a phase ramp. Also the energy of u1 delayed.
    Step frequency(double lag, double frequencyHz, double span, double &energy1) {
        delayed1(lag);
        const double step = plan_.coarse.stepHz, scale = 1 / static_cast<double>(length_);
        Phasor shift(0, -kTwoPi * frequencyHz / rate());
        energy1 = 0;
        const ZoomSum sum(u2_.size(), 0, -kTwoPi * step / rate(), [&](std::size_t n) {
            const Complex v = work_[n];
            energy1 += static_cast<double>(v.real()) * v.real() + static_cast<double>(v.imag()) * v.imag();
            return times(timesConjugate(u2_[n], v), shift.next()) * scale;
        });
        energy1 *= scale * scale;
        const double delta = maximise(sum, span);
        return {frequencyHz + delta * step, std::abs(sum(delta)), sum.spread()};
    }

    double rate() const { return plan_.channel.rateHz; }
    std::size_t length() const { return length_; }

private:
    FftShape shape(Direction d) const { return {plan_.fineLength, 1, d}; }

    // work = spectrum of u2 exp(-i 2 pi f n).
    void shiftedSpectrum2(double frequencyHz) {
        std::fill_n(work_.data(), length_, Complex{});
        Phasor shift(0, -kTwoPi * frequencyHz / rate());
        for (std::size_t n = 0; n < u2_.size(); ++n) work_[n] = Complex(times(Complex64(u2_[n]), shift.next()));
        transform(shape(Direction::forward), work_.data());
    }

    // work = u1 delayed by lag samples as a band-limited signal, times the
    // length (the inverse transform is unscaled).
    void delayed1(double lag) {
        overBins(length_, -kTwoPi * lag / static_cast<double>(length_), [&](std::size_t k, double, Complex64 ramp) {
            work_[k] = Complex(times(Complex64(spectrum1_[k]), ramp));
        });
        transform(shape(Direction::backward), work_.data());
    }

    const Buffer &u2_;
    const MeasurePlan &plan_;
    std::size_t length_;
    Buffer spectrum1_, work_;
};

}  // namespace

FinePeak refinePeak(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan, double startLag, double startHz) {
    Search search(u1, u2, plan);
    constexpr int kRounds = 4;
    constexpr double kSettled = 1e-3;  // of a bin
    // The first round searches the cells about the coarse one; the next ones
    // only follow the small pull of one coordinate on the other.
    constexpr double kFirstSpan = 1.5, kNextSpan = 0.1;
    double lag = startLag, frequency = startHz, energy1 = 0;
    Step inLag{}, inFrequency{};
    int rounds = 1;
    for (;; ++rounds) {
        const double span = rounds == 1 ? kFirstSpan : kNextSpan;
        inLag = search.lag(lag, frequency, span);
        inFrequency = search.frequency(inLag.at, frequency, span, energy1);
        // The lag was searched at the old frequency: when the frequency
        // barely moved, a new search would find the same lag again.
        const bool settled = std::abs(inFrequency.at - frequency) < kSettled * plan.coarse.stepHz;
        lag = inLag.at, frequency = inFrequency.at;
        if (settled || rounds == kRounds) break;
    }
    const double n = static_cast<double>(search.length());
    return {lag,
            frequency,
            inFrequency.magnitude,
            energy1,
            std::sqrt(inLag.spread) * search.rate() / n,
            std::sqrt(inFrequency.spread) / search.rate(),
            rounds};
}

}  // namespace twostar::measure
