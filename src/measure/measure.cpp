#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "measure/channel.h"
#include "measure/coarse.h"
#include "measure/fine.h"
#include "measure/plan.h"

namespace twostar::measure {

namespace {

// Coherences this close to 1 give this SNR: noise-free recordings.
constexpr double kLeastIncoherence = 1e-15;
constexpr double kLeastSnr = 1e-3;

bool usable(const float *iq, long long samples) {
    const float *end = iq + 2 * samples;
    return std::all_of(iq, end, [](float v) { return std::isfinite(v); }) &&
           std::any_of(iq, end, [](float v) { return v != 0; });
}

double energyOf(const Buffer &u) {
    double sum = 0;
    for (std::size_t n = 0; n < u.size(); ++n) sum += std::norm(std::complex<double>(u[n]));
    return sum;
}

// K rho^2 / (1 - rho^2) less the noise's own share of the peak's power, the
// SNR of |A|^2 against the variance of A under noise.
double snrOf(double coherence, double independentSamples) {
    const double c2 = coherence * coherence;
    return std::max(kLeastSnr, independentSamples * c2 / std::max(1 - c2, kLeastIncoherence) - 1);
}

void fillSurface(MeasureSurface &out, const std::vector<float> &values, const MeasurePlan &plan) {
    const CoarsePlan &c = plan.coarse;
    const bool fits = out.values && out.lags >= c.lags && out.bins >= c.bins;
    out.lags = c.lags, out.bins = c.bins;
    out.dtoFirstSeconds = static_cast<double>(c.firstLag) / plan.channel.rateHz;
    out.dtoStepSeconds = 1 / plan.channel.rateHz;
    out.dfoFirstHertz = c.centreHz + c.firstBin * c.stepHz;
    out.dfoStepHertz = c.stepHz;
    if (fits) std::copy(values.begin(), values.end(), out.values);
}

// Every value finite and both sigmas positive: what extreme rates or windows
// (a sample rate of 1e-300 Hz, say) can break on the way.
bool sound(const MeasureResult &r) {
    const double values[] = {r.dtoSeconds,      r.dfoHertz,      r.coherence,   r.snrDb,
                             r.dtoSigmaSeconds, r.dfoSigmaHertz, r.bandwidthHz, r.secondPeakRatio};
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }) &&
           r.dtoSigmaSeconds > 0 && r.dfoSigmaHertz > 0;
}

int statusOf(double snrDb, const CoarsePeak &peak, const MeasurePlan &plan) {
    if (snrDb < plan.detectionThresholdDb) return TWOSTAR_MEASURE_NO_PEAK;
    if (peak.onEdge) return TWOSTAR_MEASURE_ON_EDGE;
    if (peak.secondPeakRatio >= plan.ambiguityRatio) return TWOSTAR_MEASURE_AMBIGUOUS;
    return TWOSTAR_MEASURE_FOUND;
}

}  // namespace

MeasureResult invalidResult() {
    MeasureResult r{};
    r.status = TWOSTAR_MEASURE_INVALID_INPUT;
    return r;
}

MeasureResult measure(const float *recording1, const float *recording2, long long samples,
                      const MeasureSettings &settings, MeasureSurface *surface) {
    const auto plan = planMeasurement(settings, samples);
    if (!plan || !usable(recording1, samples) || !usable(recording2, samples) ||
        std::equal(recording1, recording1 + 2 * samples, recording2))
        return invalidResult();
    const Buffer u1 = selectChannel(recording1, samples, plan->channel);
    const Buffer u2 = selectChannel(recording2, samples, plan->channel);
    const double energy1 = energyOf(u1), energy2 = energyOf(u2);
    if (energy1 == 0 || energy2 == 0) return invalidResult();

    const std::vector<float> values = coarseSurface(u1, u2, *plan, energy1, energy2);
    const CoarsePlan &c = plan->coarse;
    const CoarsePeak peak = findPeak(values, c.lags, c.bins);
    if (surface) fillSurface(*surface, values, *plan);
    const FinePeak fine = refinePeak(u1, u2, *plan, static_cast<double>(c.firstLag + peak.lag),
                                     c.centreHz + (c.firstBin + peak.bin) * c.stepHz);

    MeasureResult r{};
    const double rate = plan->channel.rateHz;
    r.dtoSeconds = fine.lag / rate;
    r.dfoHertz = fine.frequencyHz;
    r.coherence = std::min(1.0, fine.magnitude / std::sqrt(fine.energy1 * energy2));
    const double snr = snrOf(r.coherence, plan->channel.independentSamples);
    r.snrDb = 10 * std::log10(snr);
    // The measured spreads no narrower than one bin of the fine transforms
    // and one sample: noise can cancel a spread, never the resolution.
    const double information = 2 * std::numbers::pi * std::sqrt(2 * snr);
    r.dtoSigmaSeconds = 1 / (information * std::max(fine.rmsBandwidthHz, rate / plan->fineLength));
    r.dfoSigmaHertz = 1 / (information * std::max(fine.rmsDurationSeconds, 1 / rate));
    r.bandwidthHz = fine.rmsBandwidthHz;
    r.secondPeakRatio = peak.secondPeakRatio;
    r.status = statusOf(r.snrDb, peak, *plan);
    return sound(r) ? r : invalidResult();
}

}  // namespace twostar::measure
