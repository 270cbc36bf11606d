/*
 * Reads the members of a JSON object by name and type, adding a message to a shared Problems for
 * what is wrong and going on, so that one run can report many faults. The getters find their
 * member through member(), which also notes the name asked for; rejectUnknown() compares the
 * object with those notes, so it has to come after the last getter. A nested object gets a reader
 * of its own, with its own notes but the same Problems. After a fault the getters return NaN,
 * nullopt or nullptr, so callers must look at the errors before they use the values.
 */
#include "json_fields.h"

#include <algorithm>
#include <cmath>

namespace twostar::cli {

namespace {

// Levenshtein distance in bytes, kept in a single row: after round i, row[j] is the distance
// between the first i bytes of a and the first j of b. "nmae" and "name" are 2 apart, since a swap
// counts as two replacements.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Here row[j] still belongs to the previous round and row[j - 1] already to this one;
            // diagonal is the previous round's row[j - 1], saved before it was overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known name a misspelt one most likely meant, if any is close.
std::optional<std::string> closest(std::string_view unknown, const std::vector<std::string> &known) {
    std::optional<std::string> best;
    // One more than the largest distance accepted, as the test below is strict: a name of 6 bytes
    // may differ by 3, one of 15 by 5. Among equally close names the first one asked for wins.
    std::size_t bestDistance = std::max<std::size_t>(3, unknown.size() / 3) + 1;
    for (const std::string &name : known) {
        const std::size_t d = editDistance(unknown, name);
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

}  // namespace

std::string quoted(const std::string &name) { return "\"" + name + "\""; }

bool isObjectOrReport(const Json &value, const std::string &path, Problems &problems) {
    if (value.is_object()) return true;
    if (!path.empty())
        problems.errors.push_back("field " + quoted(path) + " must be an object");
    else if (value.is_array())
        problems.errors.push_back("the scenario must be a JSON object, not an array; for many scenarios write JSON "
                                  "Lines, one scenario object per line");
    else
        problems.errors.push_back("the scenario must be a JSON object");
    return false;
}

// Only pointers to object and problems are kept, so both must outlive the reader. The type is not
// checked here; object() does that through isObjectOrReport() before it builds a nested reader.
ObjectFields::ObjectFields(const Json &object, std::string path, Problems &problems)
    : object_(&object), path_(std::move(path)), problems_(&problems) {}

std::string ObjectFields::fieldName(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// The name is noted even when the member is missing, so that an optional field left out can still
// be suggested for a misspelt one. Names noted twice do no harm.
const Json *ObjectFields::member(std::string_view key) {
    known_.emplace_back(key);
    const auto found = object_->find(key);
    return found == object_->end() ? nullptr : &*found;
}

bool ObjectFields::has(std::string_view key) { return member(key) != nullptr; }

const Json *ObjectFields::optionalValue(std::string_view key) { return member(key); }

std::optional<double> ObjectFields::optionalNumber(std::string_view key) {
    const Json *value = member(key);
    if (!value) return std::nullopt;
    if (!value->is_number()) {
        error("field " + quoted(fieldName(key)) + " must be a number");
        return std::nullopt;
    }
    return value->get<double>();
}

double ObjectFields::number(std::string_view key) {
    // Asking has() first keeps a missing member apart from a mistyped one, which optionalNumber()
    // reports itself; either way there is one message and NaN.
    if (!has(key)) {
        error("field " + quoted(fieldName(key)) + " is missing");
        return NAN;
    }
    return optionalNumber(key).value_or(NAN);
}

std::array<double, 3> ObjectFields::triple(std::string_view key) {
    const Json *value = member(key);
    if (!value) {
        error("field " + quoted(fieldName(key)) + " is missing");
        return {NAN, NAN, NAN};
    }
    // The elements are checked before the conversion below, because get<double>() throws on a
    // value of another type such as a string.
    const bool ok = value->is_array() && value->size() == 3 &&
                    std::all_of(value->begin(), value->end(), [](const auto &v) { return v.is_number(); });
    if (!ok) {
        error("field " + quoted(fieldName(key)) + " must be an array of 3 numbers");
        return {NAN, NAN, NAN};
    }
    return {(*value)[0].get<double>(), (*value)[1].get<double>(), (*value)[2].get<double>()};
}

std::optional<std::string> ObjectFields::optionalText(std::string_view key) {
    const Json *value = member(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
        error("field " + quoted(fieldName(key)) + " must be a string");
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<ObjectFields> ObjectFields::object(std::string_view key, bool required) {
    const Json *value = member(key);
    if (!value) {
        if (required) error("field " + quoted(fieldName(key)) + " is missing");
        return std::nullopt;
    }
    if (!isObjectOrReport(*value, fieldName(key), *problems_)) return std::nullopt;
    // The new reader has noted no names yet, so the caller must call its rejectUnknown() too; the
    // parent's does not look inside the member.
    return ObjectFields(*value, fieldName(key), *problems_);
}

// The result points into the document and lives no longer than it does. The elements are left for
// the caller to check.
const Json *ObjectFields::array(std::string_view key, bool required) {
    const Json *value = member(key);
    if (!value) {
        if (required) error("field " + quoted(fieldName(key)) + " is missing");
        return nullptr;
    }
    if (!value->is_array()) {
        error("field " + quoted(fieldName(key)) + " must be an array");
        return nullptr;
    }
    return value;
}

void ObjectFields::rejectUnknown() const {
    for (const auto &[key, value] : object_->items()) {
        if (std::find(known_.begin(), known_.end(), key) != known_.end()) continue;
        std::string message = "unknown field " + quoted(fieldName(key));
        if (const auto meant = closest(key, known_)) message += " (did you mean " + quoted(*meant) + "?)";
        problems_->errors.push_back(message);
    }
}

}  // namespace twostar::cli
