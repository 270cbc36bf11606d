#include "output_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "failures.h"

namespace twostar::cli {

namespace {

// Written out once this much has gathered.
constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

OutputStream::OutputStream(const std::string &path) : path_(path), fd_(STDOUT_FILENO) {
    if (path == "-") return;
    const std::filesystem::path target(path);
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
    if (temporary_.empty()) return;
    ::close(fd_);
    std::remove(temporary_.c_str());
}

void OutputStream::fail(int error) {
    throw IoFailure((temporary_.empty() && path_ == "-" ? std::string("standard output") : path_) +
                    ": cannot be written: " + std::strerror(error));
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
    if (temporary_.empty()) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

}  // namespace twostar::cli
