// Channel selection: the carrier cut from a wider recording, shifted to 0 Hz
// and decimated to about its bandwidth.
#pragma once

#include "measure/fft.h"
#include "measure/plan.h"

namespace twostar::measure {

// The channel of `samples` interleaved I, Q floats, finite and not all 0:
// ChannelPlan::length samples at ChannelPlan::rateHz, in units of the
// recording's largest component.
Buffer selectChannel(const float *iq, long long samples, const ChannelPlan &plan);

}  // namespace twostar::measure
