#include "output_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"

namespace twostar::cli {

namespace {

// Written out once this much has gathered.
constexpr std::size_t kBufferBytes = 1 << 16;
// As many symbolic links as the system follows in one path.
constexpr int kMostLinksFollowed = 40;

// The file a path names at the end of its symbolic links, whether or not it exists yet.
std::filesystem::path fileBehindLinks(std::filesystem::path path) {
    std::error_code error;
    for (int i = 0; i < kMostLinksFollowed && std::filesystem::is_symlink(path, error); ++i) {
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

}  // namespace

OutputStream::OutputStream(const std::string &path) : path_(path), fd_(STDOUT_FILENO) {
    if (path == "-") return;
    // A device or a pipe (-o /dev/null) is written in place: renaming a file
    // over it would replace it.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) fail(errno);
        return;
    }
    // Through a symbolic link, the file it names is replaced, not the link.
    const std::filesystem::path target = fileBehindLinks(path);
    target_ = target.string();
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    temporary_ = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        fail(error);
    }
    // mkstemp creates the file readable by its owner only; give it the usual modes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

OutputStream::~OutputStream() {
    if (fd_ != STDOUT_FILENO && fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void OutputStream::fail(int error) {
    throw IoFailure((path_ == "-" ? std::string("standard output") : path_) + ": cannot be written: " +
                    std::strerror(error));
}

void OutputStream::write(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kBufferBytes) flush();
}

void OutputStream::flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written < 0 ? errno : EIO);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void OutputStream::commit() {
    flush();
    if (fd_ == STDOUT_FILENO) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (temporary_.empty()) return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

}  // namespace twostar::cli
