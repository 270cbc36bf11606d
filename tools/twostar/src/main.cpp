// twostar: position fixes, lines and maps from the command line.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "coastlines.h"
#include "failures.h"
#include "twostar.h"

using namespace twostar::cli;

namespace {

const char *const kInputHelp = "scenario file (JSON), or - for standard input";

// The option keeps a reference to target and writes to it while the command line is parsed, so
// target has to outlive the parse; main passes members of its own option structs. The help names
// both the environment variable and the folder used without the option.
void addCoastlineOption(CLI::App &command, std::string &target) {
    command.add_option("--coastlines", target,
                       std::string("GSHHS shapefile folder or .shp file (default: $") + kCoastlineVariable +
                           ", else " + kDefaultCoastlinePath + ")");
}

// Shown below the general help and that of fix. The numbers are typed out here, apart from
// kExitFailure and kExitBadInput that main returns, so a change to either has to be made in both
// places.
const char *const kExitCodes =
    "Exit codes: 0 success; 1 the environment refused (unreadable input, unwritable output); 2 bad input "
    "(arguments or scenario, errors of the plausibility check among them; for a batch, any bad record); 3 the fix "
    "ran but gave no position to act on: no primary solution both satellites see, or a combined fix that is "
    "ambiguous.";

// "twostar fix: unknown option "--frob" (twostar fix --help lists what it takes)"
std::string unknownText(const std::string &command, const std::string &arg) {
    // A lone "-" is the name for standard input, not an option, hence the length test: "--frob" is
    // reported as an unknown option, "-" or "extra.json" as an unexpected argument.
    const bool option = arg.size() > 1 && arg[0] == '-';
    return command + (option ? ": unknown option \"" : ": unexpected argument \"") + arg + "\" (" + command +
           " --help lists what it takes)";
}

// CLI11 says "A subcommand is required" for a misspelt one and "The following
// argument was not expected" for an unknown option; these name them and
// where to look. Empty for other errors.
std::string unknownArgumentMessage(const CLI::App &app, const CLI::ParseError &e) {
    // CLI11 throws RequiredError for a missing option or input of a subcommand too. Then a
    // subcommand has been parsed, get_subcommands() is not empty, and CLI11's own message is the
    // right one.
    if (dynamic_cast<const CLI::RequiredError *>(&e) && app.get_subcommands().empty()) {
        const std::vector<std::string> left = app.remaining();
        std::string names;
        // With an empty filter get_subcommands returns every registered command; without an
        // argument it returns just those found on the command line. The list therefore follows new
        // subcommands by itself.
        for (const CLI::App *command : app.get_subcommands({}))
            names += (names.empty() ? "" : ", ") + command->get_name();
        // Three cases: "twostar" alone lists the subcommands, "twostar --frob" is an unknown
        // option, and "twostar fxi" an unknown subcommand. Only the first argument left over is
        // named, as those after it probably belong to the misspelt command.
        if (left.empty()) return "twostar: give a subcommand: " + names + " (twostar --help)";
        if (left.front().size() > 1 && left.front()[0] == '-') return unknownText("twostar", left.front());
        return "twostar: unknown subcommand \"" + left.front() + "\"; the subcommands are " + names;
    }
    if (!dynamic_cast<const CLI::ExtrasError *>(&e)) return "";
    const CLI::App *command = &app;
    // Ends on the last subcommand parsed, or on the program itself if there was none. Its
    // leftovers give one line each. If it has none of its own, the message stays empty and main
    // falls back on CLI11's text.
    for (const CLI::App *sub : app.get_subcommands()) command = sub;
    const std::string name = command == &app ? "twostar" : "twostar " + command->get_name();
    std::string message;
    for (const std::string &arg : command->remaining()) message += (message.empty() ? "" : "\n") + unknownText(name, arg);
    return message;
}

}  // namespace

