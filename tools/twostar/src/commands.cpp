/*
 * Runs the demo, simulate, lines and plot commands, taking each from its options to its output. A
 * scenario is read and checked for plausibility, then traced into a Situation, the common source
 * of GeoJSON, KML, CSV and maps. Both kinds of map, of one scenario and of a combined fix, end in
 * the same drawing step, which works on a MapContent that only points at the situation, base map
 * and coastlines. Their owners must live until the drawing is done. Options and input that cannot
 * be used end a command by an exception, and lines and plot build their whole result before
 * writing it.
 */
#include "commands.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <iostream>

#include "data_folder.h"
#include "demo.h"
#include "failures.h"
#include "fix_report.h"
#include "geodesy/constants.h"
#include "input.h"
#include "iq_command.h"
#include "line_formats.h"
#include "longitudes.h"
#include "map_html.h"
#include "map_layout.h"
#include "map_multi.h"
#include "map_plot.h"
#include "measure_command.h"
#include "multi.h"
#include "output_file.h"
#include "plausibility.h"
#include "scenario_json.h"
#include "simulate.h"
#include "surface_plot.h"

namespace twostar::cli {

namespace {

// The two stay together so that findings made after the reading can still name the document they
// concern.
struct Single {
    Scenario scenario;
    std::string where;  // its place in messages
};

// The one scenario of a command that takes no JSON Lines.
Single readSingle(const std::string &path, MeasurementsAre need, const char *command) {
    // One document means one scenario, which is why front() is the whole input further down. A
    // JSON Lines file of three scenarios is refused with a message that it holds 3, instead of its
    // first being used and the others dropped.
    const Input input = readInput(path);
    if (input.documents.size() != 1)
        throw BadInput(displayName(path) + ": holds " +
                       std::to_string(input.documents.size()) + " scenarios (JSON Lines); " + command +
                       " takes one");
    return {readScenarios(input, need).front(), input.documents.front().where};
}

// The further reference sites of simulate --references: a JSON array of sites.
std::vector<GeoPoint> readReferenceSites(const std::string &path) {
    const Input input = readInput(path);
    const Json &list = input.documents.front().json;
    // An empty array is refused as well, and so are several arrays on lines of their own or a
    // single site without its brackets.
    if (input.documents.size() != 1 || !list.is_array() || list.empty())
        throw BadInput(displayName(path) + ": --references takes one JSON array of sites, e.g. "
                       "[{\"lonDegrees\": 2.35, \"latDegrees\": 48.85, \"heightMeters\": 35}]");
    // Problems are collected over the whole list and handed over together after the loop, so a
    // mistake in the first site does not hide one in the third. Elements are named by index from
    // zero: the third is [2].
    Problems problems;
    std::vector<GeoPoint> sites;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path_ = "[" + std::to_string(i) + "]";
        // An element that is no object is skipped here, because ObjectFields is built on objects
        // alone. The returned list keeps the order of the file.
        if (isObjectOrReport(list[i], path_, problems)) sites.push_back(readSite(ObjectFields(list[i], path_, problems)));
    }
    reportProblems(input.documents.front().where, problems);
    return sites;
}

// The scenario of a command that traces its lines, with its measurements, checked (TwoStar_CHECK).
Scenario readPlausible(const std::string &path, const char *command) {
    const Single single = readSingle(path, MeasurementsAre::required, command);
    // The check runs before the caller traces anything. The emitter goes in as an optional, since
    // a measured scenario need not have one.
    reportFindings(single.where, checkScenario(single.scenario, single.scenario.emitter));
    return single.scenario;
}

// The situation with its fixes named, where there is a gazetteer.
Situation namedSituation(Situation situation) {
    if (const Gazetteer *gazetteer = sharedGazetteer()) nameFixes(situation, *gazetteer);
    return situation;
}

// The lines one standard deviation either side of each measurement.
void addSpread(MapContent &content, const Scenario &scenario, const SearchArea &area) {
    if (!scenario.standardDeviations) return;
    const MeasurementDeviations sd = differenceDeviations(scenario.standardDeviations->measurements);
    // One trace per side moves both measurements at once, yielding a shifted line of each kind. A
    // line is kept only if its own deviation is above zero, since with zero it would lie on the
    // measured line. With both deviations positive this makes four lines.
    for (double side : {-1.0, 1.0}) {
        const Lines shifted =
            traceShiftedLines(scenario, area, side * sd.timeDifferenceSeconds, side * sd.frequencyDifferenceHertz);
        if (sd.timeDifferenceSeconds > 0) content.tdoaSpread.push_back(makeTdoaLine(shifted.tdoa));
        if (sd.frequencyDifferenceHertz > 0) content.fdoaSpread.push_back(makeFdoaLine(shifted.fdoa));
    }
}

// The residuals around each fix with an ellipse, for its enlarged view.
void addFixDetails(MapContent &content, const Scenario &scenario) {
    if (!scenario.standardDeviations) return;
    const MeasurementDeviations sd = differenceDeviations(scenario.standardDeviations->measurements);
    // The details hold the address of each place, so the situation that content points at must
    // neither be copied elsewhere nor changed before the drawing. The time deviation is turned
    // into metres by the speed of light, 1e-7 s becoming about 30 m, while the frequency deviation
    // stays in hertz.
    for (const Place &place : content.situation->places)
        if (place.quality && place.quality->status == TWOSTAR_QUALITY_OK)
            content.fixDetails.push_back({&place, residualGradients(scenario, place.point),
                                          sd.timeDifferenceSeconds * kSpeedOfLight, sd.frequencyDifferenceHertz});
}

std::optional<Coastlines> coastlinesFor(const LonLatBox &extent, const std::string &option) {
    const std::string path = coastlinePath(option);
    auto coast = loadCoastlines(path, extent);
    // Missing shapefiles are no error: the message goes to standard error and the empty result
    // lets the map be drawn without shores.
    if (!coast)
        std::cerr << "twostar: no coastline shapefiles at " << path << "; the map is drawn without coastlines (set "
                  << kCoastlineVariable << " or --coastlines to a GSHHS shapefile folder)\n";
    return coast;
}

// GSHHS shores where asked for (the option or the variable), or where there is no base map.
bool gshhsAsked(const std::string &option) {
    // A variable set to an empty string counts as unset, the same rule by which coastlinePath
    // falls back to the default path.
    const char *variable = std::getenv(kCoastlineVariable);
    return !option.empty() || (variable && *variable);
}

// How plot draws a map, from its options.
struct MapRequest {
    std::string format = "png";  // png, svg, pdf or html
    std::string coastlines;      // GSHHS, when asked for
    std::optional<LonLatBox> extent;
    ImageSettings image;
};

// The extent asked for, moved by whole turns next to the area the lines were traced in.
LonLatBox extentNear(const LonLatBox &asked, const SearchArea &area) {
    // The middle decides the shift, which is then applied to both edges so that the width stays as
    // asked. For an extent of 170..200 and an area centred on -175, the middle 185 moves to -175
    // and the extent becomes -190..-160.
    const double middle = (asked.lonMin + asked.lonMax) / 2;
    const double shift = lonNear(middle, (area.lonMin + area.lonMax) / 2) - middle;
    return {asked.lonMin + shift, asked.lonMax + shift, asked.latMin, asked.latMax};
}

// The content drawn as the request asks, with the base map of its extent.
std::string drawn(MapContent content, const MapRequest &request) {
    // The extent is settled first because the base map and the coastlines are both loaded for it.
    const LonLatBox extent = extentOf(content);
    const std::optional<BaseMap> base = loadBaseMap(dataFolder(), extent);
    const bool browser = request.format == "html";
    const bool shoresAsked = !browser && gshhsAsked(request.coastlines);
    // A browser map never loads GSHHS shores. An image does so when they were asked for, or as a
    // substitute when there is no base map; shoresFromGshhs is set only in the first case.
    const std::optional<Coastlines> coast =
        shoresAsked || (!browser && !base) ? coastlinesFor(extent, request.coastlines) : std::nullopt;
    content.shoresFromGshhs = shoresAsked;
    // These pointers refer to locals of this function, so content must not outlive the call.
    content.coastlines = coast ? &*coast : nullptr;
    content.baseMap = base ? &*base : nullptr;
    // The format is given a made-up file name because imageFormatOf works on names. Its result is
    // used without a test, so request.format must be one of the image formats by now.
    if (!browser) return drawMap(content, *imageFormatOf("map." + request.format), request.image);
    const std::optional<BrowserLibrary> library = loadBrowserLibrary(dataFolder());
    if (!library)
        throw IoFailure("no Leaflet in " + (dataFolder() / "web").string() + ": the browser map needs the tool's data "
                        "(tools/setup.sh and the build put it there, or set " + kDataVariable + ")");
    return drawBrowserMap(content, *library);
}

// The framed copy is a local that content points at, and it lives until drawn returns. The spread
// is traced in the area of the situation as given, and the fix details need content.situation to
// be set before they are added.
std::string mapFile(const Situation &situation, const Scenario &scenario, const MapRequest &request) {
    const Situation framed = inAreaFrame(situation);
    MapContent content;
    content.situation = &framed;
    if (request.extent) content.extent = extentNear(*request.extent, situation.area);
    addSpread(content, scenario, situation.area);
    addFixDetails(content, scenario);
    return drawn(std::move(content), request);
}

// The map of a combined fix: no enlarged views, which need one measurement's residuals.
std::string multiMapFile(const MultiMap &map, const MapRequest &request) {
    const Situation framed = inAreaFrame(map.situation);
    MapContent content;
    content.situation = &framed;
    // An extent asked for replaces the one computed with the combined fix.
    content.extent = request.extent ? extentNear(*request.extent, map.situation.area) : map.extent;
    content.measurementLines = map.lines;
    return drawn(std::move(content), request);
}

// Paper sizes, points, portrait.
constexpr double kA4[] = {595.276, 841.890}, kLetter[] = {612, 792};
constexpr double kSmallestSide = 200, kLargestSide = 20000;  // pixels or points of a page asked for
constexpr double kLowestDpi = 24, kHighestDpi = 1200;

// The plot's options checked and turned into a request.
MapRequest mapRequestOf(const PlotOptions &o, const std::string &format) {
    MapRequest request;
    request.format = format;
    request.coastlines = o.coastlines;
    // Width and height are checked and stored separately, so either may be given alone and the
    // other stays empty.
    if (o.width) requireNumber("--width", *o.width, kSmallestSide, kLargestSide);
    if (o.height) requireNumber("--height", *o.height, kSmallestSide, kLargestSide);
    request.image.size = {o.width, o.height};
    if (o.dpi) {
        if (format != "png") throw BadInput("--dpi is for PNG maps: SVG and PDF are drawn in points");
        requireNumber("--dpi", *o.dpi, kLowestDpi, kHighestDpi);
        request.image.dpi = *o.dpi;
    }
    if (!o.extent.empty()) {
        requireNumber("--extent's first longitude", o.extent[0], -540, 540);
        // The second longitude must lie east of the first by at most one turn, so a map across the
        // antimeridian is asked for as 170 to 200, not 170 to -160. The small margin keeps the box
        // from having no width, and the latitudes get the same treatment.
        requireNumber("--extent's second longitude", o.extent[1], o.extent[0] + 1e-6, o.extent[0] + 360);
        requireNumber("--extent's first latitude", o.extent[2], -90, 90);
        requireNumber("--extent's second latitude", o.extent[3], o.extent[2] + 1e-6, 90);
        request.extent = LonLatBox{o.extent[0], o.extent[1], o.extent[2], o.extent[3]};
    }
    if (!o.paper.empty()) {
        if (format != "pdf") throw BadInput("--paper is for PDF maps");
        if (o.width || o.height) throw BadInput("--paper sets the page's size: give it or --width and --height");
        // Any word other than a4 selects letter. The sides are stored in portrait order here;
        // turnedToFit may swap them once the situation, and with it the map's extent, is known.
        request.image.size = {(o.paper == "a4" ? kA4 : kLetter)[0], (o.paper == "a4" ? kA4 : kLetter)[1]};
    }
    return request;
}

// A map wider than tall goes on a page turned sideways.
MapRequest turnedToFit(MapRequest request, const Situation &situation) {
    // The reference is to the size inside the request itself. The swap further down still works,
    // because the new PageSize is built from both old values before it is assigned.
    const PageSize &size = request.image.size;
    if (!size.width || !size.height) return request;
    const LonLatBox box = request.extent ? extentNear(*request.extent, situation.area) : mapExtent(inAreaFrame(situation));
    // The page that the box would get with no size asked for serves only to compare orientations.
    // A square one counts as portrait, as the comparison is strict.
    const Page natural = pageFor(box, {}, 1);
    if ((natural.width > natural.height) != (*size.width > *size.height))
        request.image.size = {size.height, size.width};
    return request;
}

// Runs before any file is read. The tests of how options combine stand among the range tests, so
// the first failure in this order is the one reported.
void checkSimulateOptions(const SimulateOptions &o) {
    if (o.count < 1) throw BadInput("--count must be at least 1");
    if (!o.iq.base.empty() && (o.count != 1 || o.dtoSigmaSeconds != 0 || o.dfoSigmaHertz != 0 || o.output != "-"))
        throw BadInput("--iq writes recordings, whose noise is set by --cn0: it takes no --count, --dto-sigma-seconds, "
                       "--dfo-sigma-hertz or --output");
    requireNumber("--time-bias-seconds", o.timeBiasSeconds);
    requireNumber("--frequency-bias-hertz", o.frequencyBiasHertz);
    requireNumber("--dto-sigma-seconds", o.dtoSigmaSeconds, 0);
    requireNumber("--dfo-sigma-hertz", o.dfoSigmaHertz, 0);
    requireNumber("--ephemeris-error-meters", o.ephemerisErrorMeters, 0);
    requireNumber("--ephemeris-error-mps", o.ephemerisErrorMetersPerSecond, 0);
    // The calibration needs all four deviations above zero, though without --references a zero is
    // accepted for each of them. Writing the test as a negated conjunction also turns away a value
    // that is not a number.
    if (!o.references.empty() && !(o.dtoSigmaSeconds > 0 && o.dfoSigmaHertz > 0 && o.ephemerisErrorMeters > 0 &&
                                   o.ephemerisErrorMetersPerSecond > 0))
        throw BadInput("--references calibrates the satellites in the fix, which needs their uncertainty and the "
                       "measurements': give --ephemeris-error-meters, --ephemeris-error-mps, --dto-sigma-seconds "
                       "and --dfo-sigma-hertz, all positive");
    if (o.emitter.empty()) return;
    requireNumber("--emitter's longitude", o.emitter[0], kLowestLongitudeDegrees, kHighestLongitudeDegrees);
    requireNumber("--emitter's latitude", o.emitter[1], -90, 90);
    requireNumber("--emitter's height", o.emitter[2]);
}

}  // namespace

