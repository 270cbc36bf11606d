// Whole files read into memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace twostar::cli {

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path &path);

}  // namespace twostar::cli
