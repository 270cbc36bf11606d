// Where the tool's map data lies: the base map, the populated places and the
// browser map library, installed with it (share/twostar) or in the build tree.
#pragma once

#include <filesystem>

namespace twostar::cli {

// Overrides where the data is looked for.
inline constexpr const char *kDataVariable = "TWOSTAR_DATA";

// The variable's folder if set, else the one installed beside the program,
// else the build tree's.
std::filesystem::path dataFolder();

}  // namespace twostar::cli
