// Input read a line at a time, from a file or from standard input ("-"), so
// that a batch of any length needs the memory of a few lines only.
#pragma once

#include <optional>
#include <string>

namespace twostar::cli {

// The name standard input goes by in messages.
inline constexpr const char *kStdinName = "stdin";

// How messages name the input at path.
inline std::string displayName(const std::string &path) { return path == "-" ? kStdinName : path; }

struct TextLine {
    int number = 0;  // 1-based
    std::string text;  // without its line end
};

class LineReader {
public:
    // Throws IoFailure with the system's reason when path cannot be opened.
    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line; nothing at the end. Throws IoFailure when reading fails.
    std::optional<TextLine> next();
    const std::string &name() const { return name_; }

private:
    bool fill();

    std::string name_;
    int fd_;
    bool ownsFd_;
    std::string buffer_;
    std::size_t start_ = 0;  // of the unread part of buffer_
    bool atEnd_ = false;
    int lineNumber_ = 0;
};

// The number of lines holding more than blanks in the file at path, counted
// without parsing them; nothing for standard input or a file that cannot be read.
std::optional<std::size_t> countRecords(const std::string &path);

// Whether a line holds nothing but blanks.
bool isBlank(const std::string &line);

}  // namespace twostar::cli