// Registers each subcommand with an options struct and a callback, then parses. The structs are
// locals of main because CLI11 holds references to their members and the callbacks capture them by
// reference. A callback runs inside app.parse, after its options are filled in, so the try block
// around the parse also catches what the commands throw.
int main(int argc, char **argv) {
    CLI::App app{"twostar: locate an emitter from the time and frequency difference of its signal relayed by two "
                 "satellites",
                 "twostar"};
    app.footer(std::string("Example: twostar demo (it prints the command to try next); twostar SUBCOMMAND --help "
                           "lists the options of each\n\n") +
               kExitCodes);
    // Exactly one subcommand: none at all raises the RequiredError that unknownArgumentMessage
    // rewrites.
    app.require_subcommand(1);
    // Only fix and measure assign it. The other commands end with 0 unless they throw.
    int exitCode = 0;
    // CLI11 reports --version, like --help, by throwing a ParseError with code 0, so it ends in
    // the first catch below and no command runs.
    app.set_version_flag("--version", "twostar " + std::to_string(TWOSTAR_VERSION_MAJOR) + "." +
                                          std::to_string(TWOSTAR_VERSION_MINOR) + "." +
                                          std::to_string(TWOSTAR_VERSION_PATCH));

    DemoOptions demo;
    CLI::App *demoCommand = app.add_subcommand("demo", "solve, trace and map a built-in geostationary scenario");
    demo.program = argv[0];
    demoCommand->add_option("--output-dir", demo.outputFolder,
                            "folder for demo.json, .geojson, .kml and .png, created if missing (default: the "
                            "current folder)");
    demoCommand->add_flag("--iq", demo.iq,
                          "start from simulated SigMF recordings instead: measure them, then fix, trace and map "
                          "(demo-iq.*) (default: off)");
    demoCommand->footer("Example: twostar demo --output-dir results\nFrom recordings: twostar demo --iq --output-dir results");
    addCoastlineOption(*demoCommand, demo.coastlines);
    demoCommand->callback([&] { runDemo(demo); });

    SimulateOptions sim;
    CLI::App *simCommand =
        app.add_subcommand("simulate", "compute the measurements of an emitter and write a scenario file");
    simCommand->add_option("input", sim.input, "scenario file without measurements, or -")->required();
    simCommand->add_option("-o,--output", sim.output, "output file (default: standard output)");
    // The delimiter splits one argument into values: "13.4,52.5,35" gives longitude 13.4, latitude
    // 52.5 and height 35. Another number of values is a parse error. Left out, sim.emitter keeps
    // its initial value.
    simCommand->add_option("--emitter", sim.emitter,
                           "true emitter LON,LAT,HEIGHT (degrees, degrees, metres) (default: the file's \"emitter\")")
        ->delimiter(',')
        ->expected(3);
    // capture_default_str copies the variable's present value into the help, so the default lives
    // in the options struct alone. It has to be called before anything changes the struct. Options
    // without it word their default in the help text by hand.
    simCommand->add_option("--time-bias-seconds", sim.timeBiasSeconds, "bias added to both time differences")
        ->capture_default_str();
    simCommand->add_option("--frequency-bias-hertz", sim.frequencyBiasHertz,
                           "bias added to both frequency differences")
        ->capture_default_str();
    simCommand->add_option("--dto-sigma-seconds", sim.dtoSigmaSeconds,
                           "standard deviation of Gaussian noise on each measured time difference, target's and "
                           "reference's")
        ->capture_default_str();
    simCommand->add_option("--dfo-sigma-hertz", sim.dfoSigmaHertz,
                           "standard deviation of Gaussian noise on each measured frequency difference, target's "
                           "and reference's")
        ->capture_default_str();
    simCommand->add_option("--seed", sim.seed, "seed of the noise")->capture_default_str();
    // The count also decides the form of the output: one scenario is a JSON document, several are
    // JSON Lines, which fix reads as a batch.
    simCommand->add_option("--count", sim.count, "number of scenarios, each with its own noise (JSON Lines if > 1)")
        ->capture_default_str();
    simCommand->add_option("--ephemeris-error-meters", sim.ephemerisErrorMeters,
                           "standard deviation of the error drawn once for each ECEF position component of each "
                           "satellite: the scenarios carry the erring states, the measurements the true ones")
        ->capture_default_str();
    simCommand->add_option("--ephemeris-error-mps", sim.ephemerisErrorMetersPerSecond,
                           "the same for each velocity component, metres per second")
        ->capture_default_str();
    simCommand->add_option("--references", sim.references,
                           "JSON file of further reference sites ([{\"lonDegrees\", \"latDegrees\", "
                           "\"heightMeters\"}, ...]), each given its measurement; twostar fix then calibrates (default: none)");
    // The group gathers these options under a heading of the help. It sets no dependency: the
    // parser accepts --pairs or --cn0 without --iq as well.
    CLI::Option_group *iq = simCommand->add_option_group("IQ recordings", "with --iq");
    // Takes a base name, unlike the --iq of demo, which is a flag. With "--iq rec" the recordings
    // are rec-1 and rec-2 and the truth is rec.truth.json.
    iq->add_option("--iq", sim.iq.base,
                   "write SigMF recordings BASE-1 and BASE-2 (via satellite 1 and 2) instead of a scenario, and "
                   "BASE.truth.json with the true measurements");
    // With "--iq rec --pairs 2" there are four recordings: rec-target-1, rec-target-2,
    // rec-reference-1 and rec-reference-2. The parser checks only that the value is a number.
    iq->add_option("--pairs", sim.iq.pairs,
                   "1: both carriers in one pair of recordings; 2: BASE-target-1/2 and BASE-reference-1/2")
        ->capture_default_str();
    iq->add_option("--sample-rate", sim.iq.sampleRateHertz, "hertz")->capture_default_str();
    iq->add_option("--samples", sim.iq.samples, "complex samples per recording")->capture_default_str();
    // A carrier reaches 0.675 symbol rates to either side of its offset. At 100 kHz and 50 kHz
    // symbol rate it spans 66.25 to 133.75 kHz, so the sample rate has to exceed 267.5 kHz, or its
    // upper edge folds back into the band.
    iq->add_option("--target-offset", sim.iq.targetOffsetHertz, "target's centre from the recording's, hertz")
        ->capture_default_str();
    iq->add_option("--reference-offset", sim.iq.referenceOffsetHertz,
                   "reference's centre from the recording's, hertz")
        ->capture_default_str();
    iq->add_option("--symbol-rate", sim.iq.targetSymbolRateHertz, "target's QPSK symbol rate, hertz")
        ->capture_default_str();
    iq->add_option("--reference-symbol-rate", sim.iq.referenceSymbolRateHertz, "reference's symbol rate, hertz")
        ->capture_default_str();
    iq->add_option("--cn0", sim.iq.targetCn0DbHz, "target's carrier-to-noise density at each station, dB-Hz")
        ->capture_default_str();
    iq->add_option("--reference-cn0", sim.iq.referenceCn0DbHz, "reference's, dB-Hz")->capture_default_str();
    iq->add_option("--datatype", sim.iq.datatype, "cf32_le, cf64_le, ci16_le or ci8")->capture_default_str();
    iq->add_option("--start", sim.iq.start, "UTC time of recording 1's first sample")->capture_default_str();
    iq->add_option("--second-start-seconds", sim.iq.secondStartSeconds,
                   "how much later recording 2 starts (its core:datetime says so)")
        ->capture_default_str();
    simCommand->footer("Example: twostar simulate examples/scenarios/europe-geometry.json --dto-sigma-seconds 50e-9 "
                       "--dfo-sigma-hertz 0.02 --count 8 -o batch.jsonl\n"
                       "Recordings: twostar simulate examples/scenarios/europe-geometry.json --iq rec (then twostar "
                       "measure examples/scenarios/europe-geometry.json rec-1 rec-2 -o measured.json)");
    simCommand->callback([&] { runSimulate(sim); });

    FixOptions fix;
    CLI::App *fixCommand = app.add_subcommand(
        "fix", "the position fix; JSON Lines input (one scenario per line) gives one result per line");
    fixCommand->add_option("input", fix.input, kInputHelp)->required();
    // IsMember rejects other values during the parse, so runFix is not called and the exit code is
    // that of bad input. The names here and in the help text have to change together.
    fixCommand->add_option("--format", fix.format, "json, text or csv (one row per solution)")
        ->check(CLI::IsMember({"json", "text", "csv"}))
        ->capture_default_str();
    fixCommand->add_option("-o,--output", fix.output, "output file (default: standard output)");
    fixCommand->add_flag("--multi", fix.multi,
                         "input is one object whose \"scenarios\" array holds many scenarios of one emitter: "
                         "one combined position (TwoStar_MULTIS), or two where they cannot tell them apart "
                         "(default: off)");
    // For a Gaussian error in two dimensions the ellipse of k sigma holds 1 - exp(-k * k / 2): k =
    // 1 gives 0.3935, and 0.95 needs k of about 2.45. A value of 0.68, familiar from one
    // dimension, is therefore larger than the 1-sigma ellipse.
    fixCommand->add_option("--confidence", fix.confidence,
                           "probability the reported ellipses hold the position, e.g. 0.95 (default: the 1-sigma "
                           "ellipse, 0.3935)");
    fixCommand->add_option("--threads", fix.threads, "threads of a batch (default: the machine's)");
    fixCommand
        ->add_option("--elevation-mask", fix.elevationMask,
                     "degrees, -90..90: a solution from which a satellite stands lower above the horizon is not "
                     "visible, and the primary only when the other is not visible either")
        ->capture_default_str();
    fixCommand->footer(std::string("Example: twostar fix examples/scenarios/two-solutions.json --format text\n\n") +
                       kExitCodes);
    // Failures arrive as exceptions, but a fix that ran without a usable position is a result, so
    // its code 3 comes back as the return value.
    fixCommand->callback([&] { exitCode = runFix(fix); });

    LinesOptions lines;
    CLI::App *linesCommand = app.add_subcommand("lines", "both lines, joined into branches, for other programs");
    linesCommand->add_option("input", lines.input, kInputHelp)->required();
    // The check applies only when the option is given; without it the format comes from the
    // output's extension.
    linesCommand->add_option("--format", lines.format,
                             "geojson, kml or csv (default: from the output's extension: .geojson or .json, .kml, .csv)")
        ->check(CLI::IsMember({"geojson", "kml", "csv"}));
    linesCommand->add_option("-o,--output", lines.output, "output file (default: standard output)");
    linesCommand->add_option("--confidence", lines.confidence,
                             "GeoJSON and KML: besides the 1-sigma ellipse and CEP50 circle of each fix, the "
                             "ellipse that holds the position with this probability, e.g. 0.95 (default: none)");
    linesCommand->footer("Example: twostar lines examples/scenarios/pacific.json -o lines.geojson");
    // The result of runLines is not used for the exit code, so a failure has to be thrown to be
    // noticed.
    linesCommand->callback([&] { runLines(lines); });

    MeasureOptions measure;
    CLI::App *measureCommand = app.add_subcommand(
        "measure", "the four time and frequency differences of a scenario, measured from its SigMF recordings");
    measureCommand->add_option("scenario", measure.scenario, "scenario file with the geometry, or -")->required();
    // The first positional argument goes to scenario, the rest here, and their order carries the
    // meaning: target via 1, target via 2, then reference via 1 and via 2. The parser lets three
    // through, since expected gives a range.
    measureCommand
        ->add_option("recordings", measure.recordings,
                     "the target's recordings via satellite 1 and via satellite 2 (SigMF, with or without "
                     ".sigmf-meta); then the reference's two, when it has its own")
        ->required()
        ->expected(2, 4);
    // Each pair is one argument split at the comma: "--target-channel 100e3,67.5e3" puts 100000
    // and 67500 in the vector. The parser counts the values but does not compare them, so it takes
    // a window with LOW above HIGH. An option left out leaves its vector untouched.
    const auto addPair = [&](const char *name, std::vector<double> &target, const char *help) {
        measureCommand->add_option(name, target, help)->delimiter(',')->expected(2);
    };
    addPair("--target-channel", measure.targetChannel,
            "OFFSET,BANDWIDTH of the target's carrier, hertz, from the recording's centre (default: its SigMF "
            "annotation labelled target)");
    addPair("--reference-channel", measure.referenceChannel,
            "OFFSET,BANDWIDTH of the reference's (default: the annotation labelled reference)");
    addPair("--target-dto-window", measure.targetDtoWindow,
            "LOW,HIGH seconds searched (default: what any point of the Earth could give, widened by a tenth)");
    addPair("--target-dfo-window", measure.targetDfoWindow, "LOW,HIGH hertz searched (default: likewise)");
    addPair("--reference-dto-window", measure.referenceDtoWindow, "LOW,HIGH seconds (default: likewise)");
    addPair("--reference-dfo-window", measure.referenceDfoWindow, "LOW,HIGH hertz (default: likewise)");
    measureCommand->add_option("--integration-seconds", measure.integrationSeconds,
                               "how much of the recordings to integrate, from the start of their overlap (default: "
                               "all of it)");
    // The report avoids the stream that carries the scenario, so "twostar measure ... | twostar
    // fix -" passes on pure JSON.
    measureCommand->add_option("-o,--output", measure.output,
                               "scenario file with the measurements, for twostar fix (default: standard output; the "
                               "report goes to standard error then, else to standard output)");
    measureCommand->add_option("--surfaces", measure.surfaces,
                               "also write BASE-target.surface.json and BASE-reference.surface.json, for twostar "
                               "plot --surface (default: none)");
    measureCommand->footer("Example: twostar measure examples/scenarios/europe-geometry.json examples/recordings/europe-1 "
                           "examples/recordings/europe-2 -o measured.json\n"
                           "Then: twostar fix measured.json --format text");
    measureCommand->callback([&] { exitCode = runMeasure(measure); });

    PlotOptions plot;
    CLI::App *plotCommand =
        app.add_subcommand("plot", "a quick-look map of lines, stations, fixes and their error ellipses");
    plotCommand->add_option("input", plot.input, kInputHelp)->required();
    // Required, whereas the other commands write to standard output by default.
    plotCommand->add_option("-o,--output", plot.output, "map file: .png, .svg, .pdf or .html")->required();
    // Changes what the input is: the surface file that measure --surfaces writes, not a scenario.
    // The help of the input argument describes the case without this flag.
    plotCommand->add_flag("--surface", plot.surface,
                          "input is a surface file of twostar measure --surfaces: draw it as a heat map (default: off)");
    plotCommand
        ->add_option("--format", plot.format,
                     "png, svg, pdf, or html: one page that works offline, to zoom in a browser (default: from "
                     "the output's extension)")
        ->check(CLI::IsMember({"png", "svg", "pdf", "html"}));
    plotCommand->add_option("--width", plot.width,
                            "page width, pixels at 96 dpi (points in SVG and PDF) (default: as the map needs)");
    plotCommand->add_option("--height", plot.height,
                            "page height, as --width (default: as the map needs)");
    plotCommand->add_option("--dpi", plot.dpi, "PNG resolution: 192 doubles the pixels of the same page (default: 96)");
    // Both longitudes come first, then both latitudes, not two corners: "5,30,35,60" is 5 to 30
    // degrees east and 35 to 60 degrees north.
    plotCommand->add_option("--extent", plot.extent,
                            "LON0,LON1,LAT0,LAT1: the map's extent in degrees (default: the lines and places with a "
                            "margin)")
        ->delimiter(',')
        ->expected(4);
    plotCommand->add_flag("--multi", plot.multi,
                          "input is a file of many scenarios of one emitter (as fix --multi takes): every "
                          "measurement's lines, its own fix, and the combined fix with its ellipse (default: off)");
    plotCommand->add_option("--paper", plot.paper, "a4 or letter: a PDF page of that size, turned to fit the map "
                                                   "(default: the page the map needs)")
        ->check(CLI::IsMember({"a4", "letter"}));
    plotCommand->footer("Example: twostar plot examples/scenarios/europe.json -o map.svg");
    addCoastlineOption(*plotCommand, plot.coastlines);
    plotCommand->callback([&] { runPlot(plot); });

    OrbitOptions orbit;
    CLI::App *orbitCommand = app.add_subcommand(
        "orbit", "Earth-fixed states of satellites from two-line elements or an ephemeris message (CCSDS OEM)");
    orbitCommand->add_option("input", orbit.input, "file of element sets (each two lines, a title line before them optional) or an ephemeris message")->required();
    // One instant, as against the table of --from, --to and --step. The parser does not exclude
    // giving both kinds or neither; that choice is left to runOrbit.
    orbitCommand->add_option("--at", orbit.at, "the instant, UTC in ISO 8601 (2026-12-24T12:00:00Z)");
    orbitCommand->add_option("--from", orbit.from, "the first instant of a table, UTC");
    orbitCommand->add_option("--to", orbit.to, "the last instant of a table at most, UTC");
    orbitCommand->add_option("--step", orbit.stepSeconds, "seconds between the table's instants")->capture_default_str();
    // The Earth orientation values are plain numbers with defaults, so the command can be run
    // without looking them up.
    orbitCommand->add_option("--dut1", orbit.dut1Seconds, "UT1 - UTC, seconds (IERS Bulletin A)")->capture_default_str();
    orbitCommand->add_option("--xp", orbit.xpArcseconds, "polar motion x, arcseconds")->capture_default_str();
    orbitCommand->add_option("--yp", orbit.ypArcseconds, "polar motion y, arcseconds")->capture_default_str();
    orbitCommand->add_option("--format", orbit.format, "json or text")
        ->check(CLI::IsMember({"json", "text"}))
        ->capture_default_str();
    orbitCommand->add_option("-o,--output", orbit.output, "output file (default: standard output)");
    orbitCommand->footer("Example: twostar orbit examples/orbits/geo-pair.tle --at 2026-12-24T12:00:00Z --format text");
    orbitCommand->callback([&] { runOrbit(orbit); });

    try {
        // Parsing also runs the chosen command through its callback; when this returns, the work
        // is done.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // ParseError derives from std::runtime_error, so this catch has to stand before the one
        // for std::exception. An empty text means the error is none of those reworded above.
        if (const std::string message = unknownArgumentMessage(app, e); !message.empty()) {
            std::cerr << message << "\n";
            return kExitBadInput;
        }
        // app.exit prints the help, the version or the error and returns CLI11's code. That is 0
        // for help and version; the library's own error numbers, 100 and up, are folded into
        // kExitBadInput so that the documented codes hold.
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitBadInput;
    } catch (const BadInput &e) {
        // The message goes out without a prefix, as for IoFailure; only the last catch adds
        // "twostar: ", since the text of an arbitrary exception need not say which program it
        // comes from.
        std::cerr << e.what() << "\n";
        return kExitBadInput;
    } catch (const IoFailure &e) {
        std::cerr << e.what() << "\n";
        return kExitFailure;
    } catch (const std::exception &e) {
        std::cerr << "twostar: " << e.what() << "\n";
        return kExitFailure;
    }
    // Reached only when nothing was thrown: 0, or what runFix or runMeasure returned.
    return exitCode;
}
