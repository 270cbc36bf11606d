/*
 * Turns the text of an orbit ephemeris message into segments of timed states, and a parsed message
 * plus an instant into an Earth-fixed state. Parsing is one pass over the lines: keywords are
 * gathered into maps, a metadata block is checked when it closes, and states are then appended to
 * the open segment until another block or the end of the text closes it. A refusal ends the pass
 * and leaves a problem in place of segments. The lookup relies on what parsing has ensured, rising
 * epochs and enough states for the degree, and converts the instant to the segment's time system
 * before interpolating.
 */
#include "orbits/oem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace twostar::orbits {

namespace {

constexpr double kMetresPerKilometre = 1000;
constexpr int kHighestInterpolationDegree = 32;  // beyond, Lagrange's polynomial only amplifies noise
// Bounds that keep the interpolation finite: no orbit of the Earth lies
// beyond 1e9 km, and no two states are needed closer than a millisecond.
constexpr double kLargestValue = 1e9;          // km, km/s
// Epochs at least this far apart also keep the divisors in interpolate, which are differences of
// epochs, away from zero.
constexpr double kLeastEpochStepSeconds = 1e-3;

// The message's keywords: those every header and every metadata block needs.
constexpr std::string_view kHeaderKeywords[] = {"CCSDS_OEM_VERS", "CREATION_DATE", "ORIGINATOR"};
constexpr std::string_view kMetadataKeywords[] = {"OBJECT_NAME", "OBJECT_ID",  "CENTER_NAME", "REF_FRAME",
                                                  "TIME_SYSTEM", "START_TIME", "STOP_TIME"};
constexpr std::string_view kOptionalHeaderKeywords[] = {"MESSAGE_ID"};
// Allowed but not required. REF_FRAME_EPOCH is accepted without its value being used.
constexpr std::string_view kOptionalMetadataKeywords[] = {"REF_FRAME_EPOCH", "USEABLE_START_TIME",
                                                          "USEABLE_STOP_TIME", "INTERPOLATION",
                                                          "INTERPOLATION_DEGREE"};

template <std::size_t n>
bool among(std::string_view key, const std::string_view (&keys)[n]) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        at = s.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) return out;
        // The last word has no blank after it: find_first_of then gives npos, which min turns into
        // the end of s.
        const std::size_t end = std::min(s.find_first_of(" \t\r", at), s.size());
        out.push_back(s.substr(at, end - at));
        at = end;
    }
}

// A finite number, all of text; a leading '+' as the messages may write it.
std::optional<double> numberOf(std::string_view text) {
    // std::from_chars takes no leading '+', so one is dropped here. "+-5" keeps its '+' and is
    // refused below, rather than being read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12x" is caught by comparing end.
    // It also reads "inf" and "nan", which isfinite refuses.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The line stays with the value because values are judged at META_STOP, when line_ has already
// moved past them.
struct KeyValue {
    std::string value;
    int line = 0;
};
using Keywords = std::map<std::string, KeyValue, std::less<>>;

// Reads one message, once: read() moves the result out. text_ is a view, so the caller's text must
// outlive the reader, while the Oem it returns holds its own strings.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Oem read();

private:
    std::string_view text_;
    int line_ = 0;
    Oem oem_;

    bool fail(OemError error, int line, const std::string &what) {
        oem_.problem = {error, line, (line > 0 ? "line " + std::to_string(line) + ": " : "") + what};
        return false;
    }
    bool missing(std::string_view keyword, std::string_view where) {
        // line_ is the line that closes the incomplete block: META_START for the header, META_STOP
        // for metadata.
        return fail(OemError::MissingKeyword, line_,
                    std::string(where) + " without " + std::string(keyword) + ", which it must give");
    }
    bool finishSegment(const Keywords &metadata, OemSegment &segment);
    bool readState(const std::vector<std::string_view> &fields, OemSegment &segment);
    std::optional<DayAndSecond> epochOf(std::string_view text, std::string_view what, int line);
    bool readLines();
};