// Infinite limits stand for no limit, but an infinite value is still refused, as is one that is
// not a number. Both limits belong to the range. The message follows the limits: with 24 and 1200
// it reads "between 24 and 1200", with only a lower limit of 0 "a finite number, at least 0".
void requireNumber(const std::string &option, double value, double low, double high) {
    if (std::isfinite(value) && low <= value && value <= high) return;
    const std::string range = std::isfinite(high)  ? "between " + shortestText(low) + " and " + shortestText(high)
                              : std::isfinite(low) ? "a finite number, at least " + shortestText(low)
                                                   : "a finite number";
    throw BadInput(option + " must be " + range + ", not " + shortestText(value));
}

void requireConfidence(const std::optional<double> &confidence) {
    // No confidence at all is accepted. The negated form matters: comparisons with a value that is
    // not a number are false, so it is refused too.
    if (confidence && !(*confidence > 0 && *confidence < 1))
        throw BadInput("--confidence must be a probability above 0 and below 1, such as 0.95");
}

namespace {

// The word as a shell reads it back: as it is when it holds no special character, else in single quotes.
std::string shellWord(const std::string &word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_@%+=:,./-") == std::string::npos;
    if (plain) return word;
    // Within single quotes a shell takes everything literally except the quote itself, which
    // therefore closes the quoting, is written escaped, and opens it again: it's becomes
    // 'it'\''s'. An empty word becomes a pair of quotes, so it still counts as an argument.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Creates the folder and any missing parents; returns those it created, outermost first.
std::vector<std::filesystem::path> createFolder(const std::filesystem::path &folder) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    // Climbs from the folder to its nearest existing ancestor. A relative path ends when the
    // parent is empty; an absolute one ends at the root, which is its own parent and would
    // otherwise loop for ever.
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    if (missing.empty() && !std::filesystem::is_directory(folder, error))
        throw BadInput("--output-dir " + folder.string() + ": is not a folder");
    // A false return without an error means that the folder is already there. This happens with a
    // trailing slash: for a new "out/" the list holds "out" and "out/", and creating the first
    // also creates the second.
    for (const std::filesystem::path &p : missing)
        if (!std::filesystem::create_directory(p, error) && error)
            throw IoFailure(p.string() + ": cannot be created: " + error.message());
    return missing;
}

}  // namespace

