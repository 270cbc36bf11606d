/*
 * Produces the noisy baseband samples a station would record of QPSK carriers. carrierPaths turns
 * a geometry into the delay and Doppler shift of each way; receivedSamples takes carriers with
 * such paths, sums their delayed and rotated envelopes and adds noise. Symbols come from a hash of
 * seed and index, not from a running generator, so recordings with other delays and start times
 * see the same signal. The one thing kept between calls is a constant pulse table, built on first
 * use.
 */
#include "iq_simulate.h"

#include <array>
#include <cmath>
#include <complex>
#include <numbers>

#include "geodesy/constants.h"
#include "models/models.h"
#include "models/vector3.h"
#include "simulate.h"

namespace twostar::cli {

namespace {

constexpr int kPulseSpanSymbols = 16;       // the pulse is cut to +-8 symbols
constexpr int kPulseTableSteps = 1024;      // per symbol; linear interpolation between them

// The root-raised-cosine pulse at t symbols, with unit mean power for unit symbols.
double rootRaisedCosine(double t) {
    const double b = kRolloff, pi = std::numbers::pi;
    // The general formula is 0/0 at t = 0 and at |t| = 1 / (4b), about 0.714 for b = 0.35, so both
    // points get their limits; here that is 1 - 0.35 + 1.4 / pi = 1.096.
    if (std::abs(t) < 1e-12) return 1 - b + 4 * b / pi;
    if (std::abs(std::abs(t) - 1 / (4 * b)) < 1e-9)
        return b / std::numbers::sqrt2 * ((1 + 2 / pi) * std::sin(pi / (4 * b)) + (1 - 2 / pi) * std::cos(pi / (4 * b)));
    return (std::sin(pi * t * (1 - b)) + 4 * b * t * std::cos(pi * t * (1 + b))) / (pi * t * (1 - 16 * b * b * t * t));
}

using PulseTable = std::array<float, kPulseSpanSymbols * kPulseTableSteps + 2>;

const PulseTable &pulseTable() {
    static const PulseTable table = [] {
        PulseTable t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(rootRaisedCosine(static_cast<double>(i) / kPulseTableSteps - kPulseSpanSymbols / 2));
        return t;
    }();
    return table;
}

double pulseAt(double symbols) {  // -8 < symbols <= 8
    // At symbols = 8 position is 16384 and i + 1 reads entry 16385, the last one; hence the two
    // entries beyond 16 * 1024. Below -8 position would be negative and its cast to an unsigned
    // index undefined.
    const double position = (symbols + kPulseSpanSymbols / 2) * kPulseTableSteps;
    const auto i = static_cast<std::size_t>(position);
    const double w = position - static_cast<double>(i);
    const PulseTable &t = pulseTable();
    return t[i] + w * (t[i + 1] - t[i]);
}

// SplitMix64: symbol k of a seeded sequence, reached directly for any k.
std::uint64_t mixed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::complex<double> qpskSymbol(std::uint64_t seed, std::int64_t k) {
    const std::uint64_t bits = mixed(seed ^ mixed(static_cast<std::uint64_t>(k)));
    const double h = std::numbers::sqrt2 / 2;
    return {bits & 1 ? h : -h, bits & 2 ? h : -h};
}

// The complex envelope at t seconds after the emitter sent its first symbol.
std::complex<double> envelopeAt(const ReceivedCarrier &c, double t) {
    const double x = t * c.carrier.symbolRateHertz;
    // With x = 10.3, k runs from 3 to 18 and x - k from 7.3 down to -7.7: the 16 symbols whose cut
    // pulses reach this instant. floor, unlike truncation, keeps this true for negative x.
    const auto nearest = static_cast<std::int64_t>(std::floor(x));
    std::complex<double> sum;
    for (std::int64_t k = nearest - kPulseSpanSymbols / 2 + 1; k <= nearest + kPulseSpanSymbols / 2; ++k)
        sum += qpskSymbol(c.symbolSeed, k) * pulseAt(x - static_cast<double>(k));
    return sum;
}

}  // namespace

double occupiedBandwidthHertz(const IqCarrier &carrier) { return carrier.symbolRateHertz * (1 + kRolloff); }

SignalPath signalPath(const EcefVector &emitter, const EcefVector &satellite, const EcefVector &velocity,
                      const EcefVector &station, double fUpHertz, double fDownHertz) {
    const double length = lengthForward(minus(satellite, emitter)) + lengthForward(minus(satellite, station));
    // A satellite velocity towards the emitter or the station counts as positive and raises the
    // frequency: 1 m/s towards the emitter at 14 GHz adds about 46.7 Hz.
    const double shift = dot(velocity, unit(minus(emitter, satellite))) * fUpHertz / kSpeedOfLight +
                         dot(velocity, unit(minus(station, satellite))) * fDownHertz / kSpeedOfLight;
    return {length / kSpeedOfLight, shift};
}

CarrierPaths carrierPaths(const Scenario &s, const EcefVector &emitter, double fUpHertz, double fDownHertz,
                          double timeBiasSeconds, double frequencyBiasHertz) {
    const Geometry g = makeGeometry(s.sat1, s.sat2, s.station1, s.station2, s.refSite);
    SignalPath via2 = signalPath(emitter, g.p2, g.v2, g.station2, fUpHertz, fDownHertz);
    // The biases go on via 2 alone; added to both ways they would cancel in the difference between
    // them.
    via2.delaySeconds += timeBiasSeconds;
    via2.shiftHertz += frequencyBiasHertz;
    return {signalPath(emitter, g.p1, g.v1, g.station1, fUpHertz, fDownHertz), via2};
}

std::vector<float> receivedSamples(std::span<const ReceivedCarrier> carriers, double sampleRateHertz,
                                   std::int64_t count, double startSeconds, std::uint64_t noiseSeed) {
    std::vector<float> out(2 * static_cast<std::size_t>(count));
    GaussianSequence noise(noiseSeed);
    const double noiseSigma = std::numbers::sqrt2 / 2;  // per component: unit variance per complex sample
    std::vector<double> amplitudes;
    // With noise power 1 per sample, a carrier at 60 dB-Hz sampled at 1 MHz has power 10^6 / 10^6
    // = 1, as strong as the noise.
    for (const ReceivedCarrier &c : carriers)
        amplitudes.push_back(std::sqrt(std::pow(10.0, c.carrier.cn0DbHz / 10) / sampleRateHertz));
    for (std::int64_t n = 0; n < count; ++n) {
        const double t = startSeconds + static_cast<double>(n) / sampleRateHertz;
        std::complex<double> sample(noiseSigma * noise.next(), noiseSigma * noise.next());
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            const ReceivedCarrier &c = carriers[i];
            // Dropping whole turns keeps the angle within one turn, for negative offsets too. The
            // delay moves the envelope only; the rotation follows t itself.
            const double cycles = (c.carrier.offsetHertz + c.path.shiftHertz) * t;
            const double turn = 2 * std::numbers::pi * (cycles - std::floor(cycles));
            sample += amplitudes[i] * envelopeAt(c, t - c.path.delaySeconds) * std::polar(1.0, turn);
        }
        out[2 * n] = static_cast<float>(sample.real());
        out[2 * n + 1] = static_cast<float>(sample.imag());
    }
    return out;
}

double writeScale(SampleType type) {
    switch (type) {
        case SampleType::ci16_le: return 2048;  // +-16 sigma before clipping
        case SampleType::ci8: return 20;        // +-6 sigma
        default: return 1;
    }
}

}  // namespace twostar::cli
