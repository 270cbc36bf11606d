// Output written as it is made, for batches of any length, that still
// appears whole or not at all.
#pragma once

#include <string>
#include <string_view>

namespace twostar::cli {

// Writes into a temporary file beside path, renamed into place by commit();
// destroyed without commit(), it removes the temporary. "-" writes to
// standard output as it goes. Throws IoFailure with the system's reason.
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

    std::string path_, temporary_;  // temporary_ empty for standard output
    int fd_;
    std::string buffer_;
};

}  // namespace twostar::cli
