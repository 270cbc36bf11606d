#include "measure/channel.h"

#include <algorithm>
#include <cmath>

namespace twostar::measure {

namespace {

// The samples scaled to a largest component of 1, zero-padded to length:
// every product and sum after this stays far from overflow and underflow
// whatever the recording's units, and no result depends on its scale.
Buffer copyOf(const float *iq, long long samples, long long length) {
    float largest = 0;
    for (long long i = 0; i < 2 * samples; ++i) largest = std::max(largest, std::abs(iq[i]));
    const double scale = 1 / static_cast<double>(largest);
    Buffer out(static_cast<std::size_t>(length));
    for (long long n = 0; n < samples; ++n)
        out[n] = Complex(static_cast<float>(iq[2 * n] * scale), static_cast<float>(iq[2 * n + 1] * scale));
    return out;
}

}  // namespace

Buffer selectChannel(const float *iq, long long samples, const ChannelPlan &plan) {
    if (plan.whole) return copyOf(iq, samples, plan.length);
    // An ideal band-pass: the channel's bins of the whole spectrum, moved so
    // that its centre falls on bin 0 of a transform of the channel's length.
    Buffer spectrum = copyOf(iq, samples, plan.recordingLength);
    const auto full = static_cast<int>(plan.recordingLength);
    transform({full, 1, Direction::forward}, spectrum.data());
    Buffer channel(static_cast<std::size_t>(plan.length));
    const float scale = 1.0f / static_cast<float>(plan.recordingLength);
    for (long long k = plan.first; k <= plan.last; ++k) {
        const long long from = (k % full + full) % full;
        const long long to = ((k - plan.centre) % plan.length + plan.length) % plan.length;
        channel[to] = spectrum[from] * scale;
    }
    transform({static_cast<int>(plan.length), 1, Direction::backward}, channel.data());
    return channel;
}

}  // namespace twostar::measure
