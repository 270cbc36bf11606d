// Output that appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace twostar::cli {

// Writes content to path by way of a temporary file in the same folder that
// is renamed into place once complete, so a failure leaves no partial file.
// "-" writes to standard output. Throws IoFailure.
void writeOutput(const std::string &path, std::string_view content);

}  // namespace twostar::cli
