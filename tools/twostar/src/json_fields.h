// Typed reading of the members of a JSON object, collecting a message for
// every missing, mistyped or unknown field instead of stopping at the first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace twostar::cli {

// Keeps members in the order written, so files read back as they were laid out.
using Json = nlohmann::ordered_json;

struct Problems {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

class ObjectFields {
public:
    // path names the object in messages ("sat1"); empty for the document itself.
    ObjectFields(const Json &object, std::string path, Problems &problems);

    // The dotted name of a member, as messages show it.
    std::string fieldName(std::string_view key) const;
    const std::string &path() const { return path_; }

    bool has(std::string_view key);
    // The member as it is written, of any type; nothing when it is missing.
    const Json *optionalValue(std::string_view key);
    double number(std::string_view key);
    std::optional<double> optionalNumber(std::string_view key);
    std::array<double, 3> triple(std::string_view key);
    std::optional<std::string> optionalText(std::string_view key);
    // The member as an object; a missing optional member gives nothing.
    std::optional<ObjectFields> object(std::string_view key, bool required);

    // The member as an array; nothing when it is missing (an error if
    // required) or not an array (an error).
    const Json *array(std::string_view key, bool required);

    // Reports every member that none of the calls above asked for.
    void rejectUnknown() const;

    void error(std::string message) { problems_->errors.push_back(std::move(message)); }
    void warning(std::string message) { problems_->warnings.push_back(std::move(message)); }
    std::size_t errorCount() const { return problems_->errors.size(); }

private:
    const Json *member(std::string_view key);

    const Json *object_;
    std::string path_;
    Problems *problems_;
    std::vector<std::string> known_;
};

// A field's name as messages show it: in double quotes.
std::string quoted(const std::string &name);

// "must be an object" and the like for a value that is not an object at all.
bool isObjectOrReport(const Json &value, const std::string &path, Problems &problems);

}  // namespace twostar::cli
