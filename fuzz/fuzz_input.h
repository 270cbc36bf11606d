// The byte layouts the fuzz targets read and the seed generator writes: a
// choice byte, a null-argument byte, then every field of Records (or of
// MultiInput's records) as a tag byte and eight value bytes. Missing bytes
// read as zero.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "twostar.h"

namespace twostar::fuzz {

// Everything any export reads.
struct Records {
    SatState sat1, sat2;
    GeoPoint station1, station2, refSite;
    SearchArea area;
    double dtoTarget, dfoTarget, dtoRef, dfoRef;
    double fUpTarget, fDownTarget, fUpRef, fDownRef;
    GeoPoint point;  // the solution whose quality is asked for
    ErrorSigmas sigmas;
};

// The records' fields as one measurement.
inline Measurement measurementOf(const Records &r) {
    return {r.sat1,   r.sat2,      r.station1,   r.station2, r.refSite,   r.dtoTarget, r.dfoTarget,
            r.dtoRef, r.dfoRef,    r.fUpTarget,  r.fDownTarget, r.fUpRef, r.fDownRef,  r.sigmas};
}

inline constexpr std::size_t kFieldCount = sizeof(Records) / sizeof(double);
static_assert(sizeof(Records) == kFieldCount * sizeof(double), "Records holds doubles only");

inline constexpr std::size_t kFieldBytes = 1 + sizeof(double);
inline constexpr std::size_t kInputBytes = 2 + kFieldCount * kFieldBytes;

// Hard-to-reach values a mutated tag selects directly: a tag 0xA0 | i stands
// for kSpecialValues[i], any other tag for the eight value bytes as they are.
inline constexpr std::uint8_t kSpecialTag = 0xA0;
inline constexpr std::array<double, 16> kSpecialValues = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(),
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1e308,
    -1e308,
    -1.0,   // the absent-crossing sentinel
    999.0,  // the no-solution sentinel
    0x1p52,  // from here on adding a 0.1 or 0.3 step changes nothing
    -0x1p52,
};

struct Input {
    std::uint8_t choice = 0;       // which export, for targets with more than one
    std::uint8_t nullArgument = 0; // the pointer argument passed as null, if in range
    Records records{};
};

// One field: a special tag selects a special value, any other tag the eight
// value bytes as they are.
inline double decodeField(const std::uint8_t *field) {
    if ((field[0] & 0xF0) == kSpecialTag) return kSpecialValues[field[0] & 0x0F];
    double value;
    std::memcpy(&value, field + 1, sizeof value);
    return value;
}

inline void encodeField(double value, std::uint8_t *field) {
    field[0] = 0;
    std::memcpy(field + 1, &value, sizeof value);
}

// The bytes of a record of doubles, field after field.
template <class Record>
inline constexpr std::size_t kRecordBytes = sizeof(Record) / sizeof(double) * kFieldBytes;

template <class Record>
Record decodeRecord(const std::uint8_t *bytes) {
    static_assert(sizeof(Record) % sizeof(double) == 0, "a record of doubles only");
    double fields[sizeof(Record) / sizeof(double)];
    for (std::size_t i = 0; i < std::size(fields); ++i) fields[i] = decodeField(bytes + i * kFieldBytes);
    Record record;
    std::memcpy(&record, fields, sizeof record);
    return record;
}

template <class Record>
void encodeRecord(const Record &record, std::uint8_t *bytes) {
    double fields[sizeof(Record) / sizeof(double)];
    std::memcpy(fields, &record, sizeof record);
    for (std::size_t i = 0; i < std::size(fields); ++i) encodeField(fields[i], bytes + i * kFieldBytes);
}

inline Input decode(const std::uint8_t *data, std::size_t size) {
    std::uint8_t bytes[kInputBytes] = {};
    std::memcpy(bytes, data, size < kInputBytes ? size : kInputBytes);
    return {bytes[0], bytes[1], decodeRecord<Records>(bytes + 2)};
}

inline std::vector<std::uint8_t> encode(const Input &input) {
    std::vector<std::uint8_t> bytes(kInputBytes, 0);
    bytes[0] = input.choice;
    bytes[1] = input.nullArgument;
    encodeRecord(input.records, &bytes[2]);
    return bytes;
}

// TwoStar_MULTI's and TwoStar_MULTIS's input: a choice byte, a null-argument
// byte, the grid, for each measurement a mode byte and its fields, then the
// elevation mask (last, so that inputs without it read it as 0). The choice
// and the modes are read by the multi target (multi_fuzzer.cpp).
inline constexpr std::size_t kMaxMeasurements = 4;

