#include "measure/plan.h"

#include <algorithm>
#include <cmath>

#include "measure/fft.h"

namespace twostar::measure {

namespace {

constexpr long long kMinSamples = 16;
constexpr double kDefaultAmbiguityRatio = 0.7;
// Noise alone should pass the default threshold somewhere in a window once in
// this many windows.
constexpr double kFalseAlarmsPerWindow = 1e-3;
// Blocks are at most this fraction of a turn of the frequency window's edge
// long: the coarse surface then loses at most 1 - sinc(1/4) = 10 % there.
constexpr double kBlockTurnsAtEdge = 0.25;

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

std::optional<ChannelPlan> planChannel(const MeasureSettings &s, long long samples) {
    const long long padded = fastLength(samples);
    const double rate = s.sampleRateHz;
    if (s.channelBandwidthHz == 0 || s.channelBandwidthHz >= rate)
        return ChannelPlan{true, samples, 0, samples - 1, 0, samples, rate, static_cast<double>(samples)};
    const double low = s.channelOffsetHz - s.channelBandwidthHz / 2;
    const double high = s.channelOffsetHz + s.channelBandwidthHz / 2;
    if (low < -rate / 2 || high > rate / 2) return std::nullopt;
    const double binsPerHz = static_cast<double>(padded) / rate;
    const double firstBin = std::ceil(low * binsPerHz), lastBin = std::floor(high * binsPerHz);
    const double centreBin = std::round(s.channelOffsetHz * binsPerHz);
    // A rate so small that the bins per hertz overflow has no channel in it.
    if (!finite({firstBin, lastBin, centreBin})) return std::nullopt;
    const long long first = static_cast<long long>(firstBin), last = static_cast<long long>(lastBin);
    if (last - first + 1 < kMinSamples) return std::nullopt;
    const long long centre = static_cast<long long>(centreBin);
    const long long length = fastLength(last - first + 1);
    const double kept = static_cast<double>(last - first + 1);
    return ChannelPlan{false, padded, first, last, centre, length, rate * static_cast<double>(length) / padded,
                       kept * static_cast<double>(samples) / static_cast<double>(padded)};
}

// The transform length of the block correlations, blocks of at most
// longestBlock samples: of the fast lengths that fit, the one whose blocks
// cost least, counted as blocks * length * log2(length).
long long cheapestBlockTransform(long long longestBlock, long long lags, long long length) {
    const long long block = std::min(longestBlock, length);
    long long best = 0;
    double bestCost = 0;
    for (long long n = fastLength(lags); n - lags + 1 <= block; n = fastLength(n + 1)) {
        const double blocks = std::ceil(static_cast<double>(length) / static_cast<double>(n - lags + 1));
        const double cost = blocks * static_cast<double>(n) * std::log2(static_cast<double>(n));
        if (best == 0 || cost < bestCost) best = n, bestCost = cost;
    }
    return best != 0 ? best : lags + block - 1;  // no fast length fits: the exact one
}

std::optional<CoarsePlan> planCoarse(const MeasureSettings &s, const ChannelPlan &channel) {
    const double rate = channel.rateHz;
    const long long length = channel.length;
    // In range before any rounding to an integer.
    const double half = static_cast<double>(length / 2);
    if (!(s.dtoMinSeconds * rate > -half && s.dtoMaxSeconds * rate < half)) return std::nullopt;
    const long long firstLag = static_cast<long long>(std::floor(s.dtoMinSeconds * rate));
    const long long lastLag = static_cast<long long>(std::ceil(s.dtoMaxSeconds * rate));
    if (std::max(-firstLag, lastLag) >= length / 2) return std::nullopt;
    const double width = s.dfoMaxHertz - s.dfoMinHertz;
    if (width > rate / 2 || std::max(-s.dfoMinHertz, s.dfoMaxHertz) > rate / 2) return std::nullopt;

    // Blocks: short enough for the window's edge (width / 2 from its centre),
    // at most the whole channel.
    const double longestBlock = kBlockTurnsAtEdge * rate / std::max(width / 2, rate / static_cast<double>(length));
    const long long lags = lastLag - firstLag + 1;
    const long long blockFft = cheapestBlockTransform(std::clamp<long long>(static_cast<long long>(longestBlock), 1, length), lags, length);
    const long long blockLength = blockFft - lags + 1;
    const long long blocks = (length + blockLength - 1) / blockLength;
    const long long across = fastLength(blocks);
    const double step = rate / static_cast<double>(blockLength * across);
    const double centre = (s.dfoMinHertz + s.dfoMaxHertz) / 2;
    const long long firstBin = static_cast<long long>(std::floor((s.dfoMinHertz - centre) / step));
    const long long lastBin = static_cast<long long>(std::ceil((s.dfoMaxHertz - centre) / step));
    const long long bins = lastBin - firstBin + 1;
    if (bins > across || lags * bins > TWOSTAR_MEASURE_MAX_CELLS || lags * across > 4 * TWOSTAR_MEASURE_MAX_CELLS)
        return std::nullopt;
    return CoarsePlan{firstLag,
                      static_cast<int>(lags),
                      centre,
                      step,
                      static_cast<int>(firstBin),
                      static_cast<int>(bins),
                      static_cast<int>(blockLength),
                      static_cast<int>(blocks),
                      static_cast<int>(blockFft),
                      static_cast<int>(across)};
}

}  // namespace

std::optional<MeasurePlan> planMeasurement(const MeasureSettings &s, long long samples) {
    if (samples < kMinSamples || samples > TWOSTAR_MEASURE_MAX_SAMPLES) return std::nullopt;
    if (!finite({s.sampleRateHz, s.channelOffsetHz, s.channelBandwidthHz, s.dtoMinSeconds, s.dtoMaxSeconds,
                 s.dfoMinHertz, s.dfoMaxHertz, s.detectionThreshold, s.ambiguityRatio}))
        return std::nullopt;
    if (s.sampleRateHz <= 0 || s.channelBandwidthHz < 0 || s.dtoMinSeconds > s.dtoMaxSeconds ||
        s.dfoMinHertz > s.dfoMaxHertz || s.ambiguityRatio < 0 || s.ambiguityRatio > 1)
        return std::nullopt;
    const auto channel = planChannel(s, samples);
    if (!channel || channel->length < kMinSamples) return std::nullopt;
    const auto coarse = planCoarse(s, *channel);
    if (!coarse) return std::nullopt;
    const long long reach = std::max(-coarse->firstLag, coarse->firstLag + coarse->lags - 1) + 2;
    const long long fine = fastLength(channel->length + reach);
    const double cells = static_cast<double>(coarse->lags) * coarse->bins;
    const double threshold =
        s.detectionThreshold != 0 ? s.detectionThreshold : 10 * std::log10(std::log(cells / kFalseAlarmsPerWindow));
    const double ratio = s.ambiguityRatio != 0 ? s.ambiguityRatio : kDefaultAmbiguityRatio;
    return MeasurePlan{*channel, *coarse, static_cast<int>(fine), threshold, ratio};
}

}  // namespace twostar::measure
