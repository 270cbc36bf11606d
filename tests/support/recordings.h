// Synthetic recording pairs for the measurement's tests: one band-limited
// Gaussian carrier received twice, delayed and shifted exactly, in white
// noise. Built with a transform of its own (radix 2, double precision) so
// that it shares no code with what it checks.
#pragma once

#include <cstdint>
#include <vector>

namespace twostar::testing {

struct CarrierSpec {
    double sampleRateHz;
    int samples;             // a power of 2
    double offsetHz;         // the carrier's centre
    double bandwidthHz;      // its flat band
    double dtoSeconds;       // recording 2 = recording 1 delayed by dto ...
    double dfoHertz;         // ... and shifted by dfo
    double inBandSnr;        // signal to noise power within the band, each recording; 0 = no noise
    std::uint64_t seed;
};

struct RecordingPair {
    std::vector<float> first, second;  // interleaved I, Q
    int bandBins;                      // the spectrum bins the carrier fills
    double rmsBandwidthHz;             // of that flat band
};

RecordingPair makeRecordings(const CarrierSpec &spec);

// The post-integration SNR of the surface's peak when both recordings have
// the in-band SNR gamma and the band holds `bins` independent samples:
// bins / (2 / gamma + 1 / gamma^2).
double postIntegrationSnr(double gamma, int bins);
// Its inverse: the in-band SNR that gives `snr` after integration.
double inBandSnrFor(double snr, int bins);

}  // namespace twostar::testing