std::optional<DayAndSecond> Reader::epochOf(std::string_view text, std::string_view what, int line) {
    const auto epoch = parseCalendarInstant(text);
    if (!epoch) fail(OemError::Syntax, line, std::string(what) + " \"" + std::string(text) +
                                                  "\" is no epoch of the form YYYY-MM-DDThh:mm:ss[.fff]");
    return epoch;
}

std::optional<OemFrame> frameOf(std::string_view name) {
    if (name.starts_with("ITRF")) return OemFrame::Itrf;  // ITRF, ITRF-93, ITRF2014, ...: one to a millimetre
    if (name == "GCRF") return OemFrame::Gcrf;
    if (name == "EME2000") return OemFrame::Eme2000;
    return std::nullopt;
}

std::optional<OemTimeSystem> timeSystemOf(std::string_view name) {
    if (name == "UTC") return OemTimeSystem::Utc;
    if (name == "TAI") return OemTimeSystem::Tai;
    if (name == "TT") return OemTimeSystem::Tt;
    if (name == "GPS") return OemTimeSystem::Gps;
    return std::nullopt;
}

// Checks a whole metadata block at its META_STOP and copies it into the segment. This has to come
// before the states, since the degree set here decides how many of them finishData asks for.
bool Reader::finishSegment(const Keywords &metadata, OemSegment &segment) {
    for (std::string_view keyword : kMetadataKeywords)
        if (!metadata.contains(keyword)) return missing(keyword, "META_STOP of the segment from line " +
                                                                     std::to_string(segment.metaLine));
    // Dereferences the lookup unchecked, so it may be used just for required keywords, proven
    // present by the loop above, or after a contains().
    auto value = [&](std::string_view key) -> const KeyValue & { return metadata.find(key)->second; };
    auto unsupported = [&](std::string_view key, std::string_view known) {
        return fail(OemError::Unsupported, value(key).line,
                    std::string(key) + " " + value(key).value + " is not read here; known: " + std::string(known));
    };
    if (value("CENTER_NAME").value != "EARTH") return unsupported("CENTER_NAME", "EARTH");
    const auto frame = frameOf(value("REF_FRAME").value);
    if (!frame) return unsupported("REF_FRAME", "ITRF (any realisation), GCRF, EME2000");
    const auto timeSystem = timeSystemOf(value("TIME_SYSTEM").value);
    if (!timeSystem) return unsupported("TIME_SYSTEM", "UTC, TAI, TT, GPS");
    if (metadata.contains("INTERPOLATION") && value("INTERPOLATION").value != "LAGRANGE")
        return unsupported("INTERPOLATION", "LAGRANGE");
    segment.frame = *frame;
    segment.timeSystem = *timeSystem;
    if (metadata.contains("INTERPOLATION_DEGREE")) {
        const KeyValue &degree = value("INTERPOLATION_DEGREE");
        const auto number = numberOf(degree.value);
        // The value is read as a double, so "8.0" passes as 8 and "8.5" doesn't. The range test
        // comes before the cast to int below.
        if (!number || *number != std::floor(*number) || *number < 1 || *number > kHighestInterpolationDegree)
            return fail(OemError::Syntax, degree.line,
                        "INTERPOLATION_DEGREE " + degree.value + " is no whole number from 1 to " +
                            std::to_string(kHighestInterpolationDegree));
        segment.interpolationDegree = static_cast<int>(*number);
    }
    auto epochValue = [&](std::string_view key, std::string_view fallback) {
        // The useable time wins where given. The fallbacks are required keywords, so
        // value(fallback) finds an entry.
        const KeyValue &entry = metadata.contains(key) ? value(key) : value(fallback);
        return epochOf(entry.value, metadata.contains(key) ? key : fallback, entry.line);
    };
    const auto start = epochValue("USEABLE_START_TIME", "START_TIME");
    const auto stop = epochValue("USEABLE_STOP_TIME", "STOP_TIME");
    // Both epochs are parsed before this test, so where both are bad the problem kept is the one
    // about the stop.
    if (!start || !stop) return false;
    segment.spanStart = *start;
    segment.spanStop = *stop;
    return true;
}

