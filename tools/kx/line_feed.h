// line_feed.h - where the console's lines come from: the terminal's line
// editor, or a stream (standard input from a pipe, a file given to -p).
#pragma once

#include <cstdio>
#include <string>

typedef struct editline EditLine;
typedef struct history History;

namespace kxhost {

class LineFeed {
public:
    virtual ~LineFeed() = default;
    // The next line (a block from malloc, as the library takes it) or null;
    // broken tells a wait broken by a signal from the end of input.
    virtual char* next_line(const char* prompt, bool& broken) = 0;
    // How many lines have been given.
    int lines() const { return lines_; }

protected:
    int lines_ = 0;
};

// Lines of a stream, as they stand. With skip_header, a first line starting
// with "#" is skipped as load skips it (up to 80 characters).
class StreamFeed : public LineFeed {
public:
    StreamFeed(FILE* stream, bool skip_header) : stream_(stream), skip_header_(skip_header) {}
    char* next_line(const char* prompt, bool& broken) override;

private:
    FILE* stream_;
    bool skip_header_;
};

// The terminal: editing and history, the prompt shown by the editor.
class LineEditor : public LineFeed {
public:
    // history_file: where the history is kept (empty: nowhere).
    LineEditor(const char* program, std::string history_file);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;
    char* next_line(const char* prompt, bool& broken) override;

private:
    static char* prompt_of(EditLine* editor);
    EditLine* editor_;
    History* history_;
    std::string history_file_;
    std::string prompt_;
};

}  // namespace kxhost
