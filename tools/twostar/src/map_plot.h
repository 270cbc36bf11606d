// The quick-look map: coastlines, graticule, both lines, places and legend,
// drawn with cairo as PNG, SVG or PDF.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "coastlines.h"
#include "situation.h"
#include "solve.h"

namespace twostar::cli {

enum class ImageFormat { png, svg, pdf };

// From the file name's extension; nothing for any other.
std::optional<ImageFormat> imageFormatOf(const std::string &path);

// What the enlarged view of a fix shows besides its ellipse: both lines to
// first order around it, and one standard deviation either side.
struct FixDetail {
    const Place *fix = nullptr;  // a fix of the situation, with its quality
    SurfaceJacobian gradients{};  // of the residuals at the fix, per metre east and north
    double tdoaSpreadMeters = 0, fdoaSpreadHertz = 0;  // the residuals' change one deviation away
};

struct MapContent {
    const Situation *situation = nullptr;
    // The lines one standard deviation either side of each measurement.
    std::vector<TracedLine> tdoaSpread, fdoaSpread;
    // Fixes whose ellipse may be too small for the map; the map enlarges those.
    std::vector<FixDetail> fixDetails;
    const Coastlines *coastlines = nullptr;  // null: drawn without
};

// The lines and places with a margin around them.
LonLatBox mapExtent(const Situation &situation);

// The encoded image. Throws IoFailure if cairo fails.
std::string drawMap(const MapContent &content, ImageFormat format);

}  // namespace twostar::cli
