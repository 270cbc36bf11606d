/*
 * Copies a file's raw bytes through a string stream into one string; a file that does not open
 * gives nothing.
 */
#include "text_file.h"

#include <fstream>
#include <sstream>

namespace twostar::cli {

std::optional<std::string> readTextFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace twostar::cli