namespace {

// The demo's recordings: a pair for each carrier (their downlinks lie 52 MHz
// apart), each carrier at the centre of its own.
IqOptions demoRecordings(const std::filesystem::path &folder) {
    // At 250 kHz, 131072 samples last about 0.52 s. The second station's start, 0.0123456 s later,
    // is 3086.4 samples, so the alignment cannot be done by dropping whole samples.
    IqOptions iq;
    iq.base = (folder / "demo-iq").string();
    iq.pairs = 2;
    iq.sampleRateHertz = 250e3;
    iq.samples = 1 << 17;
    iq.targetOffsetHertz = iq.referenceOffsetHertz = 0;
    iq.targetCn0DbHz = iq.referenceCn0DbHz = 50;
    iq.secondStartSeconds = 0.0123456;  // the stations start apart; core:datetime aligns them
    return iq;
}

// The unit scales only the two printed values; the deviation is taken in the unscaled ones, so
// sigma must be in the unit of measured and truth, and not zero. With 1.5e-6 s measured, 1.4e-6 s
// true, sigma 5e-8 s and unit 1e-6, the line shows 1.5000 us, 1.4000 us and 2.00 sigma. A negative
// result means measured too low.
std::string errorText(const char *name, double measured, double truth, double sigma, double unit, const char *unitName) {
    char text[160];
    std::snprintf(text, sizeof text, "%-14s measured %.4f %s, true %.4f %s: off by %.2f sigma\n", name,
                  measured / unit, unitName, truth / unit, unitName, (measured - truth) / sigma);
    return text;
}

// Simulates recordings, measures them as if they were real, and computes the fix from what was
// measured, keeping the true scenario only for the comparison in the report.
void runDemoIq(const DemoOptions &options) {
    const std::filesystem::path folder(options.outputFolder);
    const SimulationSettings settings = demoSimulation();
    const IqOptions iq = demoRecordings(folder);
    // The folder has to exist before the recordings are written, and they must be on disk before
    // measureScenario reads them back.
    createFolder(folder);
    const Scenario truth = writeIqRecordings(demoGeometry(), settings, iq);

    MeasureOptions measure;
    const RecordingPair target = targetRecordings(iq.base, 2), reference = referenceRecordings(iq.base, 2);
    // The order is target before reference, and within each the first station's path before the
    // second's. The report relies on it when it takes results[0] for the target and results[1] for
    // the reference.
    measure.recordings = {target.via1, target.via2, reference.via1, reference.via2};
    measure.surfaces = iq.base;
    ScenarioMeasurement measured = measureScenario(demoGeometry(), measure);
    // Without a peak for each carrier there is no usable measurement to fix from, so the demo ends
    // here, after the recordings have been written.
    if (!measured.allFound) throw BadInput("twostar demo --iq: a carrier's peak was not found:\n" + measured.report);
    Scenario &scenario = measured.scenario;
    scenario.description = "twostar demo --iq: measured from simulated recordings";
    scenario.emitter = settings.emitter;
    const Fix fix = computeFix(scenario, kHorizonDegrees);
    const Situation situation = makeSituation(scenario, traceLines(scenario, searchAreaOf(scenario)), fix);

    const std::string names[] = {"demo-iq.json", "demo-iq.png", "demo-iq-target-surface.png"};
    const std::string contents[] = {toJson(scenario).dump(2) + "\n",
                                    mapFile(situation, scenario, {"png", options.coastlines, {}, {}}),
                                    drawSurface(measured.surfaces.front(), ImageFormat::png)};
    std::vector<OutputFile> files;
    for (int i = 0; i < 3; ++i) files.push_back({(folder / names[i]).string(), contents[i]});
    writeOutputs(files);

    const Measurements &m = *scenario.measurements, &t = *truth.measurements;
    const MeasureResult &rt = measured.results[0], &rr = measured.results[1];
    std::string report = scenario.description + "\n";
    report += "recordings     " + target.via1 + ", " + target.via2 + ",\n               " + reference.via1 + ", " +
              reference.via2 + " (SigMF, true values in " + truthPath(iq.base) + ")\n";
    report += errorText("target dto", m.dtoTargetSeconds, t.dtoTargetSeconds, rt.dtoSigmaSeconds, 1e-6, "us");
    report += errorText("target dfo", m.dfoTargetHertz, t.dfoTargetHertz, rt.dfoSigmaHertz, 1, "Hz");
    report += errorText("reference dto", m.dtoRefSeconds, t.dtoRefSeconds, rr.dtoSigmaSeconds, 1e-6, "us");
    report += errorText("reference dfo", m.dfoRefHertz, t.dfoRefHertz, rr.dfoSigmaHertz, 1, "Hz");
    report += "\n" + fixToText(fix, scenario, {}, {});
    // The comparison with the true emitter needs both a primary fix and a valid ellipse; without
    // them the report goes on without this line.
    if (fix.primary && fix.primaryQuality && fix.primaryQuality->status == TWOSTAR_QUALITY_OK) {
        char text[160];
        std::snprintf(text, sizeof text, "true emitter   %s from the fix, %.2f sigma of its ellipse (inside 3 sigma: %s)\n",
                      distanceText(distanceMeters(*fix.primary, settings.emitter)).c_str(),
                      ellipseSigmas(*fix.primary, *fix.primaryQuality, settings.emitter),
                      ellipseSigmas(*fix.primary, *fix.primaryQuality, settings.emitter) <= 3 ? "yes" : "no");
        report += text;
    }
    report += "wrote          ";
    for (const std::string &name : names)
        report += (folder / name).lexically_normal().string() + (&name == &names[2] ? "\n" : ", ");
    report += "next           " + shellWord(options.program) + " fix " +
              shellWord((folder / names[0]).lexically_normal().string()) + " --format text\n";
    std::cout << report;
}

}  // namespace

