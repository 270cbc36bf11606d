#include "orbits/tle.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <span>

namespace twostar::orbits {

namespace {

constexpr std::size_t kLineLength = 69;
constexpr double kSecondsPerDay = 86400.0;

// A field by its columns, counted from 1 as the format is published.
struct Field {
    // Both columns belong to the field, so {3, 7} is five characters wide.
    int first, last;
    const char *name;
};

// Line 1.
constexpr Field kLineNumber{1, 1, "line number"};
constexpr Field kCatalog{3, 7, "catalogue number"};
constexpr Field kClassification{8, 8, "classification"};
constexpr Field kDesignator{10, 17, "international designator"};
constexpr Field kEpochYear{19, 20, "epoch year"};
constexpr Field kEpochDay{21, 32, "epoch day"};
constexpr Field kMeanMotionDot{34, 43, "first derivative of mean motion"};
constexpr Field kMeanMotionDdot{45, 52, "second derivative of mean motion"};
constexpr Field kBstar{54, 61, "drag term"};
constexpr Field kEphemerisType{63, 63, "ephemeris type"};
constexpr Field kElementSet{65, 68, "element set number"};
constexpr Field kChecksum{69, 69, "checksum"};
// Columns that must be blank between the fields. They catch text shifted by a column, which the
// checksum cannot see because it ignores position.
constexpr int kLine1Blanks[] = {2, 9, 18, 33, 44, 53, 62, 64};
// Line 2.
constexpr Field kInclination{9, 16, "inclination"};
constexpr Field kRaan{18, 25, "right ascension of the node"};
constexpr Field kEccentricity{27, 33, "eccentricity"};
constexpr Field kArgPerigee{35, 42, "argument of perigee"};
constexpr Field kMeanAnomaly{44, 51, "mean anomaly"};
constexpr Field kMeanMotion{53, 63, "mean motion"};
constexpr Field kRevolution{64, 68, "revolution number"};
// There is no blank after column 52: the mean motion ends at 63 and the revolution number starts
// at 64, so only the column numbers part the two.
constexpr int kLine2Blanks[] = {2, 8, 17, 26, 34, 43, 52};

std::string_view textOf(std::string_view line, Field f) {
    // Column 1 is index 0, so the eccentricity's {27, 33} becomes substr(26, 7).
    return line.substr(static_cast<std::size_t>(f.first - 1), static_cast<std::size_t>(f.last - f.first + 1));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A right-justified unsigned integer; blank reads as `blank` when given.
std::optional<int> integerOf(std::string_view s, std::optional<int> blank = std::nullopt) {
    s = trimmed(s);
    // Without a value for blank, an empty field is refused like any other bad one.
    if (s.empty()) return blank;
    int value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        // The widest field read this way has five digits, so value stays at or below 99999 and
        // cannot overflow an int.
        value = value * 10 + (c - '0');
    }
    return value;
}

// A decimal number as the lines write it: blanks, a sign, digits around one
// point ("-.00000084", " 34.2682"). from_chars alone would take "inf" or "1e5".
std::optional<double> decimalOf(std::string_view s) {
    s = trimmed(s);
    std::string_view body = s;
    // from_chars does not accept a leading '+', so the sign is taken off here and put back at the
    // end. A second sign, or a blank after the sign, is refused by the loop below.
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
    int digits = 0, points = 0;
    for (char c : body) {
        if (isDigit(c)) ++digits;
        else if (c == '.') ++points;
        else return std::nullopt;
    }
    // At least one digit is needed, so a blank field, "-" and "." are all refused.
    if (digits == 0 || points > 1) return std::nullopt;
    double value = 0;
    const char *begin = body.data();
    if (std::from_chars(begin, begin + body.size(), value).ec != std::errc{}) return std::nullopt;
    return s.front() == '-' ? -value : value;
}

// Digits after an implied leading point, correctly rounded ("1859667" -> 0.1859667).
std::optional<double> pointFractionOf(std::string_view digits) {
    // Sixteen digits are what the buffer below holds after "0."; no terminator is needed, since
    // from_chars is given the end.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    for (char c : digits)
        if (!isDigit(c)) return std::nullopt;
    char text[18] = "0.";
    digits.copy(text + 2, digits.size());
    double value = 0;
    // Reading the whole decimal text at once rounds a single time, where scaling an integer by a
    // power of ten could round twice.
    std::from_chars(text, text + 2 + digits.size(), value);
    return value;
}

// Why a field is refused, or its value.
struct Read {
    double value = 0;
    TleError error = TleError::None;
};

// An implied-decimal field " 12345-6" = +0.12345e-6: a sign or blank, five
// digits, then the exponent's sign and digit.
Read impliedDecimalOf(std::string_view s) {
    // The field must be eight characters wide, as both callers' columns 45-52 and 54-61 are; the
    // indexes up to 7 rely on it.
    const char sign = s[0];
    const std::string_view mantissa = s.substr(1, 5);
    const char exponentSign = s[6], exponentDigit = s[7];
    if (sign != ' ' && sign != '+' && sign != '-') return {0, TleError::Field};
    if (!pointFractionOf(mantissa)) return {0, TleError::Field};
    // The exponent has its own error code, so the message can tell it from a bad sign or mantissa.
    if ((exponentSign != '+' && exponentSign != '-') || !isDigit(exponentDigit)) return {0, TleError::Exponent};
    const int exponent = (exponentSign == '-' ? -1 : 1) * (exponentDigit - '0');
    // For "-11606-4" the mantissa is 0.11606 and the exponent -4, giving 0.000011606 here and the
    // minus sign on return.
    const double value = *pointFractionOf(mantissa) * std::pow(10.0, exponent);
    return {sign == '-' ? -value : value, TleError::None};
}

// Letters, blanks, points and '+' count as nothing, and the checksum column itself is left out.
// The characters "-11606-4" add 1+1+1+6+0+6+1+4 = 20, which leaves 0.
int checksumOf(std::string_view line) {
    int sum = 0;
    for (char c : line.substr(0, kLineLength - 1)) {
        if (isDigit(c)) sum += c - '0';
        else if (c == '-') sum += 1;
    }
    return sum % 10;
}

// The line without the line ending and trailing blanks some files carry.
std::string_view withoutTrailing(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::string columnsOf(Field f) {
    if (f.first == f.last) return std::string(f.name) + " (column " + std::to_string(f.first) + ")";
    return std::string(f.name) + " (columns " + std::to_string(f.first) + "-" + std::to_string(f.last) + ")";
}

const char *reasonOf(TleError e) {
    switch (e) {
        case TleError::LineLength: return "is not 69 characters long";
        case TleError::Checksum: return "does not match the sum of the line's digits";
        case TleError::Field: return "is not a number of its form";
        case TleError::Exponent: return "has a bad exponent (a sign and one digit expected)";
        case TleError::LineNumber: return "is not the line's number";
        case TleError::CatalogMismatch: return "differs from line 1's";
        case TleError::None: break;
    }
    return "";
}

// Builds the parse result of the first fault.
class Reader {
public:
    // parseTle fills the elements in place through a reference, so the values and the fault travel
    // in one object.
    TleParse result;

    bool failed() const { return result.error != TleError::None; }

    void fail(int line, TleError error, const std::string &field) {
        // The first fault stands and later ones are dropped, which is why fields can be read on
        // after a failure without hiding its cause.
        if (failed()) return;
        result.error = error;
        result.line = line;
        result.field = field;
        result.message = "line " + std::to_string(line) + ", " + field + ": " + reasonOf(error);
    }
    void fail(int line, TleError error, Field f) { fail(line, error, columnsOf(f)); }

    void checkFrame(int number, std::string_view line, std::span<const int> blanks) {
        // The length goes first because all the checks below index the line.
        if (line.size() != kLineLength) return fail(number, TleError::LineLength, "line");
        if (line[0] != static_cast<char>('0' + number)) return fail(number, TleError::LineNumber, kLineNumber);
        for (int column : blanks)
            if (line[static_cast<std::size_t>(column - 1)] != ' ')
                return fail(number, TleError::Field, "blank column " + std::to_string(column));
        // The checksum comes last, so a more specific fault is named before it. A last column that
        // is no digit gives a difference outside 0 to 9 and fails as well.
        if (checksumOf(line) != line[kLineLength - 1] - '0') fail(number, TleError::Checksum, kChecksum);
    }

    int integer(int number, std::string_view line, Field f, std::optional<int> blank = std::nullopt) {
        const auto value = integerOf(textOf(line, f), blank);
        if (!value) fail(number, TleError::Field, f);
        // The 0 after a refusal is only a filler; the recorded error marks the elements as not to
        // be used.
        return value.value_or(0);
    }

    double decimal(int number, std::string_view line, Field f) {
        const auto value = decimalOf(textOf(line, f));
        if (!value) fail(number, TleError::Field, f);
        return value.value_or(0);
    }

    double impliedDecimal(int number, std::string_view line, Field f) {
        const Read read = impliedDecimalOf(textOf(line, f));
        if (read.error != TleError::None) fail(number, read.error, f);
        return read.value;
    }
};

}  // namespace

double unixSecondsOfEpoch(int year, double dayOfYear) {
    using namespace std::chrono;
    const sys_days newYear{std::chrono::year{year} / January / 1};
    // The day of the year starts at 1, hence the subtraction: day 1.5 of 2000 is 10957 + 0.5 days,
    // or 946728000 s.
    return (static_cast<double>(newYear.time_since_epoch().count()) + dayOfYear - 1.0) * kSecondsPerDay;
}

TleParse parseTle(std::string_view rawLine1, std::string_view rawLine2) {
    const std::string_view l1 = withoutTrailing(rawLine1), l2 = withoutTrailing(rawLine2);
    Reader r;
    TwoLineElements &e = r.result.elements;

    r.checkFrame(1, l1, kLine1Blanks);
    // The classification below is indexed straight from the line, so a line with a bad frame must
    // not get that far.
    if (r.failed()) return r.result;
    e.catalogNumber = r.integer(1, l1, kCatalog);
    e.classification = l1[kClassification.first - 1];
    if (e.classification != 'U' && e.classification != 'C' && e.classification != 'S' && e.classification != ' ')
        r.fail(1, TleError::Field, kClassification);
    e.designator = std::string(trimmed(textOf(l1, kDesignator)));
    const int twoDigitYear = r.integer(1, l1, kEpochYear);
    // The format's own rule: launches began in 1957.
    e.epochYear = twoDigitYear + (twoDigitYear >= 57 ? 1900 : 2000);
    e.epochDay = r.decimal(1, l1, kEpochDay);
    const int daysInYear = std::chrono::year{e.epochYear}.is_leap() ? 366 : 365;
    // The upper end is open: in a common year 365.99 is still 31 December, while 366.0 would be
    // the next year's first instant.
    if (!r.failed() && !(e.epochDay >= 1.0 && e.epochDay < daysInYear + 1.0)) r.fail(1, TleError::Field, kEpochDay);
    e.meanMotionDot = r.decimal(1, l1, kMeanMotionDot);
    e.meanMotionDdot = r.impliedDecimal(1, l1, kMeanMotionDdot);
    e.bstar = r.impliedDecimal(1, l1, kBstar);
    // The value is not kept; the read only refuses a character that is neither a digit nor blank.
    r.integer(1, l1, kEphemerisType, 0);
    e.elementSetNumber = r.integer(1, l1, kElementSet, 0);
    if (r.failed()) return r.result;
    e.epochUnixSeconds = unixSecondsOfEpoch(e.epochYear, e.epochDay);

    r.checkFrame(2, l2, kLine2Blanks);
    if (r.failed()) return r.result;
    // An unreadable number comes back as 0 with its fault already recorded, so a mismatch is
    // reported only for a number that was read.
    if (r.integer(2, l2, kCatalog) != e.catalogNumber && !r.failed()) r.fail(2, TleError::CatalogMismatch, kCatalog);
    e.inclinationDeg = r.decimal(2, l2, kInclination);
    e.raanDeg = r.decimal(2, l2, kRaan);
    // The field is not trimmed, so all seven columns must be digits: "0006703" is 0.0006703, and
    // the result is at least 0 and below 1.
    const auto eccentricity = pointFractionOf(textOf(l2, kEccentricity));
    if (!eccentricity) r.fail(2, TleError::Field, kEccentricity);
    e.eccentricity = eccentricity.value_or(0);
    e.argPerigeeDeg = r.decimal(2, l2, kArgPerigee);
    e.meanAnomalyDeg = r.decimal(2, l2, kMeanAnomaly);
    e.meanMotionRevPerDay = r.decimal(2, l2, kMeanMotion);
    // A blank revolution number is accepted as 0.
    e.revolutionNumber = r.integer(2, l2, kRevolution, 0);
    return r.result;
}

}  // namespace twostar::orbits
