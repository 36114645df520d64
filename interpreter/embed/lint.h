// lint.h - the static check of specification texts behind kxLint.
#pragma once

#include <string>
#include <vector>

#include "kowlix.h"

namespace kx {

struct LintSource {
    std::string name;  // as reported
    std::string text;
};

struct LintFinding {
    std::string file;
    int line;
    int column;
    std::string message;
};

// Checks the texts together, against the running interpreter's primitives,
// prelude and symbols: a name that one text defines counts in all. Findings
// come per text, in its order, each text's in the order of their positions.
// Makes no node and enters no symbol, so it needs no evaluation entry point.
std::vector<LintFinding> lint_sources(const std::vector<LintSource>& sources);

// kxLint: reads the files (null names skipped) and lints them together.
int lint_files(int count, const char* const* paths, KxLintReport report, void* ctx);

}  // namespace kx
