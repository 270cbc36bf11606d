// Output that appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace twostar::cli {

// Writes content to path by way of a temporary file in the same folder that
// is renamed into place once complete, so a failure leaves no partial file.
// "-" writes to standard output. Throws IoFailure.
void writeOutput(const std::string &path, std::string_view content);

// The extension of a file name in lower case, with its dot: ".png"; empty without one.
std::string extensionOf(const std::string &path);

}  // namespace twostar::cli
