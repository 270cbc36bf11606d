/*
 * Runs a drawing callback on a cairo surface of the chosen format and collects the encoded bytes
 * in a string. SVG and PDF stream their bytes into it as cairo produces them, while PNG is drawn
 * in memory and encoded afterwards.
 */
#include "image_output.h"

#include <cmath>

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include "failures.h"

namespace twostar::cli {

namespace {

// The closure is encodeImage's string, which must outlive the surface; cairo may call this many
// times.
cairo_status_t appendTo(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string encodeImage(ImageFormat format, double width, double height, const std::function<void(cairo_t *)> &draw,
                        const std::string &what, double pngZoom) {
    std::string encoded;
    cairo_surface_t *surface = nullptr;
    switch (format) {
        case ImageFormat::png:
            // Rounded up so that no part is cut off: a width of 100.3 at zoom 2 gives 201 pixels.
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * pngZoom)),
                                                 static_cast<int>(std::ceil(height * pngZoom)));
            break;
        case ImageFormat::svg: surface = cairo_svg_surface_create_for_stream(appendTo, &encoded, width, height); break;
        case ImageFormat::pdf: surface = cairo_pdf_surface_create_for_stream(appendTo, &encoded, width, height); break;
    }
    cairo_t *cr = cairo_create(surface);
    if (format == ImageFormat::png) cairo_scale(cr, pngZoom, pngZoom);
    draw(cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (format == ImageFormat::png && status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png_stream(surface, appendTo, &encoded);
    // Finishing writes the rest of an SVG or PDF, so it must precede both the last status check
    // and the return.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw IoFailure("drawing " + what + " failed: " + cairo_status_to_string(status));
    return encoded;
}

}  // namespace twostar::cli
