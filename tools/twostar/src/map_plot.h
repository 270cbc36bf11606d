// The quick-look map: coastlines, graticule, both lines, places and legend,
// drawn with cairo as PNG, SVG or PDF.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coastlines.h"
#include "situation.h"

namespace twostar::cli {

enum class ImageFormat { png, svg, pdf };

// From the file name's extension; nothing for any other.
std::optional<ImageFormat> imageFormatOf(const std::string &path);

struct MapContent {
    const Situation *situation = nullptr;
    // The lines one standard deviation either side of each measurement.
    std::vector<TracedLine> tdoaSpread, fdoaSpread;
    const Coastlines *coastlines = nullptr;  // null: drawn without
};

// The lines and places with a margin around them.
LonLatBox mapExtent(const Situation &situation);

// The encoded image. Throws IoFailure if cairo fails.
std::string drawMap(const MapContent &content, ImageFormat format);

}  // namespace twostar::cli
