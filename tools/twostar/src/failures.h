// The two ways a command fails, each with its own exit code.
#pragma once

#include <stdexcept>

namespace twostar::cli {

inline constexpr int kExitFailure = 1;   // input unreadable, output unwritable
inline constexpr int kExitBadInput = 2;  // bad arguments or a bad scenario
inline constexpr int kExitNoSolution = 3;  // the fix ran and found no primary solution

// Something the user can correct in the arguments or the scenario.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something the environment refused: a file that cannot be read or written.
struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace twostar::cli
