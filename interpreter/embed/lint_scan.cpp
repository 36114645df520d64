// lint_scan.cpp - the position-keeping reader of the lint.
//
// Follows the reader's rules byte for byte (character classes, 99-character
// names, 100-character strings with their escapes, numbers that wrap, '#'
// header line) so that the lint accepts and refuses what loading does, and
// reports the reader's own message where loading would stop.
#include "embed/lint_scan.h"

#include <cstddef>

#include "io/lexical.h"

namespace kx::lint {
namespace {

constexpr int kEnd = -1;
using namespace kx::lexical;

// Unwinds the scan to scan_source; never leaves this file.
struct Stop {
    ScanError error;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skip_header_line() {
        if (peek() != '#') return;
        // The '#' and up to 79 more bytes, the newline among them.
        for (int i = 0; i < kHeaderLength && peek() != kEnd; ++i) {
            if (take() == '\n') break;
        }
    }

    // The next top-level expression, or false at the end of the text.
    bool next(Form& out) {
        for (;;) {
            skip_whitespace();
            const int c = peek();
            if (c == kEnd) return false;
            if (c == ';') {
                skip_comment();
                continue;
            }
            out = read_one(0);
            return true;
        }
    }

private:
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }

    int take() {
        const int c = peek();
        if (c == kEnd) return c;
        ++pos_;
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }

    [[noreturn]] void fail(int line, int column, const char* message) { throw Stop{{line, column, message}}; }
    // At the character where reading stops (not yet taken).
    [[noreturn]] void fail_here(const char* message) { fail(line_, column_, message); }

    void skip_whitespace() {
        while (is_whitespace(peek())) take();
    }

    void skip_comment() {
        int c;
        do {
            c = take();
        } while (c != '\n' && c != kEnd);
    }

    void skip_whitespace_and_comments() {
        skip_whitespace();
        while (peek() == ';') {
            skip_comment();
            skip_whitespace();
        }
    }

    Form start_form(Form::Kind kind) const {
        Form f;
        f.kind = kind;
        f.line = line_;
        f.column = column_;
        return f;
    }

    // depth: the lists and quotes open around this expression; quoted: it is
    // the datum of a quote.
    Form read_one(int depth, bool quoted = false) {
        for (;;) {
            skip_whitespace();
            const int c = peek();
            switch (c) {
            case '"': return read_string(depth);
            case '\'': return read_quoted(depth);
            case '(': return read_list(depth);
            case ')': fail_here("extra right paren");
            case ';': skip_comment(); continue;
            case kEnd: fail_here("input aborted");  // only reached inside a list or quote
            default: break;
            }
            if (is_digit(c) || is_constituent(c)) {
                Form atom = is_digit(c) ? read_number() : read_name();
                // The reader looks past a name or number for its end while
                // the quote is still open: the end of the text there aborts.
                if (quoted && peek() == kEnd) fail(atom.line, atom.column, "input aborted (the text ends right after it)");
                return atom;
            }
            fail_here("invalid character");
        }
    }

    void check_depth(const Form& opener, int depth) {
        if (depth >= kMaxLintDepth) fail(opener.line, opener.column, "expression nested too deeply for the lint");
    }

    Form read_list(int depth) {
        Form list = start_form(Form::Kind::List);
        check_depth(list, depth);
        take();
        skip_whitespace_and_comments();
        while (peek() > 0 && peek() != ')') {
            list.items.push_back(read_one(depth + 1));
            skip_whitespace_and_comments();
        }
        if (peek() == kEnd) fail(list.line, list.column, "input aborted (this list is not closed)");
        if (peek() != ')') fail_here("unterminated expression");
        take();
        if (list.items.empty()) list.kind = Form::Kind::Empty;
        return list;
    }

    Form read_quoted(int depth) {
        Form form = start_form(Form::Kind::List);
        check_depth(form, depth);
        Form quote = start_form(Form::Kind::Symbol);
        quote.text = "quote";
        take();
        skip_whitespace_and_comments();
        if (peek() == kEnd) fail(form.line, form.column, "input aborted (nothing after the quote)");
        form.items.push_back(std::move(quote));
        form.items.push_back(read_one(depth + 1, true));
        return form;
    }

    // At the top level the end of the text inside a string is the string's
    // own error; inside a list the reader reports the open list.
    Form read_string(int depth) {
        Form str = start_form(Form::Kind::String);
        const char* at_end = depth > 0 ? "input aborted (this string is not closed)" : "EOF encountered";
        take();
        int count = 0;
        int ch;
        for (;;) {
            ch = take();
            if (ch == '"' || ch == kEnd || ch == '\n' || count >= kMaxStringLength) break;
            if (ch == '\\') {
                const int escaped = take();
                if (escaped == kEnd) fail(str.line, str.column, at_end);
                for (int i = 0; i < 2 && is_octal_digit(escaped); ++i) {
                    const int digit = take();
                    if (digit == kEnd && depth > 0) fail(str.line, str.column, at_end);
                    if (!is_octal_digit(digit)) fail(str.line, str.column, "invalid octal number");
                }
            }
            ++count;
        }
        if (ch == kEnd) fail(str.line, str.column, at_end);
        if (ch == '\n') fail(str.line, str.column, "unterminated string");
        if (ch != '"') fail(str.line, str.column, "string too long");
        return str;
    }

    Form read_number() {
        Form number = start_form(Form::Kind::Integer);
        while (is_digit(peek())) number.text += static_cast<char>(take());
        if (is_constituent(peek())) fail(number.line, number.column, "badly formed number");
        return number;
    }

    Form read_name() {
        Form name = start_form(Form::Kind::Symbol);
        const int c = take();
        if ((c == '+' || c == '-') && is_digit(peek())) {
            Form number = read_number();
            number.line = name.line;
            number.column = name.column;
            return number;
        }
        name.text += static_cast<char>(c);
        while (name.text.size() < static_cast<std::size_t>(kMaxNameLength) && is_constituent(peek()))
            name.text += static_cast<char>(take());
        if (is_constituent(peek())) fail(name.line, name.column, "name too long");
        if (name.text == "nil") {
            name.kind = Form::Kind::Empty;
            name.text.clear();
        }
        return name;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

Scanned scan_source(std::string_view text) {
    Scanned result;
    Scanner scanner(text);
    try {
        scanner.skip_header_line();
        Form form;
        while (scanner.next(form)) result.forms.push_back(std::move(form));
    } catch (const Stop& stop) {
        result.error = stop.error;
    }
    return result;
}

}  // namespace kx::lint
