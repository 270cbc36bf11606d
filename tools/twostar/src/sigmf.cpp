/*
 * Turns SigMF metadata text into a SigmfMeta and back, with the conversions both directions need:
 * sample type names, UTC times and file name stems. parseSigmfMeta works from the top of the
 * document down and throws BadInput at the first field it refuses, so a caller gets either a
 * complete value or an exception. Times pass through parseUtcInstant and utcInstantText, which
 * rest on a pair of inverse calendar functions counting days from 1970-01-01. The one piece of
 * shared data is a constant table of sample types, which serves name lookup, sample sizes and the
 * list of known types in messages.
 */
#include "sigmf.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "failures.h"

namespace twostar::cli {

namespace {

using Json = nlohmann::json;

struct SampleTypeEntry {
    SampleType type;
    const char *name;
    std::size_t bytes;  // of one complex sample
};

// Each size covers both components, so ci16_le is 2 x 2 = 4 bytes. A type added here is at once
// parsed, written and listed in messages.
constexpr SampleTypeEntry kSampleTypes[] = {{SampleType::cf32_le, "cf32_le", 8},
                                            {SampleType::cf64_le, "cf64_le", 16},
                                            {SampleType::ci16_le, "ci16_le", 4},
                                            {SampleType::ci8, "ci8", 2}};

// The search result is dereferenced without a test for the end, so each enumerator of SampleType
// must have a row in kSampleTypes.
const SampleTypeEntry &entryOf(SampleType type) {
    return *std::find_if(std::begin(kSampleTypes), std::end(kSampleTypes),
                         [&](const SampleTypeEntry &e) { return e.type == type; });
}

std::string knownTypes() {
    std::string names;
    for (const SampleTypeEntry &e : kSampleTypes) names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives -400 / 400 = era -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0, 1 April 31 and 1 January (1530 + 2) /
    // 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
    // For that date era is 4, yoe 369 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Inverse of daysFromCivil, undoing its steps in reverse: era, year of era, day of year, month,
// day. A change to one must be matched in the other.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far, so that dividing by 365 does not run into the next
    // year late in the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February, which the return line
    // moves to the next calendar year.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Reads exactly digits decimal digits at text[at..]; nullopt otherwise.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t digits) {
    // Checked before any character is read, so a short text gives nullopt. Signs and spaces fail
    // the digit test below.
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string fieldText(const std::string &where, const std::string &field) {
    return where + ": field " + field;
}

// The pointer refers into object and is good only while that lives unchanged. A key holding JSON
// null still counts as present.
const Json *member(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

double finiteNumber(const Json &value, const std::string &where, const std::string &field) {
    if (!value.is_number()) throw BadInput(fieldText(where, field) + " must be a number");
    const double number = value.get<double>();
    if (!std::isfinite(number)) throw BadInput(fieldText(where, field) + " must be finite");
    return number;
}

// A document without annotations gives an empty list, but one malformed entry refuses the whole
// document.
std::vector<SigmfAnnotation> annotationsOf(const Json &document, const std::string &where) {
    std::vector<SigmfAnnotation> found;
    const Json *list = member(document, "annotations");
    if (!list) return found;
    if (!list->is_array()) throw BadInput(fieldText(where, "\"annotations\"") + " must be an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json &a = (*list)[i];
        const std::string field = "\"annotations\"[" + std::to_string(i) + "]";
        if (!a.is_object()) throw BadInput(fieldText(where, field) + " must be an object");
        const Json *lower = member(a, "core:freq_lower_edge"), *upper = member(a, "core:freq_upper_edge");
        if (!lower || !upper) continue;  // a time-only annotation names no band
        SigmfAnnotation annotation;
        annotation.lowerHertz = finiteNumber(*lower, where, field + ".\"core:freq_lower_edge\"");
        annotation.upperHertz = finiteNumber(*upper, where, field + ".\"core:freq_upper_edge\"");
        // Equal edges are refused too, since a band must have width.
        if (!(annotation.lowerHertz < annotation.upperHertz))
            throw BadInput(fieldText(where, field) + ": \"core:freq_lower_edge\" must lie below \"core:freq_upper_edge\"");
        // The label is optional: when absent or not a string it stays empty and the band is kept.
        if (const Json *label = member(a, "core:label"); label && label->is_string())
            annotation.label = label->get<std::string>();
        found.push_back(annotation);
    }
    return found;
}

}  // namespace

const char *sampleTypeName(SampleType type) { return entryOf(type).name; }
std::size_t sampleBytes(SampleType type) { return entryOf(type).bytes; }

std::optional<SampleType> sampleTypeNamed(std::string_view name) {
    for (const SampleTypeEntry &e : kSampleTypes)
        if (name == e.name) return e.type;
    return std::nullopt;
}

// Whole seconds are subtracted as integers first, so large epoch values cost the fraction no
// precision. From 10 s + 0.75 to 12 s + 0.25 is 2 - 0.5 = 1.5.
double secondsBetween(const UtcInstant &a, const UtcInstant &b) {
    return static_cast<double>(b.seconds - a.seconds) + (b.fraction - a.fraction);
}

std::optional<UtcInstant> parseUtcInstant(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS[.fraction]Z
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
        t.back() != 'Z')
        return std::nullopt;
    const auto year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const auto hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Second 60 is let through for leap seconds; 23:59:60 yields the same count as 00:00:00 of the
    // next day.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    double fraction = 0;
    // What stands between the seconds and the Z: ".25" in the 23 characters of
    // 2027-01-02T20:00:00.25Z, empty when there are 20.
    const std::string_view rest = t.substr(19, t.size() - 20);
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
        double scale = 0.1;
        for (char c : rest.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            fraction += (c - '0') * scale;
            scale /= 10;
        }
        // A long run of nines can round up to 1 in the sum; the cap keeps fraction below 1, as
        // UtcInstant requires.
        fraction = std::min(fraction, std::nextafter(1.0, 0.0));
    }
    const std::int64_t days = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return UtcInstant{days * 86400 + *hour * 3600 + *minute * 60 + *second, fraction};
}

std::string utcInstantText(const UtcInstant &instant) {
    // Rounds down for times before 1970 so that inDay stays within 0 to 86399: -1 gives day -1 and
    // 86399, printed as 1969-12-31T23:59:59Z.
    const std::int64_t days = instant.seconds >= 0 ? instant.seconds / 86400 : (instant.seconds - 86399) / 86400;
    const std::int64_t inDay = instant.seconds - days * 86400;
    const Civil c = civilFromDays(days);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(c.year), c.month,
                  c.day, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60));
    std::string out = text;
    if (instant.fraction > 0) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.9f", instant.fraction);  // "0.250000000"
        std::string f = digits + 1;
        while (f.back() == '0') f.pop_back();
        // A fraction that prints as nine zeros is trimmed to the bare point, which is left out
        // because parseUtcInstant refuses it.
        if (f != ".") out += f;
    }
    return out + "Z";
}

