// loader.cpp - console input and nested source loading.
#include "io/loader.h"

#include <cerrno>
#include <cstdio>

#include "eval/eval.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

LoaderState loader_state;

namespace {

// The console: a prompt (or the quiet marker byte) before the first
// character of every line, then standard input.
int console_next(void*) {
    LoaderState& l = loader_state;
    if (l.line_start) {
        l.line_start = false;
        if (l.quiet) {
            std::fputc(1, stdout);
        } else if (reader_state.paren_depth <= 0) {
            std::fputs("> ", stdout);
        } else {
            std::fprintf(stdout, "%d> ", reader_state.paren_depth);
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

int load_next(void*) {
    FILE* file = loader_state.current_file;
    int c = std::getc(file);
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

CharSource load_source() {
    CharSource source;
    source.next = load_next;
    return source;
}

// A first line starting with "#" (an interpreter line, say) is skipped,
// up to 80 characters of it; the rest of a longer line is source.
void skip_header_line(FILE* file) {
    int c = std::getc(file);
    if (c != '#') {
        std::ungetc(c, file);
        return;
    }
    for (int i = 0; i < 79; ++i) {
        c = std::getc(file);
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
        if (!l.line_start) {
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
    l.current_file = file;
    skip_header_line(file);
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

}  // namespace kx
