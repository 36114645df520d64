// lint_scan.h - the lint's own reading of a source text: the reader's
// lexical syntax, with the line and column of every expression kept.
//
// The reader makes nodes and knows no positions; the lint needs positions and
// must make no nodes (it runs beside a live store and enters no symbols).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::lint {

// One expression as written. A quote 'x is the list (quote x), as the reader
// makes it; () and the name nil are Empty, the empty collection.
struct Form {
    enum class Kind { Symbol, Integer, String, List, Empty };
    Kind kind = Kind::Empty;
    int line = 1;    // from 1
    int column = 1;  // from 1, in bytes
    std::string text;          // Symbol: the name
    std::vector<Form> items;   // List: the elements

    bool is_symbol() const { return kind == Kind::Symbol; }
    bool is_symbol(std::string_view name) const { return kind == Kind::Symbol && text == name; }
    bool is_list() const { return kind == Kind::List; }
};

// Where and why the reader would stop loading the text.
struct ScanError {
    int line;
    int column;
    std::string message;
};

struct Scanned {
    std::vector<Form> forms;         // the expressions before any error
    std::optional<ScanError> error;  // the first error; nothing after it is read
};

// Lists nested deeper than this end the scan with an error: the walks over
// the forms recurse, and no specification comes near it.
constexpr int kMaxLintDepth = 1000;

// Reads a whole source file's text (a first line starting with '#' skipped,
// as loading does). Never fails on any bytes.
Scanned scan_source(std::string_view text);

}  // namespace kx::lint