SigmfMeta parseSigmfMeta(std::string_view text, const std::string &where) {
    // With exceptions off, a syntax error comes back as a discarded value, so the caller sees
    // BadInput and not the library's own exception.
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) throw BadInput(where + ": is not JSON");
    if (!document.is_object()) throw BadInput(where + ": must hold a JSON object");
    const Json *global = member(document, "global");
    if (!global || !global->is_object()) throw BadInput(fieldText(where, "\"global\"") + " is missing");
    SigmfMeta meta;

    const Json *datatype = member(*global, "core:datatype");
    if (!datatype || !datatype->is_string())
        throw BadInput(fieldText(where, "\"global\".\"core:datatype\"") + " is missing");
    const std::optional<SampleType> type = sampleTypeNamed(datatype->get<std::string>());
    if (!type)
        throw BadInput(fieldText(where, "\"global\".\"core:datatype\"") + ": unknown datatype \"" +
                       datatype->get<std::string>() + "\" (known: " + knownTypes() + ")");
    meta.datatype = *type;

    const Json *rate = member(*global, "core:sample_rate");
    if (!rate) throw BadInput(fieldText(where, "\"global\".\"core:sample_rate\"") + " is missing");
    meta.sampleRateHertz = finiteNumber(*rate, where, "\"global\".\"core:sample_rate\"");
    if (meta.sampleRateHertz <= 0)
        throw BadInput(fieldText(where, "\"global\".\"core:sample_rate\"") + " must be positive");
    if (const Json *d = member(*global, "core:description"); d && d->is_string()) meta.description = d->get<std::string>();

    if (const Json *captures = member(document, "captures")) {
        if (!captures->is_array()) throw BadInput(fieldText(where, "\"captures\"") + " must be an array");
        if (!captures->empty()) {
            // Only the first capture is read. With no captures, or an empty array, centreHertz and
            // start stay unset.
            const Json &first = captures->front();
            if (!first.is_object()) throw BadInput(fieldText(where, "\"captures\"[0]") + " must be an object");
            if (const Json *f = member(first, "core:frequency"))
                meta.centreHertz = finiteNumber(*f, where, "\"captures\"[0].\"core:frequency\"");
            if (const Json *d = member(first, "core:datetime")) {
                // A value that is not a string takes the same path as unreadable text, so both get
                // the message below.
                const std::optional<UtcInstant> start = d->is_string() ? parseUtcInstant(d->get<std::string>())
                                                                       : std::nullopt;
                if (!start)
                    throw BadInput(fieldText(where, "\"captures\"[0].\"core:datetime\"") +
                                   " must be a UTC time like 2027-01-02T20:00:00.25Z");
                meta.start = start;
            }
        }
    }
    meta.annotations = annotationsOf(document, where);
    return meta;
}

// Writes a single capture and gives every annotation sample start 0. Unset optional fields and an
// empty description are left out, not written as null.
std::string sigmfMetaText(const SigmfMeta &meta) {
    Json global = {{"core:datatype", sampleTypeName(meta.datatype)},
                   {"core:sample_rate", meta.sampleRateHertz},
                   {"core:version", "1.0.0"}};
    if (!meta.description.empty()) global["core:description"] = meta.description;
    Json capture = {{"core:sample_start", 0}};
    if (meta.centreHertz) capture["core:frequency"] = *meta.centreHertz;
    if (meta.start) capture["core:datetime"] = utcInstantText(*meta.start);
    // Made an array explicitly, so that no annotations are written as [] and not null.
    Json annotations = Json::array();
    for (const SigmfAnnotation &a : meta.annotations)
        annotations.push_back({{"core:sample_start", 0},
                               {"core:label", a.label},
                               {"core:freq_lower_edge", a.lowerHertz},
                               {"core:freq_upper_edge", a.upperHertz}});
    // dump throws the library's exception when a string, such as a label, is not valid UTF-8.
    return Json{{"global", global}, {"captures", Json::array({capture})}, {"annotations", annotations}}.dump(2) +
           "\n";
}

std::string recordingBase(const std::string &path) {
    // The name must be longer than the extension, so ".sigmf-meta" alone comes back unchanged. At
    // most one extension is removed.
    for (std::string_view extension : {kMetaExtension, kDataExtension})
        if (path.size() > extension.size() && path.ends_with(extension))
            return path.substr(0, path.size() - extension.size());
    return path;
}

}  // namespace twostar::cli
