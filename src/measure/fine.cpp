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

// sum_j y_j exp(i theta delta x_j), x_j = origin + j, for any delta within a
// cell or two, in O(blocks) once built: per block of consecutive j its first
// moments about the block's centre, the exponential within the block taken
// as its Taylor series. With kBlocks blocks the phase moves by at most
// 1.5 pi / kBlocks within a cell or two of the start, and the series' first
// omitted term, (phase / 2)^kOrder / kOrder!, is below 1e-10 of the sum.
class ZoomSum {
public:
    static constexpr std::size_t kBlocks = 256;
    static constexpr int kOrder = 5;

    ZoomSum(std::size_t count, double origin, double theta)
        : width_((count + kBlocks - 1) / kBlocks), origin_(origin), theta_(theta),
          moments_((count + width_ - 1) / width_) {}

    // Adds y to element j.
    void add(std::size_t j, Complex64 y) {
        const std::size_t b = j / width_;
        const double offset = static_cast<double>(j % width_) - centreOffset();
        double power = 1;
        for (int p = 0; p < kOrder; ++p, power *= offset) moments_[b][p] += y * power;
    }

    Complex64 operator()(double delta) const {
        const double angle = theta_ * delta;
        std::array<Complex64, kOrder> series;  // (i angle)^p / p!
        series[0] = 1;
        for (int p = 1; p < kOrder; ++p) series[p] = series[p - 1] * Complex64(0, angle) / static_cast<double>(p);
        Phasor centre(angle * (origin_ + centreOffset()), angle * static_cast<double>(width_));
        Complex64 sum = 0;
        for (const auto &m : moments_) {
            Complex64 block = 0;
            for (int p = 0; p < kOrder; ++p) block += series[p] * m[p];
            sum += centre.next() * block;
        }
        return sum;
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

// Second moment about the mean of weights known by their sums of x^0, x^1,
// x^2 times a complex value, each weight taken along the phase of the first.
double spreadOf(Complex64 s0, Complex64 s1, Complex64 s2) {
    const double m0 = std::abs(s0);
    if (m0 == 0) return 0;
    const Complex64 along = std::conj(s0) / m0;
    const double mean = (along * s1).real() / m0;
    return std::max(0.0, (along * s2).real() / m0 - mean * mean);
}

struct Fine {
    const Buffer &u1, &u2;
    const MeasurePlan &plan;
    std::size_t length;  // the zero-padded length
    Buffer spectrum1;    // of u1
    Buffer work;

    Fine(const Buffer &a, const Buffer &b, const MeasurePlan &p)
        : u1(a), u2(b), plan(p), length(static_cast<std::size_t>(p.fineLength)), spectrum1(length), work(length) {
        std::copy_n(u1.data(), u1.size(), spectrum1.data());
        transform(shape(Direction::forward), spectrum1.data());
    }

    FftShape shape(Direction d) const { return {plan.fineLength, 1, false, d}; }
    double rate() const { return plan.channel.rateHz; }

    // work = spectrum of u2 exp(-i 2 pi f n).
    void shiftedSpectrum2(double frequencyHz) {
        std::fill_n(work.data(), length, Complex{});
        Phasor shift(0, -kTwoPi * frequencyHz / rate());
        for (std::size_t n = 0; n < u2.size(); ++n) work[n] = u2[n] * Complex(shift.next());
        transform(shape(Direction::forward), work.data());
    }

    // work = u1 delayed by lag samples, as a band-limited signal.
    void delayed1(double lag) {
        overBins(length, -kTwoPi * lag / static_cast<double>(length),
                 [&](std::size_t k, double, Complex64 ramp) { work[k] = spectrum1[k] * Complex(ramp); });
        transform(shape(Direction::backward), work.data());
        const float scale = 1.0f / static_cast<float>(length);
        for (std::size_t k = 0; k < length; ++k) work[k] *= scale;
    }

    // The cross-spectrum at bin k, work holding the shifted spectrum of u2.
    Complex64 crossSpectrum(std::size_t k) const { return Complex64(work[k]) * std::conj(Complex64(spectrum1[k])); }

    // The best lag within span samples of `lag` at frequencyHz; work then
    // holds the shifted spectrum.
    double searchLag(double lag, double frequencyHz, double span) {
        shiftedSpectrum2(frequencyHz);
        const double theta = kTwoPi / static_cast<double>(length);
        ZoomSum sum(length, -static_cast<double>(length / 2), theta);
        const double half = static_cast<double>(length / 2);
        overBins(length, theta * lag, [&](std::size_t k, double index, Complex64 ramp) {
            sum.add(static_cast<std::size_t>(index + half), crossSpectrum(k) * ramp);
        });
        return lag + maximise(sum, span);
    }

    // The best frequency within span bins of frequencyHz at lag; work then
    // holds u1 delayed.
    double searchFrequency(double lag, double frequencyHz, double span) {
        delayed1(lag);
        const double step = plan.coarse.stepHz;
        ZoomSum sum(u2.size(), 0, -kTwoPi * step / rate());
        Phasor shift(0, -kTwoPi * frequencyHz / rate());
        for (std::size_t n = 0; n < u2.size(); ++n)
            sum.add(n, Complex64(u2[n]) * std::conj(Complex64(work[n])) * shift.next());
        return frequencyHz + maximise(sum, span) * step;
    }
};

}  // namespace

FinePeak refinePeak(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan, double startLag, double startHz) {
    Fine fine(u1, u2, plan);
    constexpr int kRounds = 4;
    constexpr double kSettled = 1e-3;  // of a cell
    // The first round searches the cells about the coarse one; the next ones
    // only follow the small pull of one coordinate on the other.
    constexpr double kFirstSpan = 1.5, kNextSpan = 0.1;
    double lag = startLag, frequency = startHz;
    for (int round = 0; round < kRounds; ++round) {
        const double span = round == 0 ? kFirstSpan : kNextSpan;
        const double newLag = fine.searchLag(lag, frequency, span);
        const double newFrequency = fine.searchFrequency(newLag, frequency, span);
        const bool settled = std::abs(newLag - lag) < kSettled &&
                             std::abs(newFrequency - frequency) < kSettled * plan.coarse.stepHz;
        lag = newLag, frequency = newFrequency;
        if (settled && round > 0) break;
    }

    // At the peak: the cross-spectrum's moments over frequency, then the
    // product's over time (work then holds u1 delayed by lag).
    fine.shiftedSpectrum2(frequency);
    const std::size_t n = fine.length;
    std::array<Complex64, 3> spectral{};
    overBins(n, kTwoPi * lag / static_cast<double>(n), [&](std::size_t k, double index, Complex64 ramp) {
        const Complex64 h = fine.crossSpectrum(k) * ramp;
        spectral[0] += h, spectral[1] += h * index, spectral[2] += h * index * index;
    });
    fine.delayed1(lag);
    std::array<Complex64, 3> temporal{};
    double energy1 = 0;
    Phasor shift(0, -kTwoPi * frequency / fine.rate());
    for (std::size_t t = 0; t < u2.size(); ++t) {
        const Complex64 z = Complex64(u2[t]) * std::conj(Complex64(fine.work[t])) * shift.next();
        const double time = static_cast<double>(t);
        temporal[0] += z, temporal[1] += z * time, temporal[2] += z * time * time;
        energy1 += std::norm(Complex64(fine.work[t]));
    }
    return {lag,
            frequency,
            std::abs(temporal[0]),
            energy1,
            std::sqrt(spreadOf(spectral[0], spectral[1], spectral[2])) * fine.rate() / static_cast<double>(n),
            std::sqrt(spreadOf(temporal[0], temporal[1], temporal[2])) / fine.rate()};
}

}  // namespace twostar::measure
