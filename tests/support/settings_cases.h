// Settings the fix exports are compared over besides the standard ones.
#pragma once

#include "twostar.h"

namespace twostar::testing {

struct SettingsCase {
    const char *name;
    const FixSettings *settings;  // null: the standard settings
};

// The standard grid with satellites at least 20 degrees up.
inline constexpr FixSettings kMasked = {{-60, 60, 0, 150, 0.1, 0.3}, 20};
// A grid of its own: another area and other steps, without the shared tables.
inline constexpr FixSettings kOwnGrid = {{-70, 70, -140, 60, 0.2, 0.5}, 0};

}  // namespace twostar::testing
