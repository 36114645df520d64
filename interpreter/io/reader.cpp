// reader.cpp - the reader: lexical syntax, the expression dispatcher, text sources.
#include "io/reader.h"

#include <cstdint>
#include <cstdlib>

#include "io/lexical.h"
#include "io/loader.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

// Turns characters from the installed source into nodes by recursive descent. read_expr clears the
// lookahead and the depth, then read_one picks a reader by the first character that is neither
// blank nor comment; lists and quoted forms call read_one again for their parts. They all share
// reader_state and take characters through fetch and peek, with one character held at most. A
// source has to be installed before read_expr runs; read_text and read_from_stream do so through
// SourceSwitch, which restores the previous one afterwards.
ReaderState reader_state;

namespace {

// End of input met while nothing is open; produced only by fetch().
constexpr int kEndOfInput = -3;
// Negative codes cannot collide with the bytes 0..255. This one equals the empty lookahead, so
// fetch turns it into kEndOfInput, which can be held.
constexpr int kSourceEnd = -1;
constexpr int kTextEnd = -2;

using namespace lexical;

// Takes the held character, or asks the source. The end-of-input token stays
// held once seen, so a finished source is not asked again.
int fetch() {
    ReaderState& r = reader_state;
    if (r.lookahead >= 0) {
        int c = r.lookahead;
        r.lookahead = -1;
        return c;
    }
    if (r.lookahead == kEndOfInput) return kEndOfInput;
    int c = r.char_source.next(r.char_source.context);
    if (c == kSourceEnd) {
        if (r.paren_depth > 0) raise_error("input aborted");
        return kEndOfInput;
    }
    // Raised even with nothing open: a text has to complete its expression before it ends. The
    // blank that read_text appends lets a final token such as 42 stop at a delimiter instead of
    // here.
    if (c == kTextEnd) raise_error("string input aborted");
    return c;
}

int peek() {
    if (reader_state.lookahead == -1) reader_state.lookahead = fetch();
    return reader_state.lookahead;
}

void consume() { reader_state.lookahead = -1; }

int skip_whitespace() {
    int c = peek();
    // A long text (or an endless stream) of blanks or comments applies
    // nothing: the reader polls for itself.
    while (is_whitespace(c)) {
        poll_interrupt();
        consume();
        c = peek();
    }
    return c;
}

void skip_comment() {
    consume();
    int c;
    do {
        poll_interrupt();
        c = fetch();
    } while (c != '\n' && c != kEndOfInput);
    // fetch does not hold the end it has just met; holding it here keeps the next peek from asking
    // the source again.
    if (c == kEndOfInput) reader_state.lookahead = kEndOfInput;
}

int skip_whitespace_and_comments() {
    int c = skip_whitespace();
    while (c == ';') {
        skip_comment();
        c = skip_whitespace();
    }
    return c;
}

Node* read_one();

Node* read_list() {
    check_stack();
    // While the depth is above zero, fetch raises at the end of the source. An error leaves the
    // count raised, and read_expr resets it for the next read.
    ++reader_state.paren_depth;
    consume();
    ChainBuilder chain;
    int c = skip_whitespace_and_comments();
    // A zero byte stops the loop as the negative codes do, and then fails the test for the closing
    // parenthesis.
    while (c > 0 && c != ')') {
        poll_interrupt();
        // The cell is made before its element is read, as the element's
        // own reading may collect: the chain keeps everything read so far.
        chain.append(nullptr);
        Node* element = read_one();
        if (element == reader_state.eof_marker) raise_error("unterminated expression");
        chain.tail()->first.node = element;
        c = skip_whitespace_and_comments();
    }
    if (c != ')') raise_error("unterminated expression");
    consume();
    --reader_state.paren_depth;
    return chain.head();
}

Node* read_quoted() {
    check_stack();
    consume();
    // 'x becomes (quote x). The form is protected because intern, newnode and the reading of the
    // datum may collect.
    Protected form(newnode(LIST));
    form->first.node = intern("quote");
    form->second.node = newnode(LIST);
    // Counted as open, so that a source ending right after the quote mark raises instead of
    // yielding the end marker as datum.
    ++reader_state.paren_depth;
    Node* datum = read_one();
    if (datum == reader_state.eof_marker) raise_error("unterminated expression");
    form->second.node->first.node = datum;
    --reader_state.paren_depth;
    return form.get();
}

Node* read_string() {
    consume();
    char buffer[kMaxStringLength + 1];
    int count = 0;
    int ch;
    for (;;) {
        ch = fetch();
        // These tests see the raw character, before escapes are decoded, so \" and \n are stored
        // rather than ending the string. A string of exactly kMaxStringLength bytes still passes
        // if its closing quote comes next.
        if (ch == '"' || ch == kEndOfInput || ch == '\n' || count >= kMaxStringLength) break;
        if (ch == '\\') {
            int escaped = fetch();
            switch (escaped) {
            case 'n': ch = '\n'; break;
            case 'r': ch = '\r'; break;
            case 't': ch = '\t'; break;
            case 'e': ch = 27; break;
            case kEndOfInput: raise_error("EOF encountered");
            default:
                if (is_octal_digit(escaped)) {
                    int second = fetch();
                    if (!is_octal_digit(second)) raise_error("invalid octal number");
                    int third = fetch();
                    if (!is_octal_digit(third)) raise_error("invalid octal number");
                    // \101 gives 64 + 0 + 1 = 65, an A. \777 gives 511, which the mask below cuts
                    // to 255.
                    ch = (escaped - '0') * 64 + (second - '0') * 8 + (third - '0');
                } else {
                    ch = escaped;
                }
            }
        }
        buffer[count++] = static_cast<char>(ch & 0xFF);
    }
    if (ch == kEndOfInput) raise_error("EOF encountered");
    if (ch == '\n') raise_error("unterminated string");
    if (ch != '"') raise_error("string too long");
    buffer[count] = '\0';
    return make_string(buffer);
}

// Digits are summed in unsigned arithmetic: the value wraps modulo 2^32.
Node* read_number(int sign) {
    uint32_t value = 0;
    while (is_digit(peek())) {
        value = value * 10u + static_cast<uint32_t>(fetch() - '0');
    }
    if (is_constituent(peek())) raise_error("badly formed number");
    // Negating in unsigned arithmetic avoids signed overflow for -2147483648, whose digits alone
    // exceed the positive range.
    if (sign < 0) value = 0u - value;
    return make_int(static_cast<int32_t>(value));
}

Node* read_name() {
    int c = fetch();
    // A sign starts a number only with a digit right behind it: -5 is a number, while - and -x are
    // names.
    if ((c == '+' || c == '-') && is_digit(peek())) return read_number(c == '+' ? 1 : -1);
    char name[kMaxNameLength + 1];
    int length = 0;
    name[length++] = static_cast<char>(c);
    while (length < kMaxNameLength && is_constituent(peek())) {
        name[length++] = static_cast<char>(fetch());
    }
    // A name of exactly kMaxNameLength characters is accepted; one more raises rather than being
    // cut short and taken for another symbol.
    if (is_constituent(peek())) raise_error("name too long");
    name[length] = '\0';
    return intern(name);
}

Node* read_one() {
    for (;;) {
        int c = skip_whitespace();
        switch (c) {
        case '"': return read_string();
        case '\'': return read_quoted();
        case '(': return read_list();
        case ')': raise_error("extra right paren");
        case ';': skip_comment(); continue;
        case kEndOfInput:
            // A load gets the marker and can finish, while read_list and read_quoted treat it as
            // an error.
            if (loader_state.load_depth > 0) return reader_state.eof_marker;
            // The console has run dry: the session is over.
            std::fputc('\n', stdout);
            end_process(0);
        default: break;
        }
        // Tested before names, so 12ab reaches read_number and is refused there as badly formed.
        if (is_digit(c)) return read_number(1);
        if (is_constituent(c)) return read_name();
        raise_error("invalid character");
    }
}

// Advances the caller's own cursor, but not past the zero, so repeated calls keep returning
// kTextEnd. The cast keeps byte 255 from looking like a negative code.
int text_next(void* context) {
    const char*& cursor = *static_cast<const char**>(context);
    if (*cursor == '\0') return kTextEnd;
    return static_cast<unsigned char>(*cursor++);
}

int stream_next(void* context) {
    FILE* stream = static_cast<FILE*>(context);
    int c = std::getc(stream);
    // A read from a pipe broken by the console interrupt is the interrupt.
    if (c == EOF && interrupt_pending && std::ferror(stream)) {
        // The error flag of a stream is sticky; left set, it would make a later end of file look
        // like another failed read.
        std::clearerr(stream);
        raise_interrupt();
    }
    if (c == EOF) raise_error("end of file");
    return c;
}

}  // namespace

