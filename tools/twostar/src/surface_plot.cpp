/*
 * Draws a correlation surface as a heat map with axes, a colour bar and its peak marked, and
 * converts the same data to and from JSON. surfacePlotOf checks a document field by field and
 * throws BadInput at the first fault, so the drawing code can rely on positive steps and a full
 * grid. Values lie bin by bin, with the lags of one bin side by side, and every loop here uses
 * that order. drawSurface passes drawSurfaceOn to encodeImage, which supplies the Cairo context;
 * later layers there cover earlier ones.
 */
#include "surface_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "failures.h"
#include "image_output.h"
#include "map_style.h"

namespace twostar::cli {

namespace {

constexpr double kPlotWidth = 720, kPlotHeight = 480;  // of the heat map, pixels
// Margins around the plot, in pixels. The right one holds the colour bar with its gap and labels,
// so it must grow if those do.
constexpr double kLeft = 90, kRight = 110, kTop = 56, kBottom = 64;
constexpr double kAxisFontSize = 13, kTitleFontSize = 16, kTickLength = 6;
constexpr double kPeakMarkRadius = 9, kPeakMarkWidth = 2.2;
constexpr double kColourBarWidth = 18, kColourBarGap = 24;
constexpr int kTicks = 6;  // about this many along each axis
constexpr double kDecibelRange = 30;  // the colours span this far below the surface's highest cell
constexpr const char *kFont = "DejaVu Sans";
constexpr Rgb kPeakColour = {1, 0.1, 0.1};

// A perceptually even dark-to-light ramp (close to viridis), by stops.
constexpr std::array<Rgb, 5> kRamp = {{{0.267, 0.005, 0.329},
                                       {0.229, 0.322, 0.546},
                                       {0.128, 0.567, 0.551},
                                       {0.369, 0.789, 0.383},
                                       {0.993, 0.906, 0.144}}};

// Values outside 0 to 1 take the end colours. 0.6 gives x = 2.4, so the colour lies 0.4 of the way
// from stop 2 to stop 3.
Rgb rampAt(double v) {
    const double x = std::clamp(v, 0.0, 1.0) * (kRamp.size() - 1);
    // The cap keeps i + 1 inside the ramp: v = 1 gives x = 4, which becomes i = 3 with w = 1, the
    // last stop.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(x), kRamp.size() - 2);
    const double w = x - static_cast<double>(i);
    const Rgb &a = kRamp[i], &b = kRamp[i + 1];
    return {a.r + w * (b.r - a.r), a.g + w * (b.g - a.g), a.b + w * (b.b - a.b)};
}

// A round step giving about kTicks ticks over span: 1, 2 or 5 times a power of ten.
double tickStep(double span) {
    // A span of 100 gives raw = 16.7 and power = 10; 10 is too small, so the step is 20. The span
    // must be above zero for the logarithm.
    const double raw = span / kTicks, power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    // Reached when raw is over five times the power: a span of 48 gives raw = 8, and the step
    // becomes 10.
    return 10 * power;
}

std::string numberText(double v, double step) {
    char text[32];
    // Just enough decimals to tell ticks apart: a step of 0.05 gives 2, a step of 20 gives 0. The
    // small addition keeps a power of ten such as 0.1 from being rounded down to one decimal too
    // many.
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // Adding steps up can leave a tiny remainder where zero belongs; it is printed as 0 rather
    // than as "-0.0".
    std::snprintf(text, sizeof text, "%.*f", decimals, std::abs(v) < step / 1e6 ? 0.0 : v);
    return text;
}

// alignX is the share of the text's width left of x: 0 starts the text there, 0.5 centres it, 1
// ends it there. y is the baseline.
void showText(cairo_t *cr, const std::string &s, double x, double y, double alignX, double size) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

// Maps values to pixels linearly. to may be less than from, as on the vertical axis, because
// Cairo's y grows downwards; first and last must differ.
struct Axis {
    double first, last;  // the values at the plot's two ends
    double from, to;     // in pixels
    double at(double v) const { return from + (v - first) / (last - first) * (to - from); }
};

// The colour of a cell: its level below the highest, over kDecibelRange.
double shade(float value, float top) {
    // Zero has no logarithm and takes the darkest colour. Written as negations, the tests catch
    // NaN as well.
    if (!(value > 0) || !(top > 0)) return 0;
    // The highest cell gives 1, and a tenth of it, 20 dB down, gives 1 - 20/30 = 0.33. Cells more
    // than 30 dB down come out negative, which rampAt clamps to the darkest colour.
    return 1 + 20 * std::log10(value / top) / kDecibelRange;
}

// Paints one pixel per cell into an image of its own, then stretches that over the plot area.
void drawHeat(cairo_t *cr, const Surface &s, const Axis &x, const Axis &y) {
    const float top = *std::max_element(s.values.begin(), s.values.end());
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.lags, s.bins);
    // Cairo sets the length of a row in bytes, so rows are found by byte offset before the pointer
    // becomes one to pixels.
    const int stride = cairo_image_surface_get_stride(image);
    unsigned char *data = cairo_image_surface_get_data(image);
    for (int bin = 0; bin < s.bins; ++bin)
        for (int lag = 0; lag < s.lags; ++lag) {
            const Rgb c = rampAt(shade(s.values[static_cast<std::size_t>(bin) * s.lags + lag], top));
            // Row 0 at the top: the highest frequency bin.
            auto *pixel = reinterpret_cast<std::uint32_t *>(data + (s.bins - 1 - bin) * stride) + lag;
            *pixel = static_cast<std::uint32_t>(c.r * 255) << 16 | static_cast<std::uint32_t>(c.g * 255) << 8 |
                     static_cast<std::uint32_t>(c.b * 255);
        }
    // Cairo must be told that the pixels were written directly, or it may go on using what it had
    // cached.
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_rectangle(cr, x.from, y.to, x.to - x.from, y.from - y.to);
    cairo_clip(cr);
    cairo_translate(cr, x.from, y.to);
    // From here one unit is one cell: with 360 lags, each is 720 / 360 = 2 pixels wide.
    cairo_scale(cr, (x.to - x.from) / s.lags, (y.from - y.to) / s.bins);
    cairo_set_source_surface(cr, image, 0, 0);
    // Nearest keeps each cell a sharp block instead of blending neighbours. The filter belongs to
    // the current source, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

void drawTicks(cairo_t *cr, const Axis &a, bool across, double other) {
    const double step = tickStep(std::abs(a.last - a.first));
    const double low = std::min(a.first, a.last), high = std::max(a.first, a.last);
    // Starts at the first multiple of the step inside the axis: low = -7 with a step of 5 gives
    // -5. The slack at the end keeps a tick that falls on the upper end despite rounding in the
    // sum.
    for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step) {
        const double p = a.at(v);
        if (across) {
            cairo_move_to(cr, p, other);
            cairo_line_to(cr, p, other + kTickLength);
            cairo_stroke(cr);
            showText(cr, numberText(v, step), p, other + kTickLength + kAxisFontSize + 2, 0.5, kAxisFontSize);
        } else {
            cairo_move_to(cr, other, p);
            cairo_line_to(cr, other - kTickLength, p);
            cairo_stroke(cr);
            // Right-aligned against the tick, and lowered by a third of the font size so that the
            // digits sit level with it.
            showText(cr, numberText(v, step), other - kTickLength - 4, p + kAxisFontSize / 3, 1, kAxisFontSize);
        }
    }
}

void drawColourBar(cairo_t *cr, double x, double top, double bottom, double highest) {
    // The gradient runs upwards, so stop 0, the darkest, is at the bottom. Colours are linear in
    // decibels, as in shade, so equal heights on the bar are equal steps in level.
    cairo_pattern_t *ramp = cairo_pattern_create_linear(0, bottom, 0, top);
    for (std::size_t i = 0; i < kRamp.size(); ++i)
        cairo_pattern_add_color_stop_rgb(ramp, static_cast<double>(i) / (kRamp.size() - 1), kRamp[i].r, kRamp[i].g,
                                         kRamp[i].b);
    cairo_rectangle(cr, x, top, kColourBarWidth, bottom - top);
    cairo_set_source(cr, ramp);
    cairo_fill(cr);
    cairo_pattern_destroy(ramp);
    // The ramp is still the source at this point; without this the labels would be drawn in its
    // colours.
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", highest);
    showText(cr, text, x, top - 8, 0, kAxisFontSize);
    std::snprintf(text, sizeof text, "-%.0f dB", kDecibelRange);
    showText(cr, text, x, bottom + kAxisFontSize + 4, 0, kAxisFontSize);
}

void drawSurfaceOn(cairo_t *cr, const SurfacePlot &plot) {
    const Surface &s = plot.surface;
    constexpr double kMicro = 1e6;
    // Cells are centred on their values: the plot reaches half a cell beyond the first and last.
    const Axis x{(s.dtoFirstSeconds - s.dtoStepSeconds / 2) * kMicro,
                 (s.dtoFirstSeconds + (s.lags - 0.5) * s.dtoStepSeconds) * kMicro, kLeft, kLeft + kPlotWidth};
    // The pixel ends are swapped against x's: the lowest frequency belongs at the bottom, where y
    // is largest. drawHeat flips its rows to match.
    const Axis y{s.dfoFirstHertz - s.dfoStepHertz / 2, s.dfoFirstHertz + (s.bins - 0.5) * s.dfoStepHertz,
                 kTop + kPlotHeight, kTop};
    cairo_set_source_rgb(cr, kPaper.r, kPaper.g, kPaper.b);
    cairo_paint(cr);
    // Comes before the frame and ticks, so that the frame's line lies over the edge cells.
    drawHeat(cr, s, x, y);

    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    cairo_set_line_width(cr, kFrameWidth);
    cairo_rectangle(cr, x.from, y.to, x.to - x.from, y.from - y.to);
    cairo_stroke(cr);
    drawTicks(cr, x, true, y.from);
    drawTicks(cr, y, false, x.from);
    showText(cr, "time difference (µs), via satellite 2 minus via 1", (x.from + x.to) / 2, y.from + 48, 0.5,
             kAxisFontSize);
    cairo_save(cr);
    // Moving the origin to the label's centre first makes the quarter turn pivot there, and the
    // text reads upwards. The restore undoes both for what follows.
    cairo_translate(cr, 24, (y.from + y.to) / 2);
    cairo_rotate(cr, -M_PI / 2);
    showText(cr, "frequency difference (Hz)", 0, 0, 0.5, kAxisFontSize);
    cairo_restore(cr);
    // The 16 pixels leave room for the highest value, which is written above the bar.
    drawColourBar(cr, x.to + kColourBarGap, y.to + 16, y.from, *std::max_element(s.values.begin(), s.values.end()));

    // The peak is placed by its own coordinates, so it may lie between cell centres and does not
    // shift when the surface has been reduced.
    const double px = x.at(plot.peakDtoSeconds * kMicro), py = y.at(plot.peakDfoHertz);
    cairo_set_source_rgb(cr, kPeakColour.r, kPeakColour.g, kPeakColour.b);
    cairo_set_line_width(cr, kPeakMarkWidth);
    // Drawing text leaves a current point behind, and cairo_arc would join it to the circle with a
    // stray line.
    cairo_new_path(cr);
    cairo_arc(cr, px, py, kPeakMarkRadius, 0, 2 * M_PI);
    cairo_move_to(cr, px - 2 * kPeakMarkRadius, py);
    cairo_line_to(cr, px + 2 * kPeakMarkRadius, py);
    cairo_move_to(cr, px, py - 2 * kPeakMarkRadius);
    cairo_line_to(cr, px, py + 2 * kPeakMarkRadius);
    cairo_stroke(cr);

    char title[200];
    std::snprintf(title, sizeof title, "%s: peak at %.4f µs, %.4f Hz, coherence %.3f", plot.label.c_str(),
                  plot.peakDtoSeconds * kMicro, plot.peakDfoHertz, plot.peakCoherence);
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    showText(cr, title, x.from, 30, 0, kTitleFontSize);
}

double numberField(const Json &object, const char *key, const std::string &where) {
    const auto found = object.find(key);
    // The tests run in this order so that the value is read only once it is known to be there and
    // to be a number.
    if (found == object.end() || !found->is_number() || !std::isfinite(found->get<double>()))
        throw BadInput(where + ": field \"" + key + "\" must be a finite number");
    return found->get<double>();
}

}  // namespace

