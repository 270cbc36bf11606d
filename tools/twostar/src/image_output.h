// A drawing encoded as PNG, SVG or PDF with cairo.
#pragma once

#include <functional>
#include <string>

#include <cairo.h>

#include "map_plot.h"

namespace twostar::cli {

// Calls draw on a surface of width x height pixels (points in SVG and PDF)
// and returns the encoded file; a PNG has pngZoom times the pixels, drawn to
// the same scale. Throws IoFailure, naming what, if cairo fails.
std::string encodeImage(ImageFormat format, double width, double height, const std::function<void(cairo_t *)> &draw,
                        const std::string &what, double pngZoom = 1);

}  // namespace twostar::cli
