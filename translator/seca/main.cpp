// main.cpp - seca IN OUT: translates the notation source IN into OUT, one
// S-expression per statement, for load. A refusal prints IN:LINE:COLUMN:
// MESSAGE on standard error and leaves no OUT.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "output_file.h"
#include "translate.h"

namespace {

// Reads IN whole, translates it in memory and touches OUT only once the complete translation
// exists. Each failure after the argument check prints its reason, removes an old OUT and returns
// 1; a wrong number of arguments returns 2 and leaves the files alone.
constexpr int kRefused = 1;
constexpr int kUsage = 2;

bool read_file(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char block[65536];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
    // fread returns 0 both at the end and on an error, so ferror tells them apart, and it must be
    // asked before the stream is closed.
    const bool failed = std::ferror(in) != 0;
    // fclose may change errno, which main still needs for its message.
    const int saved = errno;
    std::fclose(in);
    errno = saved;
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: seca IN OUT\n";
        return kUsage;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];
    std::string source;
    if (!read_file(in, source)) {
        std::cerr << "seca: cannot read " << in << ": " << std::strerror(errno) << "\n";
        // Comes after the message, because its own system calls may overwrite errno.
        seca::remove_stale_output(out, in);
        return kRefused;
    }
    veltra::Workspace workspace;
    veltra::Refusal refusal;
    std::string translation;
    if (!veltra::translate_source(source, workspace, translation, refusal)) {
        std::cerr << in << ":" << refusal.where.line << ":" << refusal.where.column << ": " << refusal.message
                  << "\n";
        seca::remove_stale_output(out, in);
        return kRefused;
    }
    std::string error;
    if (!seca::write_whole_file(out, translation, error)) {
        std::cerr << "seca: " << error << "\n";
        seca::remove_stale_output(out, in);
        return kRefused;
    }
    return 0;
}
