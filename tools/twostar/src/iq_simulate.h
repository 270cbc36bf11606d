// Recordings of a scenario's carriers as the two stations receive them:
// QPSK with root-raised-cosine pulses, each path delayed and shifted by the
// library's own geometry, in white Gaussian noise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geodesy/geodesy.h"
#include "scenario.h"
#include "sigmf.h"

namespace twostar::cli {

inline constexpr double kRolloff = 0.35;  // of the root-raised-cosine pulses

struct IqCarrier {
    double offsetHertz = 0;        // centre relative to the recording's centre
    double symbolRateHertz = 50e3;
    double cn0DbHz = 60;           // carrier-to-noise density at each station
};

// The band a carrier occupies: symbol rate times (1 + roll-off).
double occupiedBandwidthHertz(const IqCarrier &carrier);

// One way of the signal: emitter -> satellite -> station.
struct SignalPath {
    double delaySeconds;
    double shiftHertz;  // first-order Doppler of both legs, uplink at fUp, downlink at fDown
};

// The same terms pathDifference and dopplerDifference take the difference of.
SignalPath signalPath(const EcefVector &emitter, const EcefVector &satellite, const EcefVector &velocity,
                      const EcefVector &station, double fUpHertz, double fDownHertz);

// A carrier as one station receives it.
struct ReceivedCarrier {
    IqCarrier carrier;
    SignalPath path;
    std::uint64_t symbolSeed;  // the same at both stations: it is one emitted signal
};

// The two ways of one carrier; via 2 holds station 2's clock and oscillator
// errors (the biases), which the reference's measurement shares.
struct CarrierPaths {
    SignalPath via1, via2;
};
CarrierPaths carrierPaths(const Scenario &scenario, const EcefVector &emitter, double fUpHertz, double fDownHertz,
                          double timeBiasSeconds, double frequencyBiasHertz);

// count samples taken from startSeconds on at sampleRateHertz: the carriers
// and complex noise of unit variance per sample (N0 = 1 / sample rate),
// interleaved I, Q.
std::vector<float> receivedSamples(std::span<const ReceivedCarrier> carriers, double sampleRateHertz,
                                   std::int64_t count, double startSeconds, std::uint64_t noiseSeed);

// The full scale of the integer sample types, in units of the noise's standard deviation.
double writeScale(SampleType type);

}  // namespace twostar::cli
