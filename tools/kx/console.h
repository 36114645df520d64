// console.h - kx's side of the console: the lines handed to the library,
// the read-evaluate-show loop, and what a failure tells.
#pragma once

#include "kowlix.h"
#include "line_feed.h"

namespace kxhost {

class Console {
public:
    // terminal: the lines come from a person (the session ends with status 0).
    explicit Console(bool terminal) : terminal_(terminal) {}
    // The library's console reads feed's lines from now on (null: standard
    // input, read by the library itself). name: the file the lines come
    // from, for "in FILE:LINE" after a failure, or null.
    void attach(LineFeed* feed, const char* name);
    // The form that shows a value; once, after start-up.
    void prepare_show(bool display);
    // The loop: until the feed ends (with no feed, the library ends the
    // process at the end of standard input). False when standard output
    // is gone.
    bool run();
    // Evaluates one expression and shows its value.
    bool evaluate(const char* text);
    // Notes a failure and tells where it came, when it came while loading.
    void failure();
    bool failed() const { return failed_; }
    // Whether "in FILE:LINE" follows a failure that has no file of the
    // console's lines to name.
    void tell_places(bool on) { tell_places_ = on; }

private:
    static char* line_for_library(const char* prompt, void* context);
    bool show(Node* value);
    [[noreturn]] void end_session();

    bool terminal_;
    LineFeed* feed_ = nullptr;
    const char* name_ = nullptr;
    bool own_read_ = false;  // the loop's own (read) is running
    int start_line_ = 0;     // where the expression being read began
    bool failed_ = false;
    bool tell_places_ = true;
    Node* show_form_ = nullptr;
    Node* show_cell_ = nullptr;  // the quote cell whose element is the value shown
    bool newline_after_ = false;  // print, unlike pp, ends no line
};

}  // namespace kxhost
