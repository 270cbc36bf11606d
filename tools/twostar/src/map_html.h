// The browser map: one self-contained HTML file that works offline, with
// Leaflet and its style sheet inlined and the base map as vector layers
// clipped to the map's extent, so that the file stays small.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json_fields.h"
#include "map_content.h"

namespace twostar::cli {

struct BrowserLibrary {
    std::string script, styleSheet;
};

// Leaflet from the data folder's web/; nothing when it is missing.
std::optional<BrowserLibrary> loadBrowserLibrary(const std::filesystem::path &dataFolder);

// The style sheet with every url(...) it names replaced by none: the page
// must ask for nothing, and the images are only the layer control's icon.
std::string withoutUrls(std::string styleSheet);

// Text for a <script> element: "</script" written "<\/script" so that nothing in it ends the element.
std::string inScript(std::string text);

// What the page draws, in the map's longitudes, positions as [lon, lat]:
// {"title", "extent", "countries": [{"name", "rings"}], "lines", "spread",
// "places": [{"kind", "name", "position", "attributes"}], "outlines", "credit"}.
Json browserMapData(const MapContent &content, const LonLatBox &extent);

// The page.
std::string drawBrowserMap(const MapContent &content, const BrowserLibrary &library);

}  // namespace twostar::cli
