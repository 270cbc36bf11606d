/*
 * Builds the browser map as a single HTML string. browserMapData turns the situation into JSON
 * whose positions are [lon, lat], and drawBrowserMap embeds that JSON beside Leaflet, the styles
 * and a script which reads it back and swaps each pair to Leaflet's [lat, lon]. The small
 * functions ahead of them make the JSON of rings, lines, places and outlines, so the keys they
 * write and the names the script reads have to change together. Text passes through escapeHtml,
 * withoutUrls or inScript on its way into the page, according to where it lands.
 */
#include "map_html.h"

#include <cmath>
#include <cstdio>

#include "error_outlines.h"
#include "line_formats.h"
#include "map_layout.h"
#include "map_style.h"
#include "text_file.h"

namespace twostar::cli {

namespace {

// Degrees of the base map's positions in the page: about ten metres, finer
// than its 1:10m data, and a third of the file's size at full precision.
constexpr double kBaseMapStep = 1e-4;

// Expects channels from 0 to 1 and scales them to 0..255: 0.5 gives 127.5, which rounds to 128 and
// prints as 80.
std::string hex(const Rgb &c) {
    // Exactly '#', six digits and the terminator. A channel above 1 could need a third digit, and
    // snprintf would then cut off the end of the text.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    return text;
}

// Rounds to the nearest multiple of step, in degrees: 12.34567 with step 1e-4 becomes 123457
// steps, so 12.3457. Longitude goes first, which the script's at() relies on.
Json position(double lon, double lat, double step) { return {std::round(lon / step) * step, std::round(lat / step) * step}; }

// Used for closed rings and for open branches alike: the points keep their order and no closing
// point is added, since the script picks polygon or polyline itself.
Json ringJson(const Ring &ring, double step) {
    Json positions = Json::array();
    for (const LonLat &p : ring) positions.push_back(position(p.lon, p.lat, step));
    return positions;
}

// Clips ring by ring, because a country may have many rings and only some of them reach into the
// extent. A clipped ring with fewer than three points encloses nothing and is dropped.
Json countriesJson(const BaseMap &base, const LonLatBox &extent) {
    Json countries = Json::array();
    for (const Shape &country : base.countries) {
        Json rings = Json::array();
        for (const Ring &ring : country.rings)
            if (Ring clipped = clippedToBox(ring, extent); clipped.size() >= 3) rings.push_back(ringJson(clipped, kBaseMapStep));
        // A country with no ring left inside the extent is omitted altogether, so the page carries
        // no empty shapes.
        if (!rings.empty()) countries.push_back({{"name", country.name}, {"rings", rings}});
    }
    return countries;
}

// Branches stay separate lists so that the page doesn't join one to the next with a stroke. The
// step of 1e-9 degrees is about a tenth of a millimetre, so rounding doesn't show at any zoom. The
// id becomes part of the line's CSS class.
Json lineJson(const TracedLine &line, const Rgb &colour) {
    Json branches = Json::array();
    for (const Branch &branch : line.branches) branches.push_back(ringJson(branch, 1e-9));
    return {{"id", line.id}, {"name", line.name}, {"colour", hex(colour)}, {"branches", branches}};
}

// The script looks up the marker's drawing by kind and also compares kind with 'emitter' and
// 'primaryFix', so the strings from kindName must match the keys of its marks table.
Json placeJson(const Place &place) {
    return {{"kind", kindName(place.kind)},
            {"name", place.name},
            {"position", position(place.point.lon, place.point.lat, 1e-9)},
            {"attributes", placeAttributes(place)}};
}

// Gives an empty array for a place without a usable ellipse, so the caller can append the result
// for stations and fixes alike.
Json outlinesJson(const Place &place) {
    Json outlines = Json::array();
    // Has to come before quality is dereferenced below: hasEllipse is also the test that quality
    // is there.
    if (!hasEllipse(place)) return outlines;
    const FixQuality &q = *place.quality;
    outlines.push_back({{"kind", "ellipse"},
                        {"name", place.name + " 1σ ellipse"},
                        {"ring", ringJson(outlineAround(place.point, q.semiMajor, q.semiMinor, q.orientation), 1e-9)}});
    // A circle is an ellipse with equal semi-axes, so the orientation makes no difference and 0
    // will do. The script tells this outline from the ellipse by its kind and draws it dotted and
    // unfilled.
    outlines.push_back({{"kind", "cep50"},
                        {"name", place.name + " CEP50"},
                        {"ring", ringJson(outlineAround(place.point, q.cep50, q.cep50, 0), 1e-9)}});
    return outlines;
}

// Draws the data with Leaflet: one layer group per kind, a layer control to
// switch them, a scale, the position under the cursor, a popup per thing
// drawn. It marks the page ready and where the primary fix landed, for tests.
constexpr const char *kPageScript = R"JS(
(function () {
  const data = JSON.parse(document.getElementById('twostar-data').textContent);
  const map = L.map('map', {zoomSnap: 0.25, preferCanvas: false});
  map.attributionControl.setPrefix('Leaflet');
  map.attributionControl.addAttribution(data.credit);
  const at = p => [p[1], p[0]];
  const escape = s => String(s).replace(/[&<>"]/g, c => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'}[c]));
  const table = (title, attributes) => '<b>' + escape(title) + '</b><table>' +
    Object.entries(attributes).map(([k, v]) => '<tr><td>' + escape(k) + '</td><td>' + escape(v === null ? '–' : v) +
    '</td></tr>').join('') + '</table>';
  const overlays = {};
  const group = name => (overlays[name] = L.layerGroup().addTo(map));

  const countries = group('Countries');
  for (const c of data.countries)
    L.polygon(c.rings.map(r => r.map(at)), {className: 'twostar-country', color: data.style.border, weight: 0.7,
      fillColor: data.style.land, fillOpacity: 1}).bindTooltip(escape(c.name), {sticky: true}).addTo(countries);
  const thin = l => l.id.startsWith('measurement');

  const spread = group('Lines ±1σ');
  for (const s of data.spread)
    L.polyline(s.branches.map(b => b.map(at)), {className: 'twostar-spread-' + s.id, color: s.colour, weight: 1.4,
      dashArray: '6 4', opacity: 0.7}).bindPopup(escape(s.name + ', one standard deviation off')).addTo(spread);

  const lines = group('Lines');
  for (const l of data.lines)
    L.polyline(l.branches.map(b => b.map(at)), {className: 'twostar-' + l.id, color: l.colour, weight: thin(l) ? 1.4 : 3})
      .bindPopup(escape(l.name)).addTo(lines);

  const outlines = group('Ellipses and CEP50');
  for (const o of data.outlines)
    L.polygon(o.ring.map(at), o.kind === 'cep50'
      ? {className: 'twostar-cep50', color: data.style.ellipse, weight: 1.3, dashArray: '2 3', fill: false}
      : {className: 'twostar-ellipse', color: data.style.ellipse, weight: 1.8, fillOpacity: 0.3})
      .bindPopup(escape(o.name)).addTo(outlines);

  const marks = {
    station: '<polygon points="9,1 17,16 1,16" fill="#ffffff" stroke="#1f1f24" stroke-width="1.2"/>',
    reference: '<rect x="3" y="3" width="12" height="12" fill="' + data.style.reference + '" stroke="#1f1f24"/>',
    emitter: '<path d="M3 3 L15 15 M3 15 L15 3" stroke="#1f1f24" stroke-width="2.4"/>',
    primaryFix: '<polygon points="9,0 11.6,6.4 18,6.9 13.1,11 14.6,17.5 9,14 3.4,17.5 4.9,11 0,6.9 6.4,6.4" fill="' +
      data.style.primary + '" stroke="#1f1f24"/>',
    secondaryFix: '<polygon points="9,0 11.6,6.4 18,6.9 13.1,11 14.6,17.5 9,14 3.4,17.5 4.9,11 0,6.9 6.4,6.4" fill="' +
      data.style.secondary + '" stroke="#1f1f24"/>',
    singleFix: '<circle cx="9" cy="9" r="3.5" fill="' + data.style.secondary + '" stroke="#1f1f24"/>'
  };
  const places = group('Stations, reference, fixes');
  for (const p of data.places)
    L.marker(at(p.position), {icon: L.divIcon({className: 'twostar-' + p.kind, iconSize: [18, 18],
      html: '<svg width="18" height="18" viewBox="0 0 18 18">' + marks[p.kind] + '</svg>'}), title: p.name,
      zIndexOffset: p.kind === 'emitter' ? 1000 : 0})
      .bindPopup(table(p.name + ' ' + p.position[1].toFixed(4) + '°, ' + p.position[0].toFixed(4) + '°', p.attributes))
      .addTo(places);

  L.control.layers(null, overlays, {collapsed: false}).addTo(map);
  L.control.scale({imperial: false}).addTo(map);
  const cursor = L.control({position: 'bottomleft'});
  cursor.onAdd = () => {
    const div = L.DomUtil.create('div', 'twostar-cursor');
    div.textContent = 'latitude, longitude under the cursor';
    return div;
  };
  cursor.addTo(map);
  map.on('mousemove', e => {
    cursor.getContainer().textContent = e.latlng.lat.toFixed(4) + '°, ' + e.latlng.lng.toFixed(4) + '°';
  });
  const e = data.extent;
  map.fitBounds([[e[2], e[0]], [e[3], e[1]]]);
  const fix = data.places.find(p => p.kind === 'primaryFix');
  if (fix) {
    const px = map.latLngToContainerPoint(at(fix.position));
    document.body.dataset.fixPixel = Math.round(px.x) + ',' + Math.round(px.y);
  }
  document.body.dataset.layers = Object.keys(overlays).join('|');
  document.body.dataset.requests = performance.getEntriesByType('resource').length;
  document.body.dataset.ready = 'yes';
})();
)JS";

// The full height on html and body, with the flex column, lets the map fill what the heading
// leaves; without it the map's div would have no height and Leaflet would show nothing. %OCEAN% is
// filled in by drawBrowserMap, which also puts these rules after Leaflet's own so that they win
// where both are equally specific.
constexpr const char *kPageStyle = R"CSS(
html, body { margin: 0; height: 100%; font-family: sans-serif; }
body { display: flex; flex-direction: column; }
h1 { font-size: 17px; margin: 6px 10px 2px; }
#map { flex: 1; }
.leaflet-container { background: %OCEAN%; }
.leaflet-div-icon { background: none; border: none; }
.twostar-cursor { background: rgba(255,255,255,0.85); padding: 2px 6px; font: 12px monospace; }
.leaflet-popup-content td { padding: 0 6px 0 0; font-size: 12px; }
)CSS";

// For text between tags only: quotes are left as they are, so the result doesn't suit an attribute
// value. Working character by character keeps the inserted ampersands from being escaped again:
// "a<b & c" becomes "a&lt;b &amp; c".
std::string escapeHtml(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

// Replaces every occurrence from left to right. The search resumes after the inserted text, so a
// replacement that contains the pattern can't loop. The pattern must not be empty, as it would
// match at each position without end.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// The page needs both files, so one without the other counts as no library at all.
std::optional<BrowserLibrary> loadBrowserLibrary(const std::filesystem::path &dataFolder) {
    auto script = readTextFile(dataFolder / "web" / "leaflet.js");
    auto styleSheet = readTextFile(dataFolder / "web" / "leaflet.css");
    if (!script || !styleSheet) return std::nullopt;
    return BrowserLibrary{std::move(*script), std::move(*styleSheet)};
}

// Each pass cuts from "url(" through the next ')' and writes none there: "background:url(a.png)
// repeat" becomes "background:none repeat". Searching again from the same place is enough, since
// the inserted word holds no new match and the loop therefore ends.
std::string withoutUrls(std::string css) {
    for (std::size_t at = css.find("url("); at != std::string::npos; at = css.find("url(", at)) {
        const std::size_t end = css.find(')', at);
        // The count includes the closing bracket: "url(a.png)" at 0 ends at 9, so 10 characters
        // go. If no bracket closes it, the rest of the sheet is dropped.
        css.replace(at, end == std::string::npos ? std::string::npos : end + 1 - at, "none");
    }
    return css;
}

// Inside a JavaScript or JSON string "\/" means a plain "/", so strings come back unchanged when
// the script runs or the JSON is parsed.
std::string inScript(std::string text) { return replaced(std::move(text), "</script", "<\\/script"); }

// Converts the content as it stands and works out no geometry except the clipped countries and the
// outlines. The extent only clips the countries and sets the opening view; lines and places
// outside it are still written. content.situation must not be null.
Json browserMapData(const MapContent &content, const LonLatBox &extent) {
    const Situation &s = *content.situation;
    Json spread = Json::array();
    for (const TracedLine &line : content.tdoaSpread) spread.push_back(lineJson(line, kTdoaColour));
    for (const TracedLine &line : content.fdoaSpread) spread.push_back(lineJson(line, kFdoaColour));
    Json lines = Json::array();
    // Measurement lines go in ahead of the situation's own two, because Leaflet paints later paths
    // over earlier ones and the thin lines should lie underneath.
    for (std::size_t i = 0; i < content.measurementLines.size(); ++i)
        for (const TracedLine *line : {&content.measurementLines[i].first, &content.measurementLines[i].second}) {
            // Both lines of a measurement share one colour and one id, numbered from 1. The script
            // recognises the "measurement" prefix and draws them thinner, so the id from lineJson
            // has to be overwritten.
            Json drawn = lineJson(*line, measurementColour(i));
            drawn["id"] = "measurement-" + std::to_string(i + 1);
            drawn["name"] = "measurement " + std::to_string(i + 1) + ": " + line->name;
            lines.push_back(std::move(drawn));
        }
    // A line without branches is left out. Comparing the pointer with &s.tdoa tells which of the
    // two colours applies.
    for (const TracedLine *line : {&s.tdoa, &s.fdoa})
        if (!line->branches.empty()) lines.push_back(lineJson(*line, line == &s.tdoa ? kTdoaColour : kFdoaColour));
    // The outlines of all places are collected in one flat list, as the page shows them in a layer
    // of their own that can be switched off apart from the markers.
    Json places = Json::array(), outlines = Json::array();
    for (const Place &place : s.places) {
        places.push_back(placeJson(place));
        for (Json &o : outlinesJson(place)) outlines.push_back(std::move(o));
    }
    // The extent's order, lonMin, lonMax, latMin, latMax, is read by index in the script's
    // fitBounds call. Without a base map "countries" is an empty array rather than absent, so the
    // script's loop still works.
    return {{"title", s.title.empty() ? "twostar" : s.title},
            {"extent", {extent.lonMin, extent.lonMax, extent.latMin, extent.latMax}},
            {"style",
             {{"land", hex(kLand)}, {"border", hex(kBorder)}, {"ellipse", hex(kEllipseColour)},
              {"reference", hex(kReferenceColour)}, {"primary", hex(kPrimaryColour)}, {"secondary", hex(kSecondaryColour)}}},
            {"countries", content.baseMap ? countriesJson(*content.baseMap, extent) : Json::array()},
            {"lines", lines},
            {"spread", spread},
            {"places", places},
            {"outlines", outlines},
            {"credit", creditText(content)}};
}

// The order of the parts matters: Leaflet's script stands in the head, and the map's div and the
// JSON block come before the page script, which runs as soon as it is read and looks for all
// three.
std::string drawBrowserMap(const MapContent &content, const BrowserLibrary &library) {
    const LonLatBox extent = extentOf(content);
    // Escaped once for both the title element and the heading. The title inside the JSON stays
    // unescaped, as it isn't parsed as markup there.
    const std::string title = escapeHtml(content.situation->title.empty() ? "twostar" : content.situation->title);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           // Nothing from elsewhere, should anything in the page ask.
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
           "style-src 'unsafe-inline'; img-src data:\">\n"
           "<title>" + title + "</title>\n<style>\n" + withoutUrls(library.styleSheet) + "\n" +
           replaced(kPageStyle, "%OCEAN%", hex(kOcean)) + "</style>\n<script>\n" + inScript(library.script) +
           "\n</script>\n</head>\n<body>\n<h1>" + title + "</h1>\n<div id=\"map\"></div>\n"
           "<script type=\"application/json\" id=\"twostar-data\">" +
           inScript(browserMapData(content, extent).dump()) + "</script>\n<script>" + kPageScript +
           "</script>\n</body>\n</html>\n";
}

}  // namespace twostar::cli
