// The quick-look map: coastlines, graticule, both lines, places, legend and
// the enlarged views of fixes, drawn with cairo as PNG, SVG or PDF.
#pragma once

#include <optional>
#include <string>

#include <vector>

#include "map_content.h"
#include "map_layout.h"

namespace twostar::cli {

enum class ImageFormat { png, svg, pdf };

constexpr double kScreenDpi = 96;  // what a page's pixels are at

// From the file name's extension; nothing for any other.
std::optional<ImageFormat> imageFormatOf(const std::string &path);

struct ImageSettings {
    PageSize size;
    double dpi = kScreenDpi;  // of a PNG: its pixels are the page's times dpi / kScreenDpi
};

// The encoded image. Throws IoFailure if cairo fails.
std::string drawMap(const MapContent &content, ImageFormat format, const ImageSettings &settings = {});

// The title's lines as the map wraps them to its width.
std::vector<std::string> titleLines(const MapContent &content, double width);

}  // namespace twostar::cli
