// Output written as it is made, for batches of any length, that still
// appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace twostar::cli {

// Writes into a temporary file beside path, renamed into place by commit();
// destroyed without commit(), it removes the temporary. "-", and a path that
// is a device or a pipe, are written as it goes. Throws IoFailure with the
// system's reason.
class OutputStream {
public:
    explicit OutputStream(const std::string &path);
    ~OutputStream();
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    void write(std::string_view text);
    void commit();

private:
    void flush();
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string target_, temporary_;  // the file renamed over, and the temporary; empty when written in place
    int fd_;
    std::string buffer_;
};

}  // namespace twostar::cli