struct MultiInput {
    std::uint8_t choice = 0;
    std::uint8_t nullArgument = 0;
    FixGrid grid{};
    std::array<std::uint8_t, kMaxMeasurements> modes{};
    std::array<Measurement, kMaxMeasurements> measurements{};
    double elevationMask = 0;  // degrees, for TwoStar_MULTIS
};

inline constexpr std::size_t kMeasurementBytes = 1 + kRecordBytes<Measurement>;
inline constexpr std::size_t kMultiMaskOffset = 2 + kRecordBytes<FixGrid> + kMaxMeasurements * kMeasurementBytes;
inline constexpr std::size_t kMultiInputBytes = kMultiMaskOffset + kFieldBytes;

// The choice byte: the count less one in the low two bits, unless
// kMultiInvalidCount is set; the grid as given when both kMultiGridAsGiven
// bits are set, else a small grid around the given one's centre;
// TwoStar_MULTIS with the grid and the mask when kMultiSettings is set, else
// TwoStar_MULTI with the grid.
inline constexpr std::uint8_t kMultiCountBits = 0x03;
inline constexpr std::uint8_t kMultiInvalidCount = 0x04;
inline constexpr std::uint8_t kMultiGridAsGiven = 0x18;
inline constexpr std::uint8_t kMultiSettings = 0x20;
// A mode byte: kMultiRelative makes a measurement after the first the first
// one plus its fields.
inline constexpr std::uint8_t kMultiRelative = 0x01;
// The pointer arguments of TwoStar_MULTI and TwoStar_MULTIS, as null-argument
// values; kMultiGrid stands for MULTIS's settings.
enum MultiArgument : std::uint8_t {
    kMultiMeasurements,
    kMultiGrid,
    kMultiFix,
    kMultiFits,
    kMultiAlternative,
    kMultiNoNull = 0xFF
};

inline MultiInput decodeMulti(const std::uint8_t *data, std::size_t size) {
    std::uint8_t bytes[kMultiInputBytes] = {};
    std::memcpy(bytes, data, size < kMultiInputBytes ? size : kMultiInputBytes);
    MultiInput input;
    input.choice = bytes[0];
    input.nullArgument = bytes[1];
    input.grid = decodeRecord<FixGrid>(bytes + 2);
    const std::uint8_t *measurement = bytes + 2 + kRecordBytes<FixGrid>;
    for (std::size_t i = 0; i < kMaxMeasurements; ++i, measurement += kMeasurementBytes) {
        input.modes[i] = measurement[0];
        input.measurements[i] = decodeRecord<Measurement>(measurement + 1);
    }
    input.elevationMask = decodeField(bytes + kMultiMaskOffset);
    return input;
}

inline std::vector<std::uint8_t> encodeMulti(const MultiInput &input) {
    std::vector<std::uint8_t> bytes(kMultiInputBytes, 0);
    bytes[0] = input.choice;
    bytes[1] = input.nullArgument;
    encodeRecord(input.grid, &bytes[2]);
    std::uint8_t *measurement = &bytes[2 + kRecordBytes<FixGrid>];
    for (std::size_t i = 0; i < kMaxMeasurements; ++i, measurement += kMeasurementBytes) {
        measurement[0] = input.modes[i];
        encodeRecord(input.measurements[i], measurement + 1);
    }
    encodeField(input.elevationMask, &bytes[kMultiMaskOffset]);
    return bytes;
}

// TwoStar_CALIBRATE's input and the fixes' after it: a choice byte, a
// null-argument byte, the setup, for each reference a mode byte and its
// fields, the target's measurement, then the assumed height and its sigma.
inline constexpr std::size_t kMaxReferences = 4;

struct CalibrationInput {
    std::uint8_t choice = 0;
    std::uint8_t nullArgument = 0;
    CalibrationSetup setup{};
    std::array<std::uint8_t, kMaxReferences> modes{};
    std::array<ReferenceEmitter, kMaxReferences> references{};
    Measurement target{};
    double assumedHeight = 0, heightSigma = 0;
};

