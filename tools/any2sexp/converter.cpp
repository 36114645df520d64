// converter.cpp - line splitting, the CR LF rule, fields and header rows.
#include "converter.h"

#include <unordered_map>
#include <utility>

#include "sexp_text.h"

namespace any2sexp {

namespace {

std::string counted(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

InputError::InputError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what) {}

Converter::Converter(Options options) : options_(options) { out_ += '('; }

// A line is handed over in place when it lies whole in the chunk; only the
// piece left at the chunk's end is copied.
void Converter::feed(std::string_view bytes) {
    for (;;) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) break;
        std::string_view line = bytes.substr(0, newline);
        if (!pending_.empty()) {
            pending_ += line;
            line = pending_;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take_line(line);
        pending_.clear();
        bytes.remove_prefix(newline + 1);
    }
    pending_ += bytes;
}

std::string Converter::finish() {
    // A last line without its newline still counts.
    if (!pending_.empty()) take_line(pending_);
    pending_.clear();
    out_ += ")\n";
    return std::move(out_);
}

void Converter::append_element_start() {
    if (!first_element_) out_ += "\n ";
    first_element_ = false;
}

void Converter::take_line(std::string_view line) {
    ++line_number_;
    // The interpreter's strings end at a NUL byte: it would cut the text.
    if (line.find('\0') != std::string_view::npos) {
        throw InputError(line_number_, "NUL byte, which a string cannot hold");
    }
    if (!options_.separator) {
        append_element_start();
        append_text(out_, line);
        return;
    }
    split_fields(line);
    if (options_.header && !header_taken_) {
        take_header();
        return;
    }
    if (options_.header && fields_.size() != names_.size()) {
        throw InputError(line_number_, counted(fields_.size(), "field") + ", but the header names " +
                                           std::to_string(names_.size()));
    }
    append_element_start();
    out_ += '(';
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i != 0) out_ += ' ';
        if (options_.header) {
            out_ += '(';
            out_ += names_[i];
            out_ += ' ';
            append_field(out_, fields_[i]);
            out_ += ')';
        } else {
            append_field(out_, fields_[i]);
        }
    }
    out_ += ')';
}

// Every separator byte ends a field: k separators make k + 1 fields.
void Converter::split_fields(std::string_view line) {
    fields_.clear();
    for (;;) {
        const std::size_t at = line.find(*options_.separator);
        fields_.push_back(line.substr(0, at));
        if (at == std::string_view::npos) break;
        line.remove_prefix(at + 1);
    }
}

// A repeated name would give a row two pairs with one key.
void Converter::take_header() {
    header_taken_ = true;
    std::unordered_map<std::string_view, std::size_t> first_use;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const auto [where, fresh] = first_use.emplace(fields_[i], i);
        if (!fresh) {
            throw InputError(line_number_, "field " + std::to_string(i + 1) + " repeats the name of field " +
                                               std::to_string(where->second + 1));
        }
        std::string written;
        append_text(written, fields_[i]);
        names_.push_back(std::move(written));
    }
}

}  // namespace any2sexp
