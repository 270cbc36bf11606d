/*
 * Tries three places in turn and returns the first that applies; only the installed folder is
 * tested, for its basemap, before it is chosen.
 */
#include "data_folder.h"

#include <cstdlib>

namespace twostar::cli {

std::filesystem::path dataFolder() {
    // An empty variable counts as unset.
    if (const char *variable = std::getenv(kDataVariable); variable && *variable) return variable;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = program.parent_path() / TWOSTAR_RELATIVE_DATA_DIR;
        if (std::filesystem::is_directory(installed / "basemap", error)) return installed.lexically_normal();
    }
    return TWOSTAR_DATA_BUILD_DIR;
}

}  // namespace twostar::cli