// The choice byte: the count less one in the low two bits, unless
// kCalibrationInvalidCount is set (count 0). A mode byte: kCalibrationRelative
// makes a reference after the first the first one plus its fields.
inline constexpr std::uint8_t kCalibrationCountBits = 0x03;
inline constexpr std::uint8_t kCalibrationInvalidCount = 0x04;
inline constexpr std::uint8_t kCalibrationRelative = 0x01;
enum CalibrationArgument : std::uint8_t { kCalibrationSetup, kCalibrationReferences, kCalibrationResult,
                                          kCalibrationFits, kCalibrationNoNull = 0xFF };

inline constexpr std::size_t kReferenceBytes = 1 + kRecordBytes<ReferenceEmitter>;
inline constexpr std::size_t kCalibrationTargetOffset =
    2 + kRecordBytes<CalibrationSetup> + kMaxReferences * kReferenceBytes;
inline constexpr std::size_t kCalibrationInputBytes =
    kCalibrationTargetOffset + kRecordBytes<Measurement> + 2 * kFieldBytes;

inline CalibrationInput decodeCalibration(const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint8_t> bytes(kCalibrationInputBytes, 0);
    std::memcpy(bytes.data(), data, size < kCalibrationInputBytes ? size : kCalibrationInputBytes);
    CalibrationInput input;
    input.choice = bytes[0];
    input.nullArgument = bytes[1];
    input.setup = decodeRecord<CalibrationSetup>(&bytes[2]);
    const std::uint8_t *reference = &bytes[2 + kRecordBytes<CalibrationSetup>];
    for (std::size_t i = 0; i < kMaxReferences; ++i, reference += kReferenceBytes) {
        input.modes[i] = reference[0];
        input.references[i] = decodeRecord<ReferenceEmitter>(reference + 1);
    }
    input.target = decodeRecord<Measurement>(&bytes[kCalibrationTargetOffset]);
    input.assumedHeight = decodeField(&bytes[kCalibrationTargetOffset + kRecordBytes<Measurement>]);
    input.heightSigma = decodeField(&bytes[kCalibrationTargetOffset + kRecordBytes<Measurement> + kFieldBytes]);
    return input;
}

inline std::vector<std::uint8_t> encodeCalibration(const CalibrationInput &input) {
    std::vector<std::uint8_t> bytes(kCalibrationInputBytes, 0);
    bytes[0] = input.choice;
    bytes[1] = input.nullArgument;
    encodeRecord(input.setup, &bytes[2]);
    std::uint8_t *reference = &bytes[2 + kRecordBytes<CalibrationSetup>];
    for (std::size_t i = 0; i < kMaxReferences; ++i, reference += kReferenceBytes) {
        reference[0] = input.modes[i];
        encodeRecord(input.references[i], reference + 1);
    }
    encodeRecord(input.target, &bytes[kCalibrationTargetOffset]);
    encodeField(input.assumedHeight, &bytes[kCalibrationTargetOffset + kRecordBytes<Measurement>]);
    encodeField(input.heightSigma, &bytes[kCalibrationTargetOffset + kRecordBytes<Measurement> + kFieldBytes]);
    return bytes;
}

// Sweeps the line and fix targets ask for: about 4000 cells, so that one call stays fast.
inline constexpr int kMaxRows = 1200;  // more than the rows reserved ahead
inline constexpr int kCellBudget = 4096;

struct Sweep {
    double upper;
    int steps;
};

// Follows lower, lower + step, ... as the library does, and lowers upper so
// that at most maxSteps steps fit. Bounds that are not finite and sweeps that
// stall are left as they are: the library has to end those itself.
inline Sweep bounded(double lower, double upper, double step, int maxSteps) {
    if (!std::isfinite(lower) || !std::isfinite(upper)) return {upper, 0};
    double value = lower;
    for (int steps = 0; steps < maxSteps; ++steps) {
        const double next = value + step;
        if (!(next <= upper) || next == value) return {upper, steps};
        value = next;
    }
    return {value, maxSteps};
}

// The area cut to at most kMaxRows rows and kCellBudget cells of the given step.
inline SearchArea boundedArea(SearchArea area, double step) {
    const Sweep rows = bounded(area.latMin, area.latMax, step, kMaxRows);
    area.latMax = rows.upper;
    area.lonMax = bounded(area.lonMin, area.lonMax, step, kCellBudget / (rows.steps + 1)).upper;
    return area;
}

// The argument passed as null, or nullptr for the others.
template <class AnyInput, class T>
T *unlessNull(const AnyInput &input, int argument, T *pointer) {
    return input.nullArgument == argument ? nullptr : pointer;
}

}  // namespace twostar::fuzz
