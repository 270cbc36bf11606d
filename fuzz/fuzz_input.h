// The byte layout the fuzz targets read and the seed generator writes: a
// choice byte, a null-argument byte, then every field of Records as a tag
// byte and eight value bytes. Missing bytes read as zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

inline Input decode(const std::uint8_t *data, std::size_t size) {
    std::uint8_t bytes[kInputBytes] = {};
    std::memcpy(bytes, data, size < kInputBytes ? size : kInputBytes);
    Input input;
    input.choice = bytes[0];
    input.nullArgument = bytes[1];
    double fields[kFieldCount];
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::uint8_t *field = bytes + 2 + i * kFieldBytes;
        if ((field[0] & 0xF0) == kSpecialTag)
            fields[i] = kSpecialValues[field[0] & 0x0F];
        else
            std::memcpy(&fields[i], field + 1, sizeof(double));
    }
    std::memcpy(&input.records, fields, sizeof fields);
    return input;
}

inline std::vector<std::uint8_t> encode(const Input &input) {
    std::vector<std::uint8_t> bytes(kInputBytes, 0);
    bytes[0] = input.choice;
    bytes[1] = input.nullArgument;
    double fields[kFieldCount];
    std::memcpy(fields, &input.records, sizeof fields);
    for (std::size_t i = 0; i < kFieldCount; ++i)
        std::memcpy(&bytes[2 + i * kFieldBytes + 1], &fields[i], sizeof(double));
    return bytes;
}

// The argument passed as null, or nullptr for the others.
template <class T>
T *unlessNull(const Input &input, int argument, T *pointer) {
    return input.nullArgument == argument ? nullptr : pointer;
}

}  // namespace twostar::fuzz
