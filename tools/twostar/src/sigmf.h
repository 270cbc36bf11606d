// SigMF metadata: the .sigmf-meta file of a recording, read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace twostar::cli {

inline constexpr std::string_view kMetaExtension = ".sigmf-meta", kDataExtension = ".sigmf-data";

// The sample types read: complex, little-endian where wider than a byte.
enum class SampleType { cf32_le, cf64_le, ci16_le, ci8 };

// "cf32_le"; and the bytes of one complex sample.
const char *sampleTypeName(SampleType type);
std::size_t sampleBytes(SampleType type);
std::optional<SampleType> sampleTypeNamed(std::string_view name);

// An instant in UTC: whole seconds since 1970-01-01 and the fraction of the next.
struct UtcInstant {
    std::int64_t seconds = 0;
    double fraction = 0;  // 0 <= fraction < 1
};

// b - a, seconds.
double secondsBetween(const UtcInstant &a, const UtcInstant &b);

// "2027-01-02T20:00:00.25Z"; nullopt when text is not ISO 8601 UTC with the Z.
std::optional<UtcInstant> parseUtcInstant(std::string_view text);
std::string utcInstantText(const UtcInstant &instant);

// A band of the recording a label names (core:freq_lower_edge .. core:freq_upper_edge).
struct SigmfAnnotation {
    std::string label;
    double lowerHertz = 0, upperHertz = 0;  // absolute, as SigMF writes them
};

struct SigmfMeta {
    SampleType datatype = SampleType::cf32_le;
    double sampleRateHertz = 0;
    std::optional<double> centreHertz;  // the first capture's core:frequency
    std::optional<UtcInstant> start;    // the first capture's core:datetime
    std::vector<SigmfAnnotation> annotations;  // those with both edges
    std::string description;
};

// Parses a .sigmf-meta document; where names it in messages. Throws BadInput
// naming the file and the field at fault.
SigmfMeta parseSigmfMeta(std::string_view text, const std::string &where);
std::string sigmfMetaText(const SigmfMeta &meta);

// "rec" for "rec.sigmf-meta", "rec.sigmf-data" or "rec" itself.
std::string recordingBase(const std::string &path);

}  // namespace twostar::cli
