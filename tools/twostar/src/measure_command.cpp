/*
 * Measures the target's and the reference's carrier from two or four recordings and writes the
 * scenario completed with the results. measureScenario opens the recordings and lists one plan per
 * carrier; planOf turns each plan into a channel, an alignment and search windows, which
 * measurePair then measures. The target comes first throughout, since the results are read back by
 * position. runMeasure reads the geometry, and writes files or a scenario only if both carriers'
 * peaks were found.
 */
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "measure_command.h"

#include "commands.h"
#include "failures.h"
#include "input.h"
#include "measure_recordings.h"
#include "output_file.h"
#include "scenario_json.h"
#include "surface_plot.h"

namespace twostar::cli {

namespace {

// Owns the recordings of one pair. A PairToMeasure holds plain pointers to them, so an OpenPair
// has to outlive the pairs planned from it. A default-made one holds null pointers.
struct OpenPair {
    std::unique_ptr<Recording> via1, via2;
};

OpenPair openPair(const std::string &path1, const std::string &path2) {
    OpenPair p{std::make_unique<Recording>(recordingBase(path1)), std::make_unique<Recording>(recordingBase(path2))};
    return p;
}

// Takes either no values, which gives the fallback, or at least two, since values[1] is read
// without looking at the size.
Interval intervalOption(const std::vector<double> &values, const char *option, Interval fallback) {
    if (values.empty()) return fallback;
    requireNumber(std::string(option) + "'s low end", values[0]);
    requireNumber(std::string(option) + "'s high end", values[1]);
    // Written as a negation so that equal ends are refused along with reversed ones.
    if (!(values[0] < values[1])) throw BadInput(std::string(option) + ": LOW must lie below HIGH");
    return {values[0], values[1]};
}

struct CarrierPlan {
    // Has several uses: it picks the annotation, spells the option names in messages, heads the
    // report's block and goes into the surface file's name.
    const char *label;
    const OpenPair *pair;
    std::vector<double> channel, dtoWindow, dfoWindow;
    double fUpHertz, fDownHertz;
};

// The result points into c.pair and owns nothing. Channel and windows start out empty and are
// filled in below, once the alignment has accepted the two recordings as a pair.
PairToMeasure planOf(const CarrierPlan &c, const Scenario &geometry, const MeasureOptions &o) {
    const Recording &via1 = *c.pair->via1, &via2 = *c.pair->via2;
    const std::string option = std::string("--") + c.label + "-channel";
    const std::string meta1 = recordingBaseText(via1) + std::string(kMetaExtension);
    const double rate = via1.meta().sampleRateHertz;
    PairToMeasure p{&via1, &via2, alignRecordings(via1, via2), {}, {}, o.integrationSeconds};
    if (c.channel.empty()) {
        p.channel = annotatedChannel(via1.meta(), c.label, meta1);
        requireInBand(p.channel, rate, meta1 + ": the \"" + c.label + "\" annotation");
    } else {
        // With the option given, the annotations are not consulted at all, so a recording without
        // them, or without a centre frequency, can still be measured.
        requireNumber(option + "'s offset", c.channel[0]);
        requireNumber(option + "'s bandwidth", c.channel[1], 0);
        p.channel = {c.channel[0], c.channel[1]};
        requireInBand(p.channel, rate, option);
    }
    // Worked out even if both windows are given, because each option replaces only its own window:
    // a time window alone leaves the frequency window at the reachable one.
    const Windows reachable = reachableWindows(geometry, c.fUpHertz, c.fDownHertz);
    p.windows = {intervalOption(c.dtoWindow, ("--" + std::string(c.label) + "-dto-window").c_str(), reachable.dtoSeconds),
                 intervalOption(c.dfoWindow, ("--" + std::string(c.label) + "-dfo-window").c_str(), reachable.dfoHertz)};
    return p;
}

// Every argument is a double, so formats may hold only floating-point conversions and counts must
// be cast first. Arguments the format does not use are ignored. Text past 199 characters is cut
// off, which is why recording names are joined as strings and not passed through here.
std::string line(const char *format, double a, double b = 0, double c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string carrierReport(const char *label, const PairToMeasure &p, const CarrierMeasurement &m) {
    const MeasureResult &r = m.result;
    const double rate = p.via1->meta().sampleRateHertz;
    std::string s = std::string(label) + "\n";
    s += "  recordings     " + recordingBaseText(*p.via1) + " (via 1), " + recordingBaseText(*p.via2) + " (via 2)\n";
    s += line("  channel        %.6g Hz from the centre, %.6g Hz wide\n", p.channel.offsetHertz, p.channel.bandwidthHertz);
    s += line("  integrated     %.0f samples, %.6g s\n", static_cast<double>(m.samples), m.samples / rate);
    s += p.alignment.fromDatetime
             ? line("  aligned        from core:datetime: %.0f and %.0f samples left out, %.3g s of a sample added\n",
                    static_cast<double>(p.alignment.skip1), static_cast<double>(p.alignment.skip2),
                    p.alignment.residualSeconds)
             : std::string("  aligned        neither says when it starts: taken to start together\n");
    s += line("  windows        %.6g .. %.6g us, ", p.windows.dtoSeconds.low * 1e6, p.windows.dtoSeconds.high * 1e6);
    s += line("%.6g .. %.6g Hz\n", p.windows.dfoHertz.low, p.windows.dfoHertz.high);
    s += std::string("  status         ") + measureStatusText(r.status) + "\n";
    s += line("  time diff.     %.6f us +- %.3g ns\n", r.dtoSeconds * 1e6, r.dtoSigmaSeconds * 1e9);
    s += line("  freq. diff.    %.6f Hz +- %.3g mHz\n", r.dfoHertz, r.dfoSigmaHertz * 1e3);
    s += line("  coherence      %.4f, SNR after integration %.1f dB, second peak %.2f of the first\n", r.coherence,
              r.snrDb, r.secondPeakRatio);
    s += line("  RMS bandwidth  %.6g Hz\n", r.bandwidthHz);
    return s;
}

// One standard deviation for the target's and the reference's alike, as the
// scenario holds it: the one that gives their difference its variance.
double pooled(double a, double b) { return std::sqrt((a * a + b * b) / 2); }

}  // namespace

// A carrier without a proper peak does not throw: its values still go into the scenario, and the
// caller has to look at allFound before using them.
ScenarioMeasurement measureScenario(const Scenario &geometry, const MeasureOptions &o) {
    if (o.recordings.size() != 2 && o.recordings.size() != 4)
        throw BadInput("measure: give two recordings (via satellite 1, via satellite 2), or four (the target's two, "
                       "then the reference's)");
    const OpenPair target = openPair(o.recordings[0], o.recordings[1]);
    // With two recordings both carriers are measured from the same files, told apart by their
    // channels alone. The empty pair made here is then never dereferenced.
    const OpenPair apart = o.recordings.size() == 4 ? openPair(o.recordings[2], o.recordings[3]) : OpenPair{};
    const OpenPair &reference = o.recordings.size() == 4 ? apart : target;
    const Carriers &f = geometry.carriers;
    const CarrierPlan plans[] = {
        {"target", &target, o.targetChannel, o.targetDtoWindow, o.targetDfoWindow, f.fUpTargetHertz,
         f.fDownTargetHertz},
        {"reference", &reference, o.referenceChannel, o.referenceDtoWindow, o.referenceDfoWindow, f.fUpRefHertz,
         f.fDownRefHertz}};

    ScenarioMeasurement out{geometry, "", true, {}, {}};
    for (const CarrierPlan &plan : plans) {
        // A failed status does not end the loop, so the report has a block for both carriers and
        // results holds two entries, which the code after the loop relies on.
        const PairToMeasure pair = planOf(plan, geometry, o);
        const CarrierMeasurement m = measurePair(pair, !o.surfaces.empty(), plan.label);
        out.report += carrierReport(plan.label, pair, m);
        out.allFound = out.allFound && m.result.status == TWOSTAR_MEASURE_FOUND;
        if (m.surface)
            out.surfaces.push_back({plan.label, reducedSurface(*m.surface, kMostFileLags, kMostFileBins),
                                    m.result.dtoSeconds, m.result.dfoHertz, m.result.coherence});
        out.results.push_back(m.result);
    }
    const MeasureResult &t = out.results[0], &r = out.results[1];
    out.scenario.measurements = Measurements{t.dtoSeconds, t.dfoHertz, r.dtoSeconds, r.dfoHertz};
    // Starts from the deviations the geometry came with, so that only those of the measurements
    // are replaced.
    StandardDeviations deviations = geometry.standardDeviations.value_or(StandardDeviations{});
    // For example, 3 ns and 4 ns pool to sqrt((9 + 16) / 2) = 3.54 ns. Two such deviations give
    // the difference a variance of 2 * 12.5 = 25, the same as 9 + 16.
    deviations.measurements = {pooled(t.dtoSigmaSeconds, r.dtoSigmaSeconds), pooled(t.dfoSigmaHertz, r.dfoSigmaHertz)};
    out.scenario.standardDeviations = deviations;
    out.report += line("scenario         the standard deviations %.3g ns and %.3g mHz for each (the two pooled)\n",
                       deviations.measurements.timeDifferenceSeconds * 1e9,
                       deviations.measurements.frequencyDifferenceHertz * 1e3);
    return out;
}

int runMeasure(const MeasureOptions &o) {
    const Input input = readInput(o.scenario);
    if (input.documents.size() != 1) throw BadInput(displayName(o.scenario) + ": measure takes one scenario");
    // The measurements may be missing from the input, since any it holds are overwritten.
    const ScenarioMeasurement m = measureScenario(readScenarios(input, MeasurementsAre::optional).front(), o);
    // With the scenario itself going to standard output, the report moves to standard error so
    // that the JSON can be piped on.
    std::ostream &reportStream = o.output == "-" ? std::cerr : std::cout;
    if (!m.allFound) {
        reportStream << m.report;
        std::cerr << "twostar measure: a carrier's peak was not found as it should be (see its status); no scenario "
                     "written. Widen or move its windows, or integrate longer\n";
        return kExitNoSolution;
    }
    // Both texts and scenarioText are complete before files is handed to writeOutputs and live on
    // past it, so this holds whether an OutputFile copies its text or refers to it.
    std::vector<std::string> texts;
    std::vector<OutputFile> files;
    for (const SurfacePlot &s : m.surfaces) texts.push_back(toJson(s).dump() + "\n");
    for (std::size_t i = 0; i < texts.size(); ++i)
        files.push_back({o.surfaces + "-" + m.surfaces[i].label + ".surface.json", texts[i]});
    const std::string scenarioText = toJson(m.scenario).dump(2) + "\n";
    if (o.output != "-") files.push_back({o.output, scenarioText});
    if (!files.empty()) writeOutputs(files);
    // Printed only after writeOutputs has returned, so an exception from there leaves standard
    // output empty.
    if (o.output == "-") std::cout << scenarioText;
    std::string report = m.report;
    for (const OutputFile &file : files) report += "wrote            " + file.path + "\n";
    reportStream << report;
    return 0;
}

}  // namespace twostar::cli