OwnedText::~OwnedText() { release_string(text_); }

Node* read_expr(FILE* pushback) {
    reader_state.lookahead = -1;
    reader_state.paren_depth = 0;
    const CharSource& source = reader_state.char_source;
    if (source.expression_start != nullptr) {
        // read_one skips the same blanks and comments again, finding none.
        skip_whitespace_and_comments();
        source.expression_start(source.context);
    }
    Node* expr = read_one();
    int held = reader_state.lookahead;
    // The delimiter that ended a token goes back to the stream for its next reader: after 12( the
    // parenthesis is returned. A newline is dropped, and the negative codes are not characters to
    // return.
    if (pushback != nullptr && held >= 0 && held != '\n') {
        if (std::ungetc(held, pushback) == EOF) raise_error("read error");
    }
    return expr;
}

CharSource text_source(const char** cursor) {
    CharSource source;
    source.next = text_next;
    source.context = cursor;
    return source;
}

Node* read_text(const char* text) {
    // Declaration order matters: destruction runs backwards, so the previous source is reinstated
    // before the copy it replaced is released.
    OwnedText copy(copystring_with_blank(text));
    const char* cursor = copy.get();
    SourceSwitch source(text_source(&cursor));
    return read_expr(nullptr);
}

Node* read_from_stream(FILE* stream) {
    CharSource source;
    source.next = stream_next;
    source.context = stream;
    SourceSwitch installed(source);
    return read_expr(stream);
}

}  // namespace kx
