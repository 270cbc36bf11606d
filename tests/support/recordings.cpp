/*
 * Builds the carrier as random values in a band of spectrum bins and delays the second copy there
 * by a phase ramp. Both spectra are then transformed to time, where the second is shifted in
 * frequency and each gets its own noise. The closing two functions convert between in-band SNR and
 * the SNR after integration.
 */
#include "support/recordings.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace twostar::testing {

namespace {

using Complex = std::complex<double>;
constexpr double kTwoPi = 2 * std::numbers::pi;

// In place, sign -1 forward, +1 backward, unscaled; length a power of 2.
void fft(std::vector<Complex> &a, int sign) {
    const std::size_t n = a.size();
    // Bit-reversal order: j counts up from the top bit, so for n = 8 it runs 4, 2, 6 as i runs 1,
    // 2, 3. The test i < j swaps each pair once; a second swap would undo it.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        for (std::size_t k = 0; k < len / 2; ++k) {
            const Complex w = std::polar(1.0, sign * kTwoPi * static_cast<double>(k) / static_cast<double>(len));
            for (std::size_t i = k; i < n; i += len) {
                const Complex u = a[i], v = a[i + len / 2] * w;
                a[i] = u + v, a[i + len / 2] = u - v;
            }
        }
    }
}

double signedBin(std::size_t k, std::size_t n) {
    return k < n / 2 ? static_cast<double>(k) : static_cast<double>(k) - static_cast<double>(n);
}

}  // namespace

RecordingPair makeRecordings(const CarrierSpec &spec) {
    const auto n = static_cast<std::size_t>(spec.samples);
    const double binHz = spec.sampleRateHz / static_cast<double>(n);
    // Rounding inwards keeps only bins inside the band: with 100 Hz bins, -450 to 550 Hz gives -4
    // to 5, ten bins.
    const long long low = std::llround(std::ceil((spec.offsetHz - spec.bandwidthHz / 2) / binHz));
    const long long high = std::llround(std::floor((spec.offsetHz + spec.bandwidthHz / 2) / binHz));
    const int bins = static_cast<int>(high - low + 1);
    std::mt19937_64 random(spec.seed);
    std::normal_distribution<double> gauss(0, std::sqrt(0.5));
    // Unit power per sample: the spectrum's variance n^2 / bins.
    const double level = static_cast<double>(n) / std::sqrt(static_cast<double>(bins));
    std::vector<Complex> s1(n), s2(n);
    for (long long k = low; k <= high; ++k) {
        // Negative bins wrap to the upper half: -3 with n = 8 lands at 5, which signedBin turns
        // back into -3.
        const std::size_t at = static_cast<std::size_t>((k % static_cast<long long>(n) + static_cast<long long>(n)) %
                                                        static_cast<long long>(n));
        const Complex value = level * Complex(gauss(random), gauss(random));
        s1[at] = value;
        // The ramp needs the signed frequency, or delays of a fraction of a sample would come out
        // wrong. The delay is circular: samples pushed off the end reappear at the start.
        s2[at] = value * std::polar(1.0, -kTwoPi * signedBin(at, n) * binHz * spec.dtoSeconds);
    }
    fft(s1, 1);
    fft(s2, 1);
    // White noise over the whole band with the given power within the band.
    const double noise = spec.inBandSnr > 0 ? std::sqrt(static_cast<double>(n) / bins / spec.inBandSnr) : 0;
    RecordingPair pair{std::vector<float>(2 * n), std::vector<float>(2 * n), bins, 0};
    for (std::size_t t = 0; t < n; ++t) {
        const Complex x1 = s1[t] / static_cast<double>(n) + noise * Complex(gauss(random), gauss(random));
        const Complex x2 = s2[t] / static_cast<double>(n) *
                               std::polar(1.0, kTwoPi * spec.dfoHertz * static_cast<double>(t) / spec.sampleRateHz) +
                           noise * Complex(gauss(random), gauss(random));
        pair.first[2 * t] = static_cast<float>(x1.real()), pair.first[2 * t + 1] = static_cast<float>(x1.imag());
        pair.second[2 * t] = static_cast<float>(x2.real()), pair.second[2 * t + 1] = static_cast<float>(x2.imag());
    }
    pair.rmsBandwidthHz = binHz * std::sqrt((static_cast<double>(bins) * bins - 1) / 12);
    return pair;
}

double postIntegrationSnr(double gamma, int bins) { return bins / (2 / gamma + 1 / (gamma * gamma)); }

// For snr = 100 and bins = 300 this gives (100 + 200) / 300 = 1, and postIntegrationSnr(1, 300)
// returns 100.
double inBandSnrFor(double snr, int bins) {
    // bins gamma^2 - 2 snr gamma - snr = 0, the positive root.
    return (snr + std::sqrt(snr * snr + bins * snr)) / bins;
}

}  // namespace twostar::testing
