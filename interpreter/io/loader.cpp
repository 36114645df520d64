// loader.cpp - console input and nested source loading.
#include "io/loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "eval/eval.h"
#include "io/lexical.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

LoaderState loader_state;

namespace {

// A line from the host's line source, asked for with prompt when nothing of
// the last one is left; -1 at end of input. An interrupt that came before or
// while the source waited abandons the read as at the console.
int next_from_line_source(const char* prompt) {
    LoaderState& l = loader_state;
    if (l.line_pos >= l.line.size()) {
        l.line.clear();
        l.line_pos = 0;
        std::fflush(stdout);
        if (interrupt_pending) {
            l.line_start = true;
            raise_interrupt();
        }
        char* text = l.line_source(prompt, l.line_context);
        if (interrupt_pending) {
            std::free(text);
            l.line_start = true;
            raise_interrupt();
        }
        if (text == nullptr) return -1;
        l.line = text;
        std::free(text);
        if (l.line.empty() || l.line.back() != '\n') l.line += '\n';
    }
    const int c = static_cast<unsigned char>(l.line[l.line_pos++]);
    l.line_start = c == '\n';
    return c;
}

// The console prompt: "> " between expressions, the depth inside one.
void console_prompt(char (&prompt)[16]) {
    if (reader_state.paren_depth <= 0) {
        std::snprintf(prompt, sizeof prompt, "> ");
    } else {
        std::snprintf(prompt, sizeof prompt, "%d> ", reader_state.paren_depth);
    }
}

// The console: a prompt (or the quiet marker byte) before the first
// character of every line, then standard input.
int console_next(void*) {
    LoaderState& l = loader_state;
    if (l.line_source != nullptr) {
        char prompt[16] = "";
        if (l.line_pos >= l.line.size()) console_prompt(prompt);
        return next_from_line_source(prompt);
    }
    if (l.line_start) {
        l.line_start = false;
        if (l.quiet) {
            std::fputc(1, stdout);
        } else {
            char prompt[16];
            console_prompt(prompt);
            std::fputs(prompt, stdout);
        }
        // The prompt must be visible before the read blocks.
        std::fflush(stdout);
    }
    int c;
    for (;;) {
        // An interrupt that came while the prompt was written.
        if (interrupt_pending) {
            l.line_start = true;
            raise_interrupt();
        }
        c = std::getc(stdin);
        if (c != EOF || !std::ferror(stdin) || errno != EINTR) break;
        // A signal broke the wait for input. The console interrupt abandons
        // the read at once: the line being typed is dropped, and the next
        // read starts with a prompt.
        std::clearerr(stdin);
        if (interrupt_pending) {
            l.line_start = true;
            raise_interrupt();
        }
    }
    if (c == '\n') l.line_start = true;
    return c == EOF ? -1 : c;
}

// The answer to one of the evaluator's prompts, from the host's line
// source: its own prompt for the first line asked, the console's after.
struct AnswerRead {
    const char* prompt;
    bool asked = false;
};

int answer_next(void* context) {
    AnswerRead& answer = *static_cast<AnswerRead*>(context);
    LoaderState& l = loader_state;
    char prompt[16] = "";
    const char* text = prompt;
    if (l.line_pos >= l.line.size()) {
        if (answer.asked) {
            console_prompt(prompt);
        } else {
            text = answer.prompt;
        }
        answer.asked = true;
    }
    const int c = next_from_line_source(text);
    if (c == -1) raise_error("end of file");
    return c;
}

int load_next(void*) {
    LoaderState& l = loader_state;
    FILE* file = l.current_file;
    int c = std::getc(file);
    if (c == '\n' && l.open_count > 0) ++l.places[l.open_count - 1].line;
    if (std::ferror(file)) {
        // A read from a pipe or a terminal broken by the console interrupt.
        if (interrupt_pending) {
            std::clearerr(file);
            raise_interrupt();
        }
        raise_error("read error");
    }
    return c == EOF ? -1 : c;
}

// The reader has met the first character of an expression of the file.
void note_expression_start(void*) {
    LoaderState& l = loader_state;
    if (l.open_count > 0) l.places[l.open_count - 1].start_line = l.places[l.open_count - 1].line;
}

CharSource load_source() {
    CharSource source;
    source.next = load_next;
    source.expression_start = note_expression_start;
    return source;
}

// A first line starting with "#" (an interpreter line, say) is skipped,
// up to 80 characters of it; the rest of a longer line is source.
void skip_header_line(FILE* file, LoadPlace& place) {
    int c = std::getc(file);
    if (c != '#') {
        std::ungetc(c, file);
        return;
    }
    for (int i = 0; i < lexical::kHeaderLength - 1; ++i) {
        c = std::getc(file);
        if (c == '\n') ++place.line;
        if (c == '\n' || c == EOF) break;
    }
}

}  // namespace

