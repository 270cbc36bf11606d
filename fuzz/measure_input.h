// The byte layout the measurement's fuzz target reads and the seed generator
// writes: a flags byte, the MeasureSettings as they lie in memory, then the
// samples, the first half of the rest recording 1, the second recording 2
// (eight bytes a complex sample each; a tail too short for one is dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "twostar.h"

namespace twostar::fuzz {

// Flag bits: which arguments are null, whether a surface is asked for and
// whether its capacity is too small.
inline constexpr std::uint8_t kNullRecording1 = 1, kNullRecording2 = 2, kNullSettings = 4, kNullResult = 8,
                              kWithSurface = 16, kSmallSurface = 32;

struct MeasureInput {
    std::uint8_t flags = 0;
    MeasureSettings settings{};
    std::vector<float> first, second;  // interleaved I, Q
    long long samples() const { return static_cast<long long>(first.size() / 2); }
};

inline MeasureInput decodeMeasure(const std::uint8_t *data, std::size_t size) {
    MeasureInput input;
    if (size > 0) input.flags = data[0];
    std::memcpy(&input.settings, data + (size > 0 ? 1 : 0), size > 1 ? std::min(size - 1, sizeof(MeasureSettings)) : 0);
    const std::size_t head = 1 + sizeof(MeasureSettings);
    const std::size_t samples = size > head ? (size - head) / (4 * sizeof(float)) : 0;
    input.first.resize(2 * samples);
    input.second.resize(2 * samples);
    if (samples > 0) {
        std::memcpy(input.first.data(), data + head, 2 * samples * sizeof(float));
        std::memcpy(input.second.data(), data + head + 2 * samples * sizeof(float), 2 * samples * sizeof(float));
    }
    return input;
}

inline std::vector<std::uint8_t> encodeMeasure(const MeasureInput &input) {
    std::vector<std::uint8_t> bytes(1 + sizeof(MeasureSettings) + 2 * input.first.size() * sizeof(float));
    bytes[0] = input.flags;
    std::memcpy(bytes.data() + 1, &input.settings, sizeof(MeasureSettings));
    std::uint8_t *samples = bytes.data() + 1 + sizeof(MeasureSettings);
    std::memcpy(samples, input.first.data(), input.first.size() * sizeof(float));
    std::memcpy(samples + input.first.size() * sizeof(float), input.second.data(), input.second.size() * sizeof(float));
    return bytes;
}

}  // namespace twostar::fuzz