// The plain demo simulates the measurements directly and makes no recordings. It takes the first
// of the scenarios that simulate returns, having asked for one.
void runDemo(const DemoOptions &options) {
    if (options.iq) {
        runDemoIq(options);
        return;
    }
    const std::filesystem::path folder(options.outputFolder);
    const Scenario scenario = simulate(demoGeometry(), demoSimulation(), 1).front();
    const Fix fix = computeFix(scenario, kHorizonDegrees);
    const Situation situation =
        namedSituation(makeSituation(scenario, traceLines(scenario, searchAreaOf(scenario)), fix));

    // Everything made before anything is written, and all written together or not at all.
    const std::string names[] = {"demo.json", "demo.geojson", "demo.kml", "demo.png", "demo.html"};
    const std::string contents[] = {toJson(scenario).dump(2) + "\n", toGeoJson(situation), toKml(situation),
                                    mapFile(situation, scenario, {"png", options.coastlines, {}, {}}),
                                    mapFile(situation, scenario, {"html", options.coastlines, {}, {}})};
    std::vector<OutputFile> files;
    for (int i = 0; i < std::ssize(names); ++i) files.push_back({(folder / names[i]).string(), contents[i]});
    const std::vector<std::filesystem::path> created = createFolder(folder);
    // If writing fails, the folders made for this run are taken away again, innermost first since
    // a folder must be empty to be removed. Folders that existed before are not in the list.
    // Errors of the removal are ignored so that the original failure is the one passed on.
    try {
        writeOutputs(files);
    } catch (const IoFailure &) {
        std::error_code ignored;
        for (auto p = created.rbegin(); p != created.rend(); ++p) std::filesystem::remove(*p, ignored);
        throw;
    }

    std::string report = scenario.description + "\n";
    report += "stations       " + latLonText(scenario.station1) + " and " + latLonText(scenario.station2) + "\n";
    report += "reference      " + latLonText(scenario.refSite) + "\n\n";
    report += fixToText(fix, scenario, {}, ReportSettings{std::nullopt, sharedGazetteer()});
    report += "lines          " + std::to_string(situation.tdoa.rowCount) + " rows of the time-difference line, " +
              std::to_string(situation.fdoa.rowCount) + " of the frequency-difference line,\n               in " +
              areaText(situation.area) + "\n";
    report += "wrote          ";
    // The loop runs over references into the array, so comparing addresses finds the last name,
    // which ends the line instead of adding a comma.
    for (const std::string &name : names)
        report += (folder / name).lexically_normal().string() + (&name == &std::end(names)[-1] ? "\n" : ", ");
    report += "next           " + shellWord(options.program) + " fix " +
              shellWord((folder / names[0]).lexically_normal().string()) + " --format text\n";
    std::cout << report;
}

