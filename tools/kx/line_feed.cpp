// line_feed.cpp - the console's lines from a stream or from the line editor.
#include "line_feed.h"

#include <histedit.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kxhost {

char* StreamFeed::next_line(const char* prompt, bool& broken) {
    char* line = nullptr;
    std::size_t capacity = 0;
    errno = 0;
    const ssize_t length = getline(&line, &capacity, stream_);
    if (length < 0) {
        std::free(line);
        broken = std::ferror(stream_) && errno == EINTR;
        // Reading goes on after an interrupt; the end of input stays.
        if (std::ferror(stream_)) std::clearerr(stream_);
        return nullptr;
    }
    ++lines_;
    if (skip_header_ && lines_ == 1 && line[0] == '#') {
        constexpr ssize_t kHeader = 80;
        const ssize_t rest = length > kHeader ? length - kHeader : 0;
        if (rest == 0 || (rest == 1 && line[kHeader] == '\n')) {
            std::free(line);
            return next_line(prompt, broken);
        }
        std::memmove(line, line + kHeader, static_cast<std::size_t>(rest) + 1);
    }
    return line;
}

LineEditor::LineEditor(const char* program, std::string history_file)
    : history_file_(std::move(history_file)) {
    HistEvent event;
    history_ = history_init();
    history(history_, &event, H_SETSIZE, 1000);
    history(history_, &event, H_SETUNIQUE, 1);
    // A history that cannot be read starts empty.
    if (!history_file_.empty()) history(history_, &event, H_LOAD, history_file_.c_str());
    editor_ = el_init(program, stdin, stdout, stderr);
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_CLIENTDATA, this);
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_HIST, history, history_);
    el_source(editor_, nullptr);  // the user's own settings, when there are any
}

LineEditor::~LineEditor() {
    el_end(editor_);
    history_end(history_);
}

char* LineEditor::prompt_of(EditLine* editor) {
    void* self = nullptr;
    el_get(editor, EL_CLIENTDATA, &self);
    return static_cast<LineEditor*>(self)->prompt_.data();
}

char* LineEditor::next_line(const char* prompt, bool& broken) {
    prompt_ = prompt;
    int count = 0;
    errno = 0;
    const char* line = el_gets(editor_, &count);
    // Ctrl-C ends the wait with the line unfinished (or none at all).
    if (line == nullptr || count <= 0 || line[count - 1] != '\n') {
        broken = errno == EINTR;
        return nullptr;
    }
    ++lines_;
    if (std::strspn(line, " \t\n") != static_cast<std::size_t>(count)) {
        HistEvent event;
        std::string entry(line, static_cast<std::size_t>(count) - 1);
        history(history_, &event, H_ENTER, entry.c_str());
        // Saved at once: the session may end inside an evaluation, by (!).
        // A history that cannot be written is not kept.
        if (!history_file_.empty()) history(history_, &event, H_SAVE, history_file_.c_str());
    }
    return strdup(line);
}

}  // namespace kxhost
