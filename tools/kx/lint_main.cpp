// lint_main.cpp - kx --lint: prints the library's lint findings.
#include "lint_main.h"

#include <cstdio>

#include "kowlix.h"

namespace {

void print_finding(void*, const char* file, int line, int column, const char* message) {
    if (line == 0) {
        std::fprintf(stderr, "kx: cannot read %s: %s\n", file, message);
    } else {
        std::printf("%s:%d:%d: %s\n", file, line, column, message);
    }
}

}  // namespace

int lint_main(const std::vector<std::string>& files) {
    if (files.empty()) {
        std::fputs("kx: --lint needs the FILEs to check\n", stderr);
        return 2;
    }
    if (libkxinit(0, nullptr) != 1) {
        std::fputs("kx: start-up failed\n", stderr);
        return 2;
    }
    std::vector<const char*> paths;
    // The pointers borrow from files, which must stay unchanged until kxLint returns.
    for (const std::string& f : files) paths.push_back(f.c_str());
    const int findings = kxLint(static_cast<int>(paths.size()), paths.data(), print_finding, nullptr);
    std::fflush(stdout);
    if (findings < 0) return 2;
    return findings > 0 ? 1 : 0;
}