CharSource console_source() {
    CharSource source;
    source.next = console_next;
    return source;
}

void abandon_loads() {
    LoaderState& l = loader_state;
    for (int i = l.open_count - 1; i >= 0; --i) {
        std::fclose(l.open_files[i]);
        l.open_files[i] = nullptr;
    }
    l.open_count = 0;
    for (FILE*& entry : l.load_stack) entry = nullptr;
    l.current_file = nullptr;
    l.load_depth = 0;
}

void reset_console_input(bool discard) {
    LoaderState& l = loader_state;
    if (discard) {
        if (l.line_source != nullptr) {
            l.line.clear();
            l.line_pos = 0;
        } else if (!l.line_start) {
            int c;
            do {
                c = std::getc(stdin);
            } while (c != '\n' && c != EOF);
        }
        // Every caller that discards also gives up all loads; their files
        // would never be read again, so they are closed here.
        abandon_loads();
    }
    l.line_start = true;
    reader_state.paren_depth = 0;
    reader_state.lookahead = -1;
    reader_state.char_source = console_source();
}

void reset_loader() {
    LoaderState& l = loader_state;
    l.load_depth = 0;
    l.current_file = nullptr;
    l.open_count = 0;
    for (FILE*& entry : l.load_stack) entry = nullptr;
    for (FILE*& entry : l.open_files) entry = nullptr;
    l.failed_in_load = false;
    l.line.clear();
    l.line_pos = 0;
}

void load_file(Node* name) {
    LoaderState& l = loader_state;
    if (l.load_depth == kMaxLoads) raise_error("too many nested loads");
    l.load_stack[l.load_depth] = l.current_file;
    ++l.load_depth;
    const int depth = l.load_depth;

    FILE* file = std::fopen(name->second.text, "r");
    if (file == nullptr) raise_error("cannot open file for input");
    l.open_files[l.open_count++] = file;
    LoadPlace& place = l.places[l.open_count - 1];
    place.name = name->second.text;
    place.line = 1;
    place.start_line = 1;
    l.current_file = file;
    skip_header_line(file, place);
    reader_state.char_source = load_source();

    for (;;) {
        Protected expr(read_expr(file));
        if (expr.get() == reader_state.eof_marker) break;
        evaluate(expr);
        // An error caught by a nested entry point abandons every load, this
        // one included: its file is closed and the depth reset already.
        // Loads begun since have all ended, so only that leaves the depth changed.
        if (l.load_depth != depth) return;
    }

    // fclose releases the stream even when it fails, so it leaves the
    // record of open files first.
    --l.open_count;
    l.open_files[l.open_count] = nullptr;
    l.current_file = nullptr;
    if (std::fclose(file) != 0) raise_error("write error when closing file");

    --l.load_depth;
    l.current_file = l.load_stack[l.load_depth];
    l.load_stack[l.load_depth] = nullptr;
    if (l.load_depth == 0) reader_state.char_source = console_source();
}

Node* read_console_expr() {
    CharSource saved = reader_state.char_source;
    Node* expr = read_expr(nullptr);
    reader_state.char_source = saved;
    return expr;
}

Node* read_prompted_answer(const char* prompt) {
    LoaderState& l = loader_state;
    if (l.line_source == nullptr) {
        std::printf("\n%s", prompt);
        std::fflush(stdout);
        return read_from_stream(stdin);
    }
    std::fputc('\n', stdout);
    AnswerRead answer{prompt};
    CharSource source;
    source.next = answer_next;
    source.context = &answer;
    SourceSwitch installed(source);
    Node* expr = read_expr(nullptr);
    // As from a stream: the character that ended a name or number stays for
    // the console to read.
    const int held = reader_state.lookahead;
    if (held >= 0 && held != '\n' && l.line_pos > 0) --l.line_pos;
    return expr;
}

void set_console_line_source(KxConsoleLineFn source, void* context) {
    LoaderState& l = loader_state;
    l.line_source = source;
    l.line_context = context;
    l.line.clear();
    l.line_pos = 0;
    l.line_start = true;
}

void note_failure_place() {
    LoaderState& l = loader_state;
    l.failed_in_load = l.open_count > 0;
    if (l.failed_in_load) l.failure_place = l.places[l.open_count - 1];
}

}  // namespace kx