void runSimulate(const SimulateOptions &options) {
    checkSimulateOptions(options);
    const Single geometry = readSingle(options.input, MeasurementsAre::optional, "simulate");
    SimulationSettings settings;
    // An emitter on the command line takes precedence over the scenario's own, and one of the two
    // is required, because the measurements are computed from it.
    const bool emitterGiven = options.emitter.size() == 3;
    if (emitterGiven)
        settings.emitter = {options.emitter[0], options.emitter[1], options.emitter[2]};
    else if (geometry.scenario.emitter)
        settings.emitter = *geometry.scenario.emitter;
    else
        throw BadInput(displayName(options.input) + ": field \"emitter\" is missing (or give --emitter LON,LAT,HEIGHT)");
    settings.timeBiasSeconds = options.timeBiasSeconds;
    settings.frequencyBiasHertz = options.frequencyBiasHertz;
    settings.noise = {options.dtoSigmaSeconds, options.dfoSigmaHertz};
    settings.seed = options.seed;
    settings.ephemerisErrorMeters = options.ephemerisErrorMeters;
    settings.ephemerisErrorMetersPerSecond = options.ephemerisErrorMetersPerSecond;
    if (!options.references.empty()) settings.referenceSites = readReferenceSites(options.references);
    Simulator simulator(geometry.scenario, settings);
    // The check uses the values without noise, so its outcome does not depend on the seed. The
    // last argument tells it when the emitter came from the option and not from the file.
    reportFindings(geometry.where,
                   checkScenario(simulator.noiseFree(), settings.emitter, "", emitterGiven ? "--emitter" : ""));
    // Recordings take the place of scenario output, so this branch leaves before the output stream
    // is opened.
    if (!options.iq.base.empty()) {
        writeIqRecordings(geometry.scenario, settings, options.iq);
        return;
    }
    OutputStream out(options.output);
    // A single scenario is indented for reading; several are written one per line, as JSON Lines.
    // Each call of next() gives the following one, so the order of the calls decides which noise
    // goes where.
    if (options.count == 1)
        out.write(toJson(simulator.next()).dump(2) + "\n");
    else
        for (int i = 0; i < options.count; ++i) out.write(toJson(simulator.next()).dump() + "\n");
    // Reached only after all scenarios were written; an exception on the way skips it.
    out.commit();
}

