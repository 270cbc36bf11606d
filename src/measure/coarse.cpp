#include "measure/coarse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "measure/phasor.h"

namespace twostar::measure {

namespace {

// g conj(a), written out: std::complex's product also handles infinities,
// through a library call per product.
Complex multiplyConjugate(Complex g, Complex a) {
    return {g.real() * a.real() + g.imag() * a.imag(), g.imag() * a.real() - g.real() * a.imag()};
}

// Block b of u2, shifted by -centreHz, zero-padded.
void fillTarget(const Buffer &u2, const ChannelPlan &channel, const CoarsePlan &coarse, long long b, Buffer &g) {
    const long long start = b * coarse.blockLength;
    const long long end = std::min<long long>(start + coarse.blockLength, channel.length);
    const double step = 2 * std::numbers::pi * coarse.centreHz / channel.rateHz;
    Phasor shift(step * static_cast<double>(start), step);
    std::fill_n(g.data(), g.size(), Complex{});
    for (long long n = start; n < end; ++n) g[n - start] = multiplyConjugate(u2[n], Complex(shift.next()));
}

// The stretch of u1 every lag of the window reaches from block b: samples
// from start - lastLag on, 0 outside the channel.
void fillReference(const Buffer &u1, const ChannelPlan &channel, const CoarsePlan &coarse, long long b, Buffer &a) {
    const long long lastLag = coarse.firstLag + coarse.lags - 1;
    const long long from = b * coarse.blockLength - lastLag;
    const long long count = coarse.blockLength + coarse.lags - 1;
    std::fill_n(a.data(), a.size(), Complex{});
    for (long long p = std::max(0LL, -from); p < count && from + p < channel.length; ++p) a[p] = u1[from + p];
}

}  // namespace

std::vector<float> coarseSurface(const Buffer &u1, const Buffer &u2, const MeasurePlan &plan, double energy1,
                                 double energy2) {
    const CoarsePlan &c = plan.coarse;
    const std::size_t lags = static_cast<std::size_t>(c.lags), across = static_cast<std::size_t>(c.acrossLength);
    // Row i: lag i's correlation in every block, then 0 up to the length of
    // the transform across blocks. Rows are contiguous for that transform,
    // which FFTW then runs several times faster than on strided columns.
    Buffer table(across * lags);
    // Blocks are done kTile at a time and written to the table tile by tile:
    // kTile neighbours in each row at once, not one column of rows apart.
    constexpr std::size_t kTile = 16;
    Buffer tile(kTile * lags);
    Buffer a(static_cast<std::size_t>(c.blockFftLength)), g(a.size());
    const FftShape block{c.blockFftLength, 1, Direction::forward};
    for (std::size_t first = 0; first < static_cast<std::size_t>(c.blocks); first += kTile) {
        const std::size_t count = std::min(kTile, static_cast<std::size_t>(c.blocks) - first);
        for (std::size_t t = 0; t < count; ++t) {
            const auto b = static_cast<long long>(first + t);
            fillTarget(u2, plan.channel, c, b, g);
            fillReference(u1, plan.channel, c, b, a);
            transform(block, g.data());
            transform(block, a.data());
            for (std::size_t k = 0; k < g.size(); ++k) g[k] = multiplyConjugate(g[k], a[k]);
            // A forward transform of G conj(A) gives sum_m g[m] conj(a[m + d])
            // at d = lastLag - lag, times the length.
            transform(block, g.data());
            std::copy_n(g.data(), lags, tile.data() + t * lags);
        }
        for (std::size_t i = 0; i < lags; ++i)
            for (std::size_t t = 0; t < count; ++t) table[i * across + first + t] = tile[t * lags + lags - 1 - i];
    }
    transform({c.acrossLength, c.lags, Direction::forward}, table.data());

    // Read kTile rows at once, each along its bins, and write kTile
    // neighbouring lags of each bin.
    const double scale = 1 / (static_cast<double>(c.blockFftLength) * std::sqrt(energy1 * energy2));
    const auto bins = static_cast<std::size_t>(c.bins);
    std::vector<float> surface(lags * bins);
    for (std::size_t first = 0; first < lags; first += kTile) {
        const std::size_t end = std::min(lags, first + kTile);
        for (std::size_t j = 0; j < bins; ++j) {
            const auto column = static_cast<std::size_t>(
                ((c.firstBin + static_cast<long long>(j)) % c.acrossLength + c.acrossLength) % c.acrossLength);
            for (std::size_t i = first; i < end; ++i) {
                const Complex v = table[i * across + column];
                surface[j * lags + i] = static_cast<float>(
                    std::sqrt(static_cast<double>(v.real()) * v.real() + static_cast<double>(v.imag()) * v.imag()) *
                    scale);
            }
        }
    }
    return surface;
}

namespace {

// How far from (lag, bin) along one axis the surface stays above half the
// peak: the main lobe's half-width.
int halfWidth(const std::vector<float> &s, int lags, int bins, int lag, int bin, int dLag, int dBin) {
    const float half = s[static_cast<std::size_t>(bin) * lags + lag] / 2;
    int width = 0;
    for (int l = lag + dLag, b = bin + dBin; l >= 0 && l < lags && b >= 0 && b < bins; l += dLag, b += dBin) {
        if (s[static_cast<std::size_t>(b) * lags + l] < half) break;
        ++width;
    }
    return width;
}

bool isLocalMaximum(const std::vector<float> &s, int lags, int bins, int lag, int bin) {
    const float v = s[static_cast<std::size_t>(bin) * lags + lag];
    for (int b = std::max(0, bin - 1); b <= std::min(bins - 1, bin + 1); ++b)
        for (int l = std::max(0, lag - 1); l <= std::min(lags - 1, lag + 1); ++l)
            if (s[static_cast<std::size_t>(b) * lags + l] > v) return false;
    return true;
}

}  // namespace

CoarsePeak findPeak(const std::vector<float> &s, int lags, int bins) {
    const auto best = static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
    const int lag = best % lags, bin = best / lags;
    // The main lobe, with a margin as wide again for the noise on its flanks.
    const int lagReach = 2 * std::max({1, halfWidth(s, lags, bins, lag, bin, 1, 0), halfWidth(s, lags, bins, lag, bin, -1, 0)});
    const int binReach = 2 * std::max({1, halfWidth(s, lags, bins, lag, bin, 0, 1), halfWidth(s, lags, bins, lag, bin, 0, -1)});
    float second = 0;
    for (int b = 0; b < bins; ++b)
        for (int l = 0; l < lags; ++l) {
            const float v = s[static_cast<std::size_t>(b) * lags + l];
            if (v <= second || (std::abs(l - lag) <= lagReach && std::abs(b - bin) <= binReach)) continue;
            if (isLocalMaximum(s, lags, bins, l, b)) second = v;
        }
    const bool onEdge = (lags > 1 && (lag == 0 || lag == lags - 1)) || (bins > 1 && (bin == 0 || bin == bins - 1));
    const float peak = s[static_cast<std::size_t>(best)];
    return {lag, bin, onEdge, peak > 0 ? second / peak : 0.0};
}

}  // namespace twostar::measure