// Shrinks the surface to at most lags x bins cells by merging blocks, each side by its own whole
// factor. Both limits must be at least 1.
Surface reducedSurface(const Surface &s, int lags, int bins) {
    // Rounded up, so the result never exceeds the limit: 1000 lags with a limit of 300 give blocks
    // of 4 and 250 reduced lags.
    const int lagBlock = (s.lags + lags - 1) / lags, binBlock = (s.bins + bins - 1) / bins;
    if (lagBlock <= 1 && binBlock <= 1) return s;
    Surface r = s;
    r.lags = (s.lags + lagBlock - 1) / lagBlock;
    r.bins = (s.bins + binBlock - 1) / binBlock;
    r.values.assign(static_cast<std::size_t>(r.lags) * r.bins, 0.0f);
    for (int bin = 0; bin < s.bins; ++bin)
        for (int lag = 0; lag < s.lags; ++lag) {
            float &cell = r.values[static_cast<std::size_t>(bin / binBlock) * r.lags + lag / lagBlock];
            // The highest cell of a block stands for it, so a narrow peak keeps its height; an
            // average would flatten it. Cells start at 0, which is therefore the lowest value a
            // reduced cell can have.
            cell = std::max(cell, s.values[static_cast<std::size_t>(bin) * s.lags + lag]);
        }
    // Each reduced cell stands for its block: its centre, the block's.
    r.dtoStepSeconds = s.dtoStepSeconds * lagBlock;
    r.dfoStepHertz = s.dfoStepHertz * binBlock;
    // With blocks of 4, the first covers cells 0 to 3, whose centre is 1.5 steps past the first
    // value. A last block that is only partly filled still counts as a full one.
    r.dtoFirstSeconds = s.dtoFirstSeconds + s.dtoStepSeconds * (lagBlock - 1) / 2.0;
    r.dfoFirstHertz = s.dfoFirstHertz + s.dfoStepHertz * (binBlock - 1) / 2.0;
    return r;
}