namespace {

// The format --format names, else the one the output's extension names.
std::string lineFormatFor(const LinesOptions &options) {
    // An explicit format wins even over a contradicting extension: with kml and a file named x.csv
    // the file holds KML.
    if (!options.format.empty()) return options.format;
    const std::string extension = extensionOf(options.output);
    if (extension == ".geojson" || extension == ".json") return "geojson";
    if (extension == ".kml") return "kml";
    if (extension == ".csv") return "csv";
    if (options.output == "-")
        throw BadInput("lines: give --format geojson, kml or csv for standard output (or -o a file ending in "
                       ".geojson, .kml or .csv)");
    throw BadInput("lines: give --format geojson, kml or csv: the extension of " + options.output +
                   " names none of them (.geojson or .json, .kml, .csv)");
}

}  // namespace

void runLines(const LinesOptions &options) {
    // The format and the confidence are settled before the scenario is read, so a mistake in them
    // is reported without waiting for the tracing.
    const std::string format = lineFormatFor(options);
    requireConfidence(options.confidence);
    const Scenario scenario = readPlausible(options.input, "lines");
    const Situation situation = namedSituation(makeSituation(scenario));
    // The confidence reaches GeoJSON and KML but has no part in the CSV.
    const std::string out = format == "geojson" ? toGeoJson(situation, options.confidence)
                            : format == "kml"   ? toKml(situation, options.confidence)
                                                : toCsv(situation);
    writeOutput(options.output, out);
}

