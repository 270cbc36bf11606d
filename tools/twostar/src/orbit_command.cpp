// twostar orbit: the Earth-fixed states of satellites from a file of
// two-line element sets (title lines optional) or an ephemeris message, at
// one instant or over a span.
#include <cmath>
#include <fstream>
#include <sstream>

#include "commands.h"
#include "failures.h"
#include "json_fields.h"
#include "line_reader.h"
#include "orbit_input.h"
#include "output_file.h"

namespace twostar::cli {

namespace {

// More instants than this make a table no one reads; a step too small, most likely.
constexpr std::size_t kMostInstants = 1000000;

struct NamedOrbit {
    std::string name;
    SatelliteOrbit orbit;
    int firstLine = 1;  // of its element set in the file
};

// Looks at the first two characters only, as in "1 25544U"; the rest of the line is judged later,
// when orbitStates parses it. The size test comes first to keep line[1] in range.
bool isElementLine(const std::string &line, char number) {
    return line.size() >= 2 && line[0] == number && line[1] == ' ';
}

// std::getline leaves the '\r' of a Windows line end in place. Removing it along with trailing
// spaces also makes a line of blanks empty, which readOrbits then skips.
std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Element sets, each two lines after an optional title; an ephemeris message
// is one satellite named by the file.
std::vector<NamedOrbit> readOrbits(const std::string &path, const std::string &text) {
    // The keyword may stand anywhere in the text. The orbit's tle stays unset, and that is what
    // makes orbitStates take the ephemeris branch.
    if (text.find("CCSDS_OEM_VERS") != std::string::npos) {
        SatelliteOrbit orbit;
        orbit.ephemerisFile = path;
        orbit.ephemerisPath = path;
        return {{path, orbit, 1}};
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept, so that index i is always line i + 1 of the file in messages.
    for (std::string line; std::getline(in, line);) lines.push_back(withoutLineEnd(line));
    std::vector<NamedOrbit> orbits;
    std::string title;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // Any non-empty line that does not start a set counts as a title. A second one while the
        // first still waits for its elements is an error, reported at the line before this one: i
        // counts from 0, so it is that line's number counted from 1.
        if (!isElementLine(lines[i], '1')) {
            if (!title.empty())
                throw BadInput(displayName(path) + ":" + std::to_string(i) + ": a title line not followed by the lines 1 and 2 of its elements");
            title = lines[i];
            continue;
        }
        if (i + 1 >= lines.size() || !isElementLine(lines[i + 1], '2'))
            throw BadInput(displayName(path) + ":" + std::to_string(i + 2) + ": line 2 of the elements expected");
        NamedOrbit named{title.empty() ? lines[i].substr(2, 5) : title, {}, static_cast<int>(i + 1)};
        named.orbit.tle = {lines[i], lines[i + 1]};
        orbits.push_back(std::move(named));
        title.clear();
        ++i;
    }
    if (orbits.empty()) throw BadInput(displayName(path) + ": holds no element set (lines 1 and 2) and no ephemeris message");
    return orbits;
}

double instantOf(const std::string &option, const std::string &text) {
    const auto seconds = unixSecondsOfUtc(text);
    if (!seconds) throw BadInput(option + " must be an instant of UTC in ISO 8601, such as 2026-12-24T12:00:00Z, not \"" + text + "\"");
    return *seconds;
}

std::vector<double> instantsOf(const OrbitOptions &o) {
    const bool span = !o.from.empty() || !o.to.empty();
    // Both sides are equal when neither form is given and when both are, so one test refuses the
    // two cases.
    if (o.at.empty() == !span) throw BadInput("orbit: give --at, or --from and --to (with --step)");
    if (!span) return {instantOf("--at", o.at)};
    if (o.from.empty() || o.to.empty()) throw BadInput("orbit: --from and --to go together");
    requireNumber("--step", o.stepSeconds, 1e-3);
    const double from = instantOf("--from", o.from), to = instantOf("--to", o.to);
    if (to < from) throw BadInput("orbit: --to lies before --from");
    // The small addend keeps the last instant when rounding leaves a quotient just under a whole
    // number, such as 2.9999999999999996 for 3. A span of 90 s with a step of 60 s gives 1 step,
    // so instants at 0 and 60 s and none at the end.
    const double steps = std::floor((to - from) / o.stepSeconds + 1e-9);
    // Compared as a double and before anything is stored, so a huge quotient neither overflows an
    // integer nor fills memory.
    if (steps + 1 > kMostInstants) throw BadInput("orbit: more than 1000000 instants; take a longer --step");
    std::vector<double> instants;
    // Each instant is computed from the start, because adding the step again and again would pile
    // up rounding errors.
    for (double i = 0; i <= steps; ++i) instants.push_back(from + i * o.stepSeconds);
    return instants;
}

std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IoFailure(displayName(path) + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows point into the vector of orbits held by runOrbit, which must outlive the table and must
// not grow while it is in use.
struct Table {
    std::vector<std::pair<const NamedOrbit *, OrbitStates>> rows;
};

void throwIfFaulty(const std::string &path, const NamedOrbit &named, const OrbitStates &states,
                   const std::vector<double> &instants) {
    const int line = states.states.empty() ? 0 : states.states.front().line;
    std::string where = displayName(path);
    if (named.orbit.tle && line > 0) where += ":" + std::to_string(named.firstLine + line - 1);
    // A fault of the orbit itself goes first, so that it is not reported as a failure at the first
    // instant. After this function returns, every state of the satellite is OK, and the table
    // writers print them without looking at the status.
    if (!states.problem.empty()) throw BadInput(where + ": " + states.problem);
    for (std::size_t i = 0; i < instants.size(); ++i)
        if (states.states[i].status != TWOSTAR_ORBIT_OK)
            throw BadInput(where + ": " + (named.orbit.tle ? named.name + " " : "") + "at " + utcText(instants[i]) + ": " +
                           orbitStatusText(states.states[i]));
}

Json tableToJson(const Table &table, const std::vector<double> &instants, const EarthOrientation &e) {
    Json satellites = Json::array();
    for (const auto &[named, states] : table.rows) {
        Json list = Json::array();
        for (std::size_t i = 0; i < instants.size(); ++i) {
            const SatState &s = states.states[i].state;
            list.push_back({{"epochUtc", utcText(instants[i])},
                            {"positionMeters", {s.x, s.y, s.z}},
                            {"velocityMetersPerSecond", {s.vx, s.vy, s.vz}}});
        }
        satellites.push_back({{"name", named->name}, {"from", named->orbit.tle ? "tle" : "ephemerisFile"}, {"states", list}});
    }
    return {{"frame", "ITRF"},
            {"earthOrientation", {{"dut1Seconds", e.dut1}, {"xpArcseconds", e.xp}, {"ypArcseconds", e.yp}}},
            {"satellites", satellites}};
}

std::string tableToText(const Table &table, const std::vector<double> &instants) {
    std::string text = "# ITRF states: satellite, epoch (UTC), x y z (m), vx vy vz (m/s)\n";
    for (const auto &[named, states] : table.rows)
        for (std::size_t i = 0; i < instants.size(); ++i) {
            const SatState &s = states.states[i].state;
            char line[320];
            // Positions are written to the millimetre and velocities to a millionth of a metre per
            // second. Names shorter than 24 characters are padded to keep the columns aligned.
            std::snprintf(line, sizeof line, "%-24s %s %15.3f %15.3f %15.3f %12.6f %12.6f %12.6f\n", named->name.c_str(),
                          utcText(instants[i]).c_str(), s.x, s.y, s.z, s.vx, s.vy, s.vz);
            text += line;
        }
    return text;
}

}  // namespace

void runOrbit(const OrbitOptions &options) {
    const EarthOrientation orientation = {options.dut1Seconds, options.xpArcseconds, options.ypArcseconds};
    // Written as !(... < 1) so that NaN, for which every comparison is false, is refused too.
    for (const auto &[name, value] : {std::pair{"--dut1", orientation.dut1}, std::pair{"--xp", orientation.xp},
                                      std::pair{"--yp", orientation.yp}})
        if (!(std::abs(value) < 1)) throw BadInput(std::string(name) + " must lie within -1 .. 1");
    const std::vector<double> instants = instantsOf(options);
    const std::string text = readWhole(options.input);
    const std::vector<NamedOrbit> orbits = readOrbits(options.input, text);
    Table table;
    // The loop variable must be a reference: its address goes into the table, and that of a copy
    // would dangle after each turn.
    for (const NamedOrbit &named : orbits) {
        OrbitStates states = orbitStates(named.orbit, text, instants, orientation);
        throwIfFaulty(options.input, named, states, instants);
        table.rows.emplace_back(&named, std::move(states));
    }
    // Reached only when every satellite has passed, so a faulty one leaves the output unwritten.
    // The "\n" belongs to the JSON alone; the text table ends its own lines.
    writeOutput(options.output, options.format == "text" ? tableToText(table, instants)
                                                         : tableToJson(table, instants, orientation).dump(2) + "\n");
}

}  // namespace twostar::cli