// Appends one state line to the segment. Everything is checked before the two push_backs, so
// epochs and states keep equal lengths and matching indices.
bool Reader::readState(const std::vector<std::string_view> &fields, OemSegment &segment) {
    if (fields.size() != 7 && fields.size() != 10)
        return fail(OemError::Syntax, line_,
                    "a state is an epoch and 6 numbers (9 with accelerations), not " + std::to_string(fields.size()) +
                        " fields");
    const auto epoch = epochOf(fields[0], "the epoch", line_);
    if (!epoch) return false;
    double values[6];
    for (int i = 0; i < 6; ++i) {
        const auto number = numberOf(fields[i + 1]);
        if (!number) return fail(OemError::Syntax, line_, "\"" + std::string(fields[i + 1]) + "\" is no number");
        if (std::abs(*number) > kLargestValue)
            return fail(OemError::Syntax, line_, "\"" + std::string(fields[i + 1]) + "\" is beyond 1e9 km or km/s");
        // Kilometres to metres: 7000.5 km is stored as 7000500 m, and velocities scale alike.
        values[i] = *number * kMetresPerKilometre;
    }
    // Accelerations must read as numbers but aren't stored; the interpolation uses positions and
    // velocities alone.
    for (std::size_t i = 7; i < fields.size(); ++i)
        if (!numberOf(fields[i]))
            return fail(OemError::Syntax, line_, "\"" + std::string(fields[i]) + "\" is no number");
    // A repeated epoch gives 0 and an earlier one a negative difference, so both are refused along
    // with steps under 1 ms. interpolate searches these epochs by bisection and needs them rising.
    if (!segment.epochs.empty() && secondsBetween(*epoch, segment.epochs.back()) < kLeastEpochStepSeconds)
        return fail(OemError::Unsorted, line_,
                    "epoch " + std::string(fields[0]) + " is not after the state before it (by 1 ms at least)");
    segment.epochs.push_back(*epoch);
    segment.states.push_back({{values[0], values[1], values[2]}, {values[3], values[4], values[5]}});
    return true;
}

