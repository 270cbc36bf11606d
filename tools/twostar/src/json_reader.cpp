/*
 * Parses JSON text through nlohmann's SAX interface, to give problems a line and a field path.
 * parseJson() feeds the text through TrackingIterator, which publishes the read position, while
 * Builder receives the parser's events, assembles the tree in root_ and keeps a stack of the open
 * containers. A key given twice is noted and parsing goes on, but a parse error ends it. A result
 * can therefore hold a value and problems at once, and callers must look at both.
 */
#include "json_reader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace twostar::cli {

namespace {

// nlohmann's number overflow, "number overflow parsing '1e400'".
constexpr int kNumberOverflowId = 406;

// Walks the text for the JSON library and leaves in *consumed how far it has
// read, so that a key's line can be told when the key turns out twice.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    // The position lives outside the iterator, so the parser may copy iterators freely and the
    // progress of whichever copy it advances is still seen.
    TrackingIterator(const char *at, const char **consumed) : at_(at), consumed_(consumed) {}
    reference operator*() const { return *at_; }
    TrackingIterator &operator++() {
        *consumed_ = ++at_;
        return *this;
    }
    bool operator==(const TrackingIterator &other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator &other) const { return at_ != other.at_; }

private:
    const char *at_;
    const char **consumed_;
};

// nlohmann's messages begin with an internal tag that means nothing to users.
std::string withoutTag(const std::string &what) {
    // Cuts "[json.exception.parse_error.101] parse error at ..." down to "parse error at ..."; a
    // text without such a tag is returned whole.
    const auto end = what.find("] ");
    return !what.empty() && what.front() == '[' && end != std::string::npos ? what.substr(end + 2) : what;
}

// Builds the document as nlohmann's own parser would, keeping the path to the
// value being read for messages.
class Builder {
public:
    // consumed points to the caller's pointer, not to a character, because the position moves on
    // while the builder exists. The text and out must outlive the builder.
    Builder(std::string_view text, int firstLine, const char *const *consumed, ParsedJson &out)
        : text_(text), firstLine_(firstLine), consumed_(consumed), out_(out) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const std::string &) { return add(value); }
    bool string(std::string &value) { return add(std::move(value)); }
    bool binary(Json::binary_t &) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Called before the key's value is read, so the object holds only earlier members and
    // contains() finds a true repetition. The path is built from name, as key_ still holds the
    // previous key.
    bool key(std::string &name) {
        if (open_.back().value->contains(name))
            out_.problems.push_back({lineAt(*consumed_ - text_.data()),
                                     "field " + quoted(childPath(name)) + " is given twice"});
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string &lastToken, const nlohmann::detail::exception &e) {
        // The position is limited to the text's size because lineAt() must not count past the end,
        // where an error about text that stops too early may lie.
        const int line = lineAt(std::min(position, text_.size()));
        if (e.id == kNumberOverflowId) {
            // The failed number has not been placed, so the path names it correctly: in {"a": [1,
            // 1e400]} the array holds one element and the field is "a[1]". syntaxError stays
            // false, as the text may still be JSON.
            const std::string field = childPath(key_);
            out_.problems.push_back({line, (field.empty() ? "the number" : "field " + quoted(field)) + " is " +
                                               lastToken + ", beyond the range of numbers (about ±1.8e308)"});
        } else {
            out_.syntaxError = true;
            out_.problems.push_back({line, "not valid JSON: " + withoutTag(e.what())});
        }
        out_.value.reset();
        return false;
    }

    Json take() { return std::move(root_); }

private:
    // value points into the parent container. It stays valid because only the innermost open
    // container grows, and this entry is popped before its parent receives another member.
    struct Open {
        Json *value;
        std::string path;
    };

    int lineAt(std::size_t offset) const {
        // Counts from the start of the text at each call, which is cheap enough as only problems
        // need it: with firstLine 5 and two newlines before offset, the line is 7.
        return firstLine_ + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
    }

    // The name of the next value in the innermost open object or array.
    std::string childPath(const std::string &key) const {
        if (open_.empty()) return "";
        const Open &o = open_.back();
        if (o.value->is_array()) return o.path + "[" + std::to_string(o.value->size()) + "]";
        return o.path.empty() ? key : o.path + "." + key;
    }

    // Puts the value where the parser stands and returns its address there, which open() needs to
    // fill the container later. For a key given twice the later value replaces the earlier one.
    Json *place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json &container = *open_.back().value;
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        Json &slot = container[key_];
        slot = std::move(value);
        return &slot;
    }

    bool add(Json value) {
        place(std::move(value));
        return true;
    }

    bool open(Json empty) {
        // The path must be taken before place(), which makes a parent array longer: the first
        // element would otherwise be called [1] instead of [0].
        std::string path = childPath(key_);
        open_.push_back({place(std::move(empty)), std::move(path)});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    std::string_view text_;
    int firstLine_;
    const char *const *consumed_;
    ParsedJson &out_;
    Json root_;
    std::vector<Open> open_;
    std::string key_;
};

}  // namespace

ParsedJson parseJson(std::string_view text, int firstLine) {
    ParsedJson parsed;
    // Shared by the iterators, which write it, and the builder, which reads it; it has to live
    // until sax_parse() returns.
    const char *consumed = text.data();
    Builder builder(text, firstLine, &consumed, parsed);
    const TrackingIterator begin(text.data(), &consumed), end(text.data() + text.size(), &consumed);
    if (Json::sax_parse(begin, end, &builder)) parsed.value = builder.take();
    return parsed;
}

}  // namespace twostar::cli
