// The quick-look map: coastlines, graticule, both lines, places, legend and
// the enlarged views of fixes, drawn with cairo as PNG, SVG or PDF.
#pragma once

#include <optional>
#include <string>

#include "map_content.h"

namespace twostar::cli {

enum class ImageFormat { png, svg, pdf };

// From the file name's extension; nothing for any other.
std::optional<ImageFormat> imageFormatOf(const std::string &path);

// The encoded image. Throws IoFailure if cairo fails.
std::string drawMap(const MapContent &content, ImageFormat format);

}  // namespace twostar::cli
