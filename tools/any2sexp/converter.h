// converter.h - turns input lines into the one list any2sexp writes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"

namespace any2sexp {

// Input that has no faithful written form; the message names the line.
struct InputError : std::runtime_error {
    InputError(std::size_t line, const std::string& what);
};

// Takes the input in chunks of any size and split anywhere; the output is
// kept until finish(), so that bad input writes nothing.
class Converter {
public:
    explicit Converter(Options options);
    void feed(std::string_view bytes);
    // The whole output: the list and its newline.
    std::string finish();

private:
    void take_line(std::string_view line);
    void split_fields(std::string_view line);
    void take_header();
    void append_element_start();

    Options options_;
    std::string pending_;  // the unfinished last line
    std::string out_;
    std::size_t line_number_ = 0;
    bool first_element_ = true;
    bool header_taken_ = false;
    std::vector<std::string_view> fields_;  // of the current line
    std::vector<std::string> names_;         // written form of each header name
};

}  // namespace any2sexp