// Writes the keys that surfacePlotOf reads, so a change to one needs the same change in the other.
Json toJson(const SurfacePlot &p) {
    const Surface &s = p.surface;
    return {{"surface",
             {{"label", p.label},
              {"lags", s.lags},
              {"bins", s.bins},
              {"dtoFirstSeconds", s.dtoFirstSeconds},
              {"dtoStepSeconds", s.dtoStepSeconds},
              {"dfoFirstHertz", s.dfoFirstHertz},
              {"dfoStepHertz", s.dfoStepHertz},
              {"values", s.values}}},
            {"peak", {{"dtoSeconds", p.peakDtoSeconds}, {"dfoHertz", p.peakDfoHertz}, {"coherence", p.peakCoherence}}}};
}

SurfacePlot surfacePlotOf(const Json &document, const std::string &where) {
    // Each contains comes before the matching [] because looking up a missing key in a const
    // document is not allowed.
    if (!document.is_object() || !document.contains("surface") || !document["surface"].is_object() || !document.contains("peak") ||
        !document["peak"].is_object())
        throw BadInput(where + ": a surface file holds the objects \"surface\" and \"peak\"");
    const Json &j = document["surface"], &peak = document["peak"];
    const std::string at = where + ": \"surface\"";
    SurfacePlot p;
    // The label is optional: when missing or not a string, it stays empty and raises no error.
    if (j.contains("label") && j["label"].is_string()) p.label = j["label"].get<std::string>();
    Surface &s = p.surface;
    const double lags = numberField(j, "lags", at), bins = numberField(j, "bins", at);
    // Checked while still doubles, since converting one that does not fit an int is undefined. The
    // upper limits also bound how many values a file can demand.
    if (lags < 1 || bins < 1 || lags > kMostFileLags * 64 || bins > kMostFileBins * 64 || lags != std::floor(lags) ||
        bins != std::floor(bins))
        throw BadInput(at + ": fields \"lags\" and \"bins\" must be whole numbers of cells");
    s.lags = static_cast<int>(lags);
    s.bins = static_cast<int>(bins);
    s.dtoFirstSeconds = numberField(j, "dtoFirstSeconds", at);
    s.dtoStepSeconds = numberField(j, "dtoStepSeconds", at);
    s.dfoFirstHertz = numberField(j, "dfoFirstHertz", at);
    s.dfoStepHertz = numberField(j, "dfoStepHertz", at);
    if (!(s.dtoStepSeconds > 0) || !(s.dfoStepHertz > 0))
        throw BadInput(at + ": fields \"dtoStepSeconds\" and \"dfoStepHertz\" must be positive");
    const auto values = j.find("values");
    // The count must match exactly, as cells are later found by bin * lags + lag with no further
    // check. Widening before the multiplication keeps the product from overflowing an int.
    if (values == j.end() || !values->is_array() || values->size() != static_cast<std::size_t>(s.lags) * s.bins)
        throw BadInput(at + ": field \"values\" must hold lags x bins numbers");
    for (const Json &v : *values) {
        if (!v.is_number()) throw BadInput(at + ": field \"values\" must hold numbers");
        s.values.push_back(v.get<float>());
    }
    p.peakDtoSeconds = numberField(peak, "dtoSeconds", where + ": \"peak\"");
    p.peakDfoHertz = numberField(peak, "dfoHertz", where + ": \"peak\"");
    p.peakCoherence = numberField(peak, "coherence", where + ": \"peak\"");
    return p;
}

// The image size is the plot plus its margins: 90 + 720 + 110 = 920 by 56 + 480 + 64 = 600.
std::string drawSurface(const SurfacePlot &plot, ImageFormat format) {
    return encodeImage(format, kLeft + kPlotWidth + kRight, kTop + kPlotHeight + kBottom,
                       [&](cairo_t *cr) { drawSurfaceOn(cr, plot); }, "the surface");
}

}  // namespace twostar::cli