// Walks the text line by line, with part saying which section the line belongs to. Returns false
// with oem_.problem set as soon as something doesn't fit.
bool Reader::readLines() {
    enum class Part { Header, Metadata, Data, Covariance } part = Part::Header;
    Keywords header, metadata;
    OemSegment segment;
    // Closes the segment being filled. Asking for degree + 1 states here lets interpolate subtract
    // that count from the number of states without wrapping below zero: the default degree 8 takes
    // 9 states.
    auto finishData = [&] {
        if (segment.states.size() < static_cast<std::size_t>(segment.interpolationDegree) + 1)
            return fail(OemError::TooFewStates, segment.metaLine,
                        "the segment has " + std::to_string(segment.states.size()) + " states, its interpolation of degree " +
                            std::to_string(segment.interpolationDegree) + " takes " +
                            std::to_string(segment.interpolationDegree + 1));
        oem_.segments.push_back(std::move(segment));
        // A moved-from segment keeps its plain fields, so without this reset the next one would
        // inherit the degree of a block that gave INTERPOLATION_DEGREE.
        segment = {};
        return true;
    };
    // A last line without '\n' ends at text_.size(), and at = end + 1 then passes the size and
    // stops the loop. Blank and comment lines are counted too, so line_ matches the text as an
    // editor numbers it.
    for (std::size_t at = 0; at <= text_.size();) {
        const std::size_t end = std::min(text_.find('\n', at), text_.size());
        const std::string_view line = trimmed(text_.substr(at, end - at));
        at = end + 1;
        ++line_;
        if (line.empty() || line.starts_with("COMMENT")) continue;
        // Covariance lines are skipped unread. This stands before the keyword tests so that their
        // contents aren't taken for states or metadata.
        if (part == Part::Covariance) {
            if (line == "COVARIANCE_STOP") part = Part::Data;
            continue;
        }
        if (line == "META_START") {
            if (part == Part::Metadata) return fail(OemError::Syntax, line_, "META_START inside metadata");
            if (part == Part::Header)
                for (std::string_view keyword : kHeaderKeywords)
                    if (!header.contains(keyword)) return missing(keyword, "the header");
            // Nothing marks the end of a segment's states, so the next META_START closes it; the
            // last one is closed after the loop.
            if (part == Part::Data && !finishData()) return false;
            part = Part::Metadata;
            metadata.clear();
            segment.metaLine = line_;
            continue;
        }
        if (line == "META_STOP") {
            if (part != Part::Metadata) return fail(OemError::Syntax, line_, "META_STOP without META_START");
            if (!finishSegment(metadata, segment)) return false;
            part = Part::Data;
            continue;
        }
        if (line == "COVARIANCE_START" && part == Part::Data) {
            part = Part::Covariance;
            continue;
        }
        const std::size_t equals = line.find('=');
        // In the data a line without '=' can only be a state. One with '=' falls through and is
        // refused, as no keyword is known there.
        if (part == Part::Data && equals == std::string_view::npos) {
            if (!readState(words(line), segment)) return false;
            continue;
        }
        // Without an '=', equals is npos: the key becomes the whole line, and equals + 1 wraps to
        // 0, a valid start for substr. The test below then refuses the line.
        const std::string_view key = trimmed(line.substr(0, equals)), value = trimmed(line.substr(equals + 1));
        const bool known = part == Part::Header ? among(key, kHeaderKeywords) || among(key, kOptionalHeaderKeywords)
                           : part == Part::Metadata
                               ? among(key, kMetadataKeywords) || among(key, kOptionalMetadataKeywords)
                               : false;
        if (equals == std::string_view::npos || !known)
            return fail(OemError::Syntax, line_,
                        "\"" + std::string(line.substr(0, 40)) + "\" is no keyword of the " +
                            (part == Part::Header ? "header" : part == Part::Metadata ? "metadata" : "data"));
        Keywords &keywords = part == Part::Header ? header : metadata;
        // emplace leaves an existing entry alone and reports false, which is how a repeated
        // keyword is noticed.
        if (!keywords.emplace(std::string(key), KeyValue{std::string(value), line_}).second)
            return fail(OemError::Syntax, line_, std::string(key) + " given twice");
    }
    if (part == Part::Header) return fail(OemError::MissingKeyword, 0, "no META_START: the message has no segment");
    if (part == Part::Metadata) return fail(OemError::MissingKeyword, line_, "the message ends before META_STOP");
    return finishData();
}

Oem Reader::read() {
    // Segments completed before the failure are dropped, so a caller finds either a problem or
    // segments.
    if (!readLines()) oem_.segments.clear();
    return std::move(oem_);
}

// A UTC instant in a time system's calendar: the offset added to the
// seconds of the day, where it keeps its digits.
DayAndSecond instantIn(OemTimeSystem system, double unixSeconds) {
    constexpr double kTtMinusTai = 32.184, kGpsMinusTai = -19;  // seconds
    DayAndSecond instant = dayAndSecondOf(unixSeconds);
    if (system == OemTimeSystem::Utc) return instant;
    const JulianDate utc = utcOfUnixSeconds(unixSeconds);
    const double taiMinusUtc = daysBetween(taiOfUtc(utc), utc) * kSecondsPerDay;
    // With TAI 37 s ahead of UTC, 43200 s of a UTC day becomes 43218 in GPS and 43269.184 in TT.
    // The sum isn't carried into the next day, so second can pass 86400 near midnight.
    instant.second += taiMinusUtc + (system == OemTimeSystem::Tt    ? kTtMinusTai
                                     : system == OemTimeSystem::Gps ? kGpsMinusTai
                                                                    : 0);
    return instant;
}

