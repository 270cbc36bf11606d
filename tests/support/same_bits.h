// Equality to the last bit, which == is not: it takes -0 for 0 and no NaN
// for itself. For doubles and records made only of doubles (no padding).
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "twostar.h"

namespace twostar::testing {

template <class Record>
bool sameBits(const Record &a, const Record &b) {
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % sizeof(double) == 0);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A row array as handed out against the rows expected.
inline bool sameRows(const std::vector<LineRow> &expected, const LineRow *rows, int count) {
    if (static_cast<std::size_t>(count) != expected.size()) return false;
    for (int i = 0; i < count; ++i)
        if (!sameBits(expected[i], rows[i])) return false;
    return true;
}

}  // namespace twostar::testing
