// reader_test.cpp - the reader's syntax and messages, stream and console input.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "embed/entry.h"
#include "store/raise.h"
#include "interp_env.h"
#include "io/loader.h"
#include "io/printer.h"
#include "io/reader.h"
#include "store/store.h"

using namespace kx;

namespace {

// A file name of this process's own: a test and its stress run go on at once.
std::string scratch_path(const char* name) {
    return testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

}  // namespace

namespace {

// The reader and loader states are globals that outlive a test, so a test that changes one, such
// as the load depth, has to put it back for the tests after it.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

std::string display(Node* node) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    print_node(node, 1, stream);
    // Closing flushes the stream and brings text and size up to date, so the copy must come after
    // it, and the free after the copy. The explicit size keeps the copy independent of a
    // terminator.
    std::fclose(stream);
    std::string shown(text, size);
    std::free(text);
    return shown;
}

// What one read gave: the node's kind (0 for the empty collection) and its
// display form, or the message of the error it raised.
struct Outcome {
    // It also stays 0 when the read raised, so kind alone cannot tell the empty collection from a
    // failure; look at error too.
    int kind = 0;
    std::string shown;
    std::string error;
};

// Captures standard error around the read, so the caller must not be capturing it already:
// googletest allows one such capture at a time. A RaisedError ends here, while an exception of
// another type would pass through with the capture still on.
template <class Read>
Outcome outcome_of(Read read) {
    Outcome result;
    testing::internal::CaptureStderr();
    try {
        Node* node = read();
        result.kind = node == nullptr ? 0 : node->kind;
        // Display runs inside the try block too, so an error raised while printing is recorded in
        // the same way as one raised while reading.
        result.shown = display(node);
    } catch (const RaisedError& e) {
        // What the entry point's catcher does: the report and the reset.
        report_error(e);
    }
    std::string report = testing::internal::GetCapturedStderr();
    const std::string head = "\nerror: ";
    // Finding head at position 0 is a prefix test. For "\nerror: name too long\n" head takes 8
    // characters and the next newline is at 21, so 13 characters are kept: "name too long". A
    // report that starts differently leaves error empty.
    if (report.rfind(head, 0) == 0) {
        result.error = report.substr(head.size(), report.find('\n', head.size()) - head.size());
    }
    return result;
}

// The text passes as a C string and so ends at its first zero byte; input with a zero byte inside
// it has to go through read_from_bytes.
Outcome read_outcome(const std::string& text) {
    return outcome_of([&text] { return read_text(text.c_str()); });
}

// A source that delivers some bytes and then one end code, repeatedly.
struct ByteSource {
    std::string bytes;
    int end_code;
    std::size_t position = 0;
    static int next(void* context) {
        auto* self = static_cast<ByteSource*>(context);
        if (self->position < self->bytes.size()) {
            // Without the cast, a byte such as 0xff would be negative where char is signed and
            // could be mistaken for an end code. As it is, bytes come out as 0 to 255.
            return static_cast<unsigned char>(self->bytes[self->position++]);
        }
        // The position stays where it is, so a reader that asks again after the end gets the same
        // code again.
        return self->end_code;
    }
};

// Reads one expression from raw bytes as if load_depth loads were active. The depth is put back
// after outcome_of has turned a raised error into a result, so both endings restore it.
Outcome read_from_bytes(const std::string& bytes, int end_code, int load_depth = 0) {
    ByteSource data{bytes, end_code};
    CharSource source;
    source.next = ByteSource::next;
    source.context = &data;
    const int saved_depth = loader_state.load_depth;
    loader_state.load_depth = load_depth;
    Outcome result = outcome_of([&source] {
        // The switch lives inside the lambda, so when the read raises, unwinding destroys it
        // before outcome_of's handler calls report_error.
        SourceSwitch installed(source);
        return read_expr(nullptr);
    });
    loader_state.load_depth = saved_depth;
    return result;
}

// Just the first expression of text is compared: "(1 2)3" is expected to give (1 2), and the 3 is
// left unread.
struct ReadCase {
    std::string text;
    int kind;
    std::string shown;
};

TEST_F(ReaderTest, TextsReadAsNodes) {
    const std::string name99(99, 'n');
    const std::string string100(100, 's');
    // Each "\\n" is two characters of source but one of value, so these 200 characters fill a
    // string exactly to its limit of 100. A name has the lower limit of 99.
    std::string newlines100;
    for (int i = 0; i < 100; ++i) newlines100 += "\\n";
    // Integers wrap modulo 2^32: 2147483648 becomes -2147483648 and 4294967297 becomes 1. Octal
    // escapes keep the low byte: \777 is 511, stored as 255, while \400 is 256, stored as 0, which
    // leaves an empty string.
    const std::vector<ReadCase> cases = {
        {"()", 0, "()"},
        {"nil", 0, "()"},
        {"( )", 0, "()"},
        {"abc", SYM, "abc"},
        {"NIL", SYM, "NIL"},
        {"-5", INT, "-5"},
        {"- 5", SYM, "-"},
        {"+", SYM, "+"},
        {"+5", INT, "5"},
        {"->", SYM, "->"},
        {"-x", SYM, "-x"},
        {"007", INT, "7"},
        {"2147483647", INT, "2147483647"},
        {"2147483648", INT, "-2147483648"},
        {"-2147483648", INT, "-2147483648"},
        {"4294967296", INT, "0"},
        {"4294967297", INT, "1"},
        {"(a . b)", LIST, "(a . b)"},
        {"(a (b c) 'd \"e\" 5)", LIST, "(a (b c) (quote d) \"e\" 5)"},
        {"(a ;)\n)", LIST, "(a)"},
        {"( ; only a comment\n)", 0, "()"},
        {"(1 2)3", LIST, "(1 2)"},
        {"'x", LIST, "(quote x)"},
        {"'()", LIST, "(quote ())"},
        {"''x", LIST, "(quote (quote x))"},
        {"abc(d)", SYM, "abc"},
        {"x,y", SYM, "x,y"},
        {"{<[]>}#`\\=*/", SYM, "{<[]>}#`\\=*/"},
        {"\x7f", SYM, "\x7f"},
        {"\xe9t\xe9", SYM, "\xe9t\xe9"},
        {" \t\v\f\r\n42", INT, "42"},
        {"; a comment\n  42", INT, "42"},
        {name99, SYM, name99},
        // Strings: display quotes them and escapes control bytes again.
        {"\"\"", STR, "\"\""},
        {"\"a\\tb\"", STR, "\"a\\tb\""},
        {"\"\\n\\r\\e\"", STR, "\"\\n\\r\\e\""},
        {"\"\\101\"", STR, "\"A\""},
        {"\"\\777\"", STR, "\"\xff\""},
        {"\"\\8\"", STR, "\"8\""},
        {"\"\\q\"", STR, "\"q\""},
        {"\"a\\\\b\"", STR, "\"a\\\\b\""},
        {"\"a\\\"b\"", STR, "\"a\"b\""},
        {"\"x\\\ny\"", STR, "\"x\\ny\""},
        {"\"\x1b\"", STR, "\"\\e\""},
        {"\"a(;)'b\"", STR, "\"a(;)'b\""},
        {"\"\xe9\"", STR, "\"\xe9\""},
        // A zero byte ends the value; the rest is still read.
        {"\"ab\\000cd\"", STR, "\"ab\""},
        {"\"\\400\"", STR, "\"\""},
        {"\"" + string100 + "\"", STR, "\"" + string100 + "\""},
        {"\"" + newlines100 + "\"", STR, "\"" + newlines100 + "\""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE("text: " + c.text);
        Outcome got = read_outcome(c.text);
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.shown, c.shown);
    }
}

// The comparisons are on addresses because two separate symbols with one name would print alike;
// reading a name and entering it with xlenter have to give the same node.
TEST_F(ReaderTest, NamesAreInterned) {
    Node* first = read_text("shared-name");
    EXPECT_EQ(first, xlenter("shared-name"));
    EXPECT_EQ(read_text("shared-name"), first);
    Node* quoted = read_text("'q");
    EXPECT_EQ(car(quoted), xlenter("quote"));
    EXPECT_EQ(car(cdr(quoted)), xlenter("q"));
    EXPECT_EQ(cdr(cdr(quoted)), nullptr);
}

struct ErrorCase {
    std::string text;
    std::string message;
};

TEST_F(ReaderTest, MalformedTextsRaise) {
    // Neighbouring cases fix where each rule starts: "+" is a symbol but "1+" a bad number, and \8
    // is a plain 8 but \18 a bad octal, since a first octal digit demands two more. After 100
    // characters a newline still gives "unterminated string", so it is tested before the length.
    const std::vector<ErrorCase> cases = {
        {")", "extra right paren"},
        {"(a ')", "extra right paren"},
        {"\x1b", "invalid character"},
        {"\x01x", "invalid character"},
        {"(a \x1f)", "invalid character"},
        {"", "string input aborted"},
        {"   ", "string input aborted"},
        {"; comment only", "string input aborted"},
        {"(a b", "string input aborted"},
        {"'", "string input aborted"},
        {"\"abc", "string input aborted"},
        {"12a", "badly formed number"},
        {"1.5", "badly formed number"},
        {"1+", "badly formed number"},
        {"3+", "badly formed number"},
        {"-7x", "badly formed number"},
        {"(1 2x)", "badly formed number"},
        {std::string(100, 'n'), "name too long"},
        {"\"" + std::string(101, 's') + "\"", "string too long"},
        // The limit is tested on the raw character, before an escape is read.
        {"\"" + std::string(100, 's') + "\\\"\"", "string too long"},
        {"\"" + std::string(100, 's') + "\n\"", "unterminated string"},
        {"\"abc\ndef\"", "unterminated string"},
        {"\"\\18\"", "invalid octal number"},
        {"\"\\1\"", "invalid octal number"},
        {"\"\\12x\"", "invalid octal number"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE("text: " + c.text);
        Outcome got = read_outcome(c.text);
        EXPECT_EQ(got.error, c.message);
    }
}

TEST_F(ReaderTest, EndOfInputDependsOnWhatIsOpen) {
    // The lone quote and the open list raise "string input aborted" when they come from a text,
    // whose end code is -2; here the code is -1 and the message differs. The last case gives its
    // length, 7, because the constructor would otherwise stop at the zero byte.
    const std::vector<ErrorCase> cases = {
        {"(a", "input aborted"},
        {"(a \"bc", "input aborted"},
        {"'", "input aborted"},
        {"\"abc", "EOF encountered"},
        {"\"ab\\", "EOF encountered"},
        {"\"" + std::string(100, 's'), "EOF encountered"},
        {std::string("(a \0 b)", 7), "unterminated expression"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE("bytes: " + c.text);
        EXPECT_EQ(read_from_bytes(c.text, -1).error, c.message);
        // An active load makes no difference inside an expression.
        EXPECT_EQ(read_from_bytes(c.text, -1, 1).error, c.message);
    }
    // With nothing open, the end of a loaded file reads as the marker.
    for (const std::string text : {"", "  \n", "; trailing comment"}) {
        ByteSource data{text, -1};
        CharSource source;
        source.next = ByteSource::next;
        source.context = &data;
        // Declared after data and source, the switch is destroyed before them at the end of each
        // pass, so the installed source does not outlast the bytes it points to.
        SourceSwitch installed(source);
        loader_state.load_depth = 1;
        // Called directly because an Outcome keeps just the kind and the printed form, while the
        // marker is recognised by its address.
        Node* got = read_expr(nullptr);
        loader_state.load_depth = 0;
        EXPECT_EQ(got, reader_state.eof_marker) << text;
    }
    // With nothing open, the end of input completes a number instead of making it an error.
    EXPECT_EQ(read_from_bytes("42", -1).shown, "42");
}

TEST_F(ReaderTest, TextSourceStopsAtTheZeroByte) {
    const char* text = "ab";
    const char* cursor = text;
    // The source works through the address of cursor and keeps its progress there, which is why
    // pointing cursor at another text below restarts the same source on it.
    CharSource source = text_source(&cursor);
    EXPECT_EQ(source.next(source.context), 'a');
    EXPECT_EQ(source.next(source.context), 'b');
    EXPECT_EQ(source.next(source.context), -2);
    // The second request at the end shows that the cursor does not step over the zero byte;
    // otherwise it would run past the array.
    EXPECT_EQ(source.next(source.context), -2);
    const char* high = "\xff";
    cursor = high;
    EXPECT_EQ(source.next(source.context), 255);
}

TEST_F(ReaderTest, ReadingRestoresTheSource) {
    // A copy taken before the read; both members are compared, since two sources can share a
    // function and differ in context.
    CharSource before = reader_state.char_source;
    read_text("(a b)");
    EXPECT_EQ(reader_state.char_source.next, before.next);
    EXPECT_EQ(reader_state.char_source.context, before.context);
}

TEST_F(ReaderTest, ErrorsReinstateTheConsole) {
    ByteSource data{"(", -1};
    CharSource source;
    source.next = ByteSource::next;
    source.context = &data;
    // After an error the source is the console, whichever was installed before. The depth must be
    // 0 as well, although the input broke off with a paren open, or the next read would start as
    // if inside a list.
    Outcome got = outcome_of([&source] {
        SourceSwitch installed(source);
        return read_expr(nullptr);
    });
    EXPECT_EQ(got.error, "input aborted");
    EXPECT_EQ(reader_state.char_source.next, console_source().next);
    EXPECT_EQ(reader_state.paren_depth, 0);
    EXPECT_EQ(reader_state.lookahead, -1);
}

// A file holding text, opened for reading.
FILE* stream_with(const std::string& text) {
    FILE* stream = std::tmpfile();
    std::fputs(text.c_str(), stream);
    // C requires a repositioning or a flush between writing to a stream and reading from it; this
    // also takes the reads back to the first byte.
    std::rewind(stream);
    return stream;
}

TEST_F(ReaderTest, StreamReadsPushBackTheEndingCharacter) {
    // The paren that ends abc has to go back to the stream, or the second read would start at d
    // and lose the list. In the same way the quote mark after the list must be there for the third
    // read.
    FILE* stream = stream_with("abc(d 12)'x 42\nz");
    EXPECT_EQ(outcome_of([stream] { return read_from_stream(stream); }).shown, "abc");
    EXPECT_EQ(outcome_of([stream] { return read_from_stream(stream); }).shown, "(d 12)");
    EXPECT_EQ(outcome_of([stream] { return read_from_stream(stream); }).shown, "(quote x)");
    EXPECT_EQ(outcome_of([stream] { return read_from_stream(stream); }).shown, "42");
    // The newline that ended 42 is not pushed back.
    EXPECT_EQ(std::getc(stream), 'z');
    // Returns the character taken by the check above, so that the next read finds a name with
    // nothing behind it.
    std::ungetc('z', stream);
    // A name at the very end of the file meets the end while it is read.
    EXPECT_EQ(outcome_of([stream] { return read_from_stream(stream); }).error, "end of file");
    std::fclose(stream);

    // Unlike read_expr on a byte source, a stream read gives one message whatever is open:
    // nothing, a list or a string.
    for (const std::string text : {"", "  \n", "(a", "\"ab"}) {
        FILE* s = stream_with(text);
        EXPECT_EQ(outcome_of([s] { return read_from_stream(s); }).error, "end of file") << text;
        std::fclose(s);
    }
}

// Runs body on a thread with a small stack, so that the stack guard trips
// after a few thousand levels (the collector stress mode marks every level
// at every allocation).
template <class Body>
void on_small_stack(Body body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so body travels through the context argument. An exception that left the thread function
    // would end the process, so body has to catch its own.
    auto run = [](void* context) -> void* {
        (*static_cast<Body*>(context))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
    // body and what it refers to live in the callers' frames, so the thread must finish before
    // this function returns. The join also makes its results visible to the caller.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(ReaderTest, DeepNestingRaisesInsteadOfOverflowing) {
    for (const char* unit : {"(", "'"}) {
        std::string deep;
        // A million levels on a stack of 1048576 bytes leaves about one byte for each, so
        // recursion to the end is impossible. Had the reader reached the end of the text, the
        // message would be "string input aborted" instead.
        for (int i = 0; i < 1000000; ++i) deep += unit;
        Outcome got;
        on_small_stack([&deep, &got] {
            // This has to run on the new thread and ahead of the read, because the levels use up
            // that thread's stack and not the one the test started on.
            note_stack_base();
            got = read_outcome(deep);
        });
        EXPECT_EQ(got.error, "evaluation too deep") << unit;
    }
}

int count_open_descriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    // Where the directory cannot be opened, both counts are -1 and compare equal. Otherwise the
    // count includes the dot entries and the directory's own descriptor, which cancel out in a
    // comparison of two counts.
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

TEST_F(ReaderTest, AbandonedLoadsCloseTheirFiles) {
    const std::string inner = scratch_path("kx_reader_inner.src");
    const std::string outer = scratch_path("kx_reader_outer.src");
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is loaded and before descriptors are counted.
    std::ofstream(inner) << "(quote fine)\n)\n";
    std::ofstream(outer) << "(load \"" << inner << "\")\n";
    const int before = count_open_descriptors();
    const std::string call = "(load \"" + outer + "\")";
    testing::internal::CaptureStderr();
    // The stray paren raises while both loads are active, inner within outer, so two files have to
    // be closed and the depth has to return to 0.
    EXPECT_EQ(libkxevalstr(call.c_str()), KX_NONE);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.rfind("\nerror: extra right paren\n", 0), 0u) << report;
    EXPECT_EQ(loader_state.load_depth, 0);
    EXPECT_EQ(count_open_descriptors(), before);
    std::remove(inner.c_str());
    std::remove(outer.c_str());
}

// A host primitive whose own evaluation fails: the error it swallows still
// abandons the load that called it, which must then stop reading its file.
TEST_F(ReaderTest, LoadStopsWhenANestedEntryAbandonsIt) {
    xlsubr("nested-failure", [](Node*) -> Node* {
        // The result is dropped and the primitive returns normally, so the load that called it
        // gets no exception to tell it that its input was abandoned.
        libkxevalstr(")");
        return nullptr;
    });
    const std::string file = scratch_path("kx_reader_nested.src");
    // If the load read on after the first line, princ would write to standard output, which is
    // expected to be empty.
    std::ofstream(file) << "(nested-failure)\n(princ \"not reached\")\n";
    const int before = count_open_descriptors();
    const std::string call = "(load \"" + file + "\")";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Node* result = libkxevalstr(call.c_str());
    std::string report = testing::internal::GetCapturedStderr();
    std::string shown = testing::internal::GetCapturedStdout();
    // The outer evaluation itself succeeds, although an error was reported inside it. This check
    // is fatal because the result is dereferenced next.
    ASSERT_NE(result, KX_NONE);
    EXPECT_EQ(result->kind, STR);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(report.rfind("\nerror: extra right paren\n", 0), 0u) << report;
    EXPECT_EQ(loader_state.load_depth, 0);
    EXPECT_EQ(reader_state.char_source.next, console_source().next);
    EXPECT_EQ(count_open_descriptors(), before);
    std::remove(file.c_str());
}

// Console input runs in a child process with standard input and output
// redirected to files: the reader ends the process at the end of input.
struct ConsoleCase {
    bool quiet;
    std::string expected;
};

std::string file_text(const std::string& path) {
    // Binary mode hands over the bytes unchanged, which matters for the \x01 bytes of the quiet
    // output.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The loop has no exit of its own and the redirections are not undone, so this belongs in a child
// process.
void read_console_until_end(const std::string& in, const std::string& out, bool quiet) {
    std::freopen(in.c_str(), "r", stdin);
    std::freopen(out.c_str(), "w", stdout);
    loader_state.quiet = quiet;
    reset_console_input(false);
    Node* reset = xlenter("reset");
    for (;;) {
        Node* expr = read_expr(nullptr);
        // The symbol reset stands in for an error met on its line.
        if (expr == reset) {
            // Passing true drops the rest of the line: after "w reset (lost)" the next value
            // printed is last, not (lost).
            reset_console_input(true);
            continue;
        }
        print_node(expr, 1, stdout);
        std::fputc('|', stdout);
    }
}

TEST_F(ReaderTest, ConsolePromptsShowTheDepth) {
    const std::string in = scratch_path("kx_reader_console.in");
    const std::string out = scratch_path("kx_reader_console.out");
    std::ofstream(in) << "(a\nb)\n((c\n))\nxyz(q)\n'\nw reset (lost)\nlast\n";
    // A prompt goes with each line and not with each expression, so "xyz(q)" gives two results
    // after one prompt. An open quote counts as a level, hence "1> " before w. In quiet mode a
    // \x01 byte replaces the prompt at every depth, and the end of input adds a newline in both
    // modes.
    const std::vector<ConsoleCase> cases = {
        {false, "> 1> (a b)|> 2> ((c))|> xyz|q|> 1> (quote w)|> last|> \n"},
        {true, "\x01\x01(a b)|\x01\x01((c))|\x01xyz|q|\x01\x01(quote w)|\x01last|\x01\n"},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.quiet ? "quiet" : "prompts");
        // The statement runs in a child, so its redirections and quiet setting do not reach this
        // process; the empty pattern accepts whatever the child writes to standard error.
        EXPECT_EXIT(read_console_until_end(in, out, c.quiet), testing::ExitedWithCode(0), "");
        EXPECT_EQ(file_text(out), c.expected);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST_F(ReaderTest, ConsoleEndInsideAListIsAnError) {
    const std::string in = scratch_path("kx_reader_abort.in");
    const std::string out = scratch_path("kx_reader_abort.out");
    std::ofstream(in) << "(a\n";
    EXPECT_EXIT(
        {
            std::freopen(in.c_str(), "r", stdin);
            std::freopen(out.c_str(), "w", stdout);
            loader_state.quiet = false;
            reset_console_input(false);
            try {
                read_expr(nullptr);
            } catch (const RaisedError& e) {
                report_error(e);
                std::fputs("raised|", stdout);
            }
            read_expr(nullptr);
        },
        testing::ExitedWithCode(0), "error: input aborted");
    // The first prompt reads "(a", the second meets the end inside the list and raises. After
    // report_error has cleared the open list, the next read prompts at depth 0, meets the end
    // again and exits with status 0.
    EXPECT_EQ(file_text(out), "> 1> raised|> \n");
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace
