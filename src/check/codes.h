// The codes of TwoStar_CHECK, each with its name, severity, unit and the
// sentence TwoStar_EXPLAIN writes for it: one table, so that every host shows
// the library's own words.
#pragma once

#include <optional>
#include <span>

#include "twostar.h"

namespace twostar {

// The unit of a finding's value and limit.
enum class Unit { Count, Metres, Seconds, Hertz, MetresPerSecond, Degrees };

struct CodeEntry {
    int code;
    const char *name;     // the macro after TWOSTAR_CHECK_ in lower camel case
    int severity;         // TWOSTAR_SEVERITY_*
    Unit unit;
    // {subject}, {value}, {limit} and {fit} (the unit the value fits, or
    // nothing) are filled in; {a|b} reads a when value < limit, else b.
    const char *sentence;
    const char *subject;
};

// The entry of a code, or nullptr for a code not defined.
const CodeEntry *entryOf(int code);

// What a check gives: a finding, or none.
using Finding = std::optional<CheckFinding>;

// A finding of code, with the code's severity.
CheckFinding findingOf(int code, double value, double limit, int fitsAs = 0);

// 10^power.
double powerOfTen(int power);

// The first of powers p whose scale 10^p makes the value pass (passes(10^p)
// is true when value * 10^p would), or 0.
template <class Passes>
int fittingPower(std::span<const int> powers, Passes passes) {
    for (int p : powers)
        if (passes(powerOfTen(p))) return p;
    return 0;
}

}  // namespace twostar