// Lagrange's polynomial through the degree + 1 states nearest t (seconds from
// the segment's first epoch), position and velocity each on its own.
CartesianState interpolate(const OemSegment &segment, const std::vector<double> &times, double t) {
    const std::size_t points = static_cast<std::size_t>(segment.interpolationDegree) + 1;
    // Counts the epochs at or before t, which is also the index of the first one after it.
    const std::size_t after = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    // Centres the window on t and keeps it inside the table. With 20 states and degree 8, points
    // is 9: after = 10 gives states 6 to 14, after = 2 gives 0 to 8, and after = 20 gives 11 to
    // 19. The inner min keeps the unsigned subtraction from wrapping.
    const std::size_t first = std::min(after - std::min(after, points / 2), times.size() - points);
    CartesianState sum;
    for (std::size_t j = first; j < first + points; ++j) {
        // The weight is 1 at the state's own epoch and 0 at the window's others, so a t on an
        // epoch returns that state itself. For degree 1 with epochs 0 and 60, t = 15 weighs them
        // 0.75 and 0.25.
        double weight = 1;
        for (std::size_t k = first; k < first + points; ++k)
            if (k != j) weight *= (t - times[k]) / (times[j] - times[k]);
        for (int axis = 0; axis < 3; ++axis) {
            sum.position[axis] += weight * segment.states[j].position[axis];
            sum.velocity[axis] += weight * segment.states[j].velocity[axis];
        }
    }
    return sum;
}

CartesianState earthFixedOf(OemFrame frame, const CartesianState &state, double unixSeconds,
                            const EarthOrientation &orientation) {
    switch (frame) {
        case OemFrame::Gcrf: return earthFixedOfGcrf(state, unixSeconds, orientation);
        case OemFrame::Eme2000: return earthFixedOfEme2000(state, unixSeconds, orientation);
        // Already Earth-fixed, so the state is returned as it came and the orientation plays no
        // part.
        case OemFrame::Itrf: break;
    }
    return state;
}

}  // namespace

Oem parseOem(std::string_view text) {
    return Reader(text).read();
}

// Interpolates in the segment's own frame first and turns the result to the Earth-fixed frame
// afterwards, at the UTC instant. Where segments overlap, the earlier in the message wins.
OemState earthFixedStateAt(const Oem &oem, double unixSeconds, const EarthOrientation &orientation) {
    if (oem.problem.error != OemError::None) return {{}, oem.problem};
    for (const OemSegment &segment : oem.segments) {
        const DayAndSecond instant = instantIn(segment.timeSystem, unixSeconds);
        const DayAndSecond &first = segment.epochs.front(), &last = segment.epochs.back();
        auto within = [&](const DayAndSecond &low, const DayAndSecond &high) {
            return secondsBetween(instant, low) >= 0 && secondsBetween(high, instant) >= 0;
        };
        // Both spans must hold the instant, ends included: the metadata may declare a longer span
        // than the states cover, and the polynomial isn't to be used beyond them.
        if (!within(segment.spanStart, segment.spanStop) || !within(first, last)) continue;
        std::vector<double> times;
        times.reserve(segment.epochs.size());
        // Seconds from the first epoch, the same origin as the t passed below. The table is
        // rebuilt on each call, so a lookup costs time in proportion to the segment's states.
        for (const DayAndSecond &epoch : segment.epochs) times.push_back(secondsBetween(epoch, first));
        const CartesianState state = interpolate(segment, times, secondsBetween(instant, first));
        return {earthFixedOf(segment.frame, state, unixSeconds, orientation), {}};
    }
    return {{}, {OemError::OutsideSpan, 0, "the instant lies outside the span of every segment"}};
}

}  // namespace twostar::orbits
