/*
 * Splits a file or standard input into numbered lines through one growing buffer, and counts
 * non-blank lines in a separate pass. next() looks for a line end in the unread part of buffer_
 * and calls fill() when there is none; fill() drops what was handed out and reads another block
 * behind the rest. start_ marks where the unread part begins, so both must keep it in step with
 * buffer_. countRecords() opens the path anew and leaves a LineReader's position alone.
 */
#include "line_reader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "failures.h"

namespace twostar::cli {

namespace {

constexpr std::size_t kReadBytes = 1 << 16;
constexpr const char *kBlanks = " \t\r";

[[noreturn]] void failRead(const std::string &name, int error) {
    throw IoFailure(name + ": cannot be read: " + std::strerror(error));
}

// read(2) that retries when interrupted; -1 with errno on failure.
ssize_t readSome(int fd, char *into, std::size_t bytes) {
    for (;;) {
        const ssize_t got = ::read(fd, into, bytes);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

// An empty line is blank too, and so is the "\r" left over from a Windows line end.
bool isBlank(const std::string &line) { return line.find_first_not_of(kBlanks) == std::string::npos; }

LineReader::LineReader(const std::string &path)
    : name_(displayName(path)), fd_(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
      ownsFd_(path != "-") {
    // A throw here skips the destructor, which is fine because the failed open left nothing to
    // close.
    if (fd_ < 0) failRead(name_, errno);
}

LineReader::~LineReader() {
    if (ownsFd_) ::close(fd_);
}

bool LineReader::fill() {
    if (atEnd_) return false;
    // Erasing only when more input is needed moves the leftover once per block instead of once per
    // line.
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kReadBytes);
    const ssize_t got = readSome(fd_, buffer_.data() + kept, kReadBytes);
    if (got < 0) failRead(name_, errno);
    // The resize above made room for a full block; this cuts the buffer back to what arrived.
    buffer_.resize(kept + static_cast<std::size_t>(got));
    atEnd_ = got == 0;
    return !atEnd_;
}

std::optional<TextLine> LineReader::next() {
    std::size_t searched = start_;
    for (;;) {
        const std::size_t end = buffer_.find('\n', searched);
        if (end != std::string::npos) {
            TextLine line{++lineNumber_, buffer_.substr(start_, end - start_)};
            start_ = end + 1;
            return line;
        }
        // fill() moves the unread part to the front, so its old length is where the new bytes
        // begin. With 10 unread bytes the next search starts at 10 and skips those already
        // searched.
        searched = buffer_.size() - start_;
        if (!fill()) break;
    }
    if (start_ == buffer_.size()) return std::nullopt;
    TextLine last{++lineNumber_, buffer_.substr(start_)};  // the last line, without a line end
    start_ = buffer_.size();
    return last;
}

std::optional<std::size_t> countRecords(const std::string &path) {
    if (path == "-") return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string block(kReadBytes, '\0');
    std::size_t records = 0;
    // Outlives the block loop, so a line spread over two blocks still counts once.
    bool lineHasText = false;
    ssize_t got;
    while ((got = readSome(fd, block.data(), block.size())) > 0) {
        const char *at = block.data(), *end = at + got;
        while (at < end) {
            if (!lineHasText) {
                while (at < end && std::strchr(kBlanks, *at) != nullptr && *at != '\0') ++at;
                lineHasText = at < end && *at != '\n';
            }
            const auto *lineEnd = static_cast<const char *>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (!lineEnd) break;  // the line goes on in the next block
            records += lineHasText;
            lineHasText = false;
            at = lineEnd + 1;
        }
    }
    ::close(fd);
    if (got < 0) return std::nullopt;
    // Adds a last line that has text but no line end: "a\n\nb" gives 1 + 1 = 2.
    return records + lineHasText;
}

}  // namespace twostar::cli
