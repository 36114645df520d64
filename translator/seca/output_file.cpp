// output_file.cpp - the temporary file, its rename, and its removal on failure.
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace seca {
namespace {

// Writes the text to a temporary file, sets its permissions, closes it and renames it onto the
// wanted name, each step depending on the ones before. Writing loops because write may take only
// part of the bytes or be interrupted by a signal. Cleaning up after a failed run is a separate
// call, left to the caller.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool write_whole_file(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file lies in the same directory because rename cannot move a file across file
    // systems.
    std::string pattern = path + ".XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the output is an ordinary file like any other.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 the mode becomes 0666 & ~022 = 0644.
    bool written = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, text);
    int saved = errno;
    // The descriptor is closed even after a failed write, but then the first error is the one
    // kept.
    if (::close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && std::rename(name.data(), path.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        ::unlink(name.data());
        error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return written;
}

void remove_stale_output(const std::string& path, const std::string& source) {
    struct stat out_stat {};
    struct stat in_stat {};
    if (::stat(path.c_str(), &out_stat) != 0) return;
    if (::stat(source.c_str(), &in_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
        in_stat.st_ino == out_stat.st_ino) {
        return;
    }
    ::unlink(path.c_str());
}

}  // namespace seca