void runPlot(const PlotOptions &options) {
    std::string format = options.format;
    if (format.empty()) {
        const std::string extension = extensionOf(options.output);
        if (extension == ".html" || extension == ".htm") format = "html";
        else if (imageFormatOf(options.output)) format = extension.substr(1);
        else
            throw BadInput(options.output +
                           ": the map's file name must end in .png, .svg, .pdf or .html (or give --format)");
    }
    // A surface is no scenario, so it is handled before the map options are looked at and needs no
    // fix, tracing or plausibility check. Trying the format on a made-up name turns away html,
    // which is no image format.
    if (options.surface) {
        const std::optional<ImageFormat> image = imageFormatOf("surface." + format);
        if (!image) throw BadInput("--surface draws a heat map as PNG, SVG or PDF, not " + format);
        const Input input = readInput(options.input);
        const Document &document = input.documents.front();
        writeOutput(options.output, drawSurface(surfacePlotOf(document.json, document.where), *image));
        return;
    }
    MapRequest request = mapRequestOf(options, format);
    // A combined fix has its own reader and computation, and its extent comes with the result.
    // Paper is refused because the turning of the page is done for a single scenario only.
    if (options.multi) {
        if (!options.paper.empty()) throw BadInput("--paper takes a single scenario's map; give --width and --height");
        const MultiScenario multi = readMultiScenario(readInput(options.input), options.input);
        MultiMap map = multiMapOf(multi, computeMulti(multi, kHorizonDegrees));
        if (const Gazetteer *gazetteer = sharedGazetteer()) nameFixes(map.situation, *gazetteer);
        writeOutput(options.output, multiMapFile(map, request));
        return;
    }
    const Scenario scenario = readPlausible(options.input, "plot");
    const Situation situation = namedSituation(makeSituation(scenario));
    // This waits for the situation, whose extent tells whether the page should lie on its side. A
    // size given by --width and --height is left as asked.
    if (!options.paper.empty()) request = turnedToFit(request, situation);
    writeOutput(options.output, mapFile(situation, scenario, request));
}

}  // namespace twostar::cli
