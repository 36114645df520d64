// lint_main.h - kx --lint: the static check of specification files.
#pragma once

#include <string>
#include <vector>

// Starts an interpreter without loading anything, lints the files together
// and prints each finding as FILE:LINE:COL: MESSAGE on standard output.
// Exit status: 0 no findings, 1 findings, 2 a file could not be read.
int lint_main(const std::vector<std::string>& files);
