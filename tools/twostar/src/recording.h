// A SigMF recording's data file mapped into memory and read as complex
// float samples, and recordings written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sigmf.h"

namespace twostar::cli {

// A recording's data file, mapped read-only; samples are converted block by
// block as they are asked for, never held twice.
class Recording {
public:
    // base: as recordingBase gives it. Throws BadInput for a missing or
    // truncated data file, IoFailure when the system refuses it.
    explicit Recording(const std::string &base);
    ~Recording();
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    const SigmfMeta &meta() const { return meta_; }
    const std::string &dataPath() const { return dataPath_; }
    std::int64_t samples() const { return samples_; }
    // count samples from first as interleaved I, Q floats into out.
    void read(std::int64_t first, std::int64_t count, float *out) const;
    // The mapping itself where it already holds the floats read gives (cf32_le).
    const float *floats() const;
    // Brings count samples from first into memory (the disk read), without a copy.
    void load(std::int64_t first, std::int64_t count) const;

private:
    SigmfMeta meta_;
    std::string dataPath_;
    std::int64_t samples_ = 0;
    const unsigned char *bytes_ = nullptr;
    std::size_t mappedBytes_ = 0;
};

// Writes a recording: base.sigmf-meta and base.sigmf-data from interleaved
// floats, converted to meta.datatype with scale applied (integer types clip).
void writeRecording(const std::string &base, const SigmfMeta &meta, const std::vector<float> &samples, double scale);

}  // namespace twostar::cli
