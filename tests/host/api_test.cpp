// api_test.cpp - the exported interface as a host uses it: one interpreter,
// started on the model file, driven only through kowlix.h.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <sys/resource.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "c_host.h"
#include "host_support.h"

// A host's own short names, at global scope beside the header's: any of them
// defined by kowlix.h would make this fail to compile.
enum { SET, LIST, SYM, INT, STR, FREE, SUBR, FPTR, REL, FF, FUN, LABEL, TYPE, MACTYPE, NodeKind, Subr };

namespace {

using host::notation;
using host::value_text;

constexpr int kEmpty = -100;  // stands for the empty collection in the kind columns

// A null node is the empty collection, a legal value, so it gets a kind of its own instead of
// being dereferenced.
int kind_of(const Node* node) { return node == nullptr ? kEmpty : node->kind; }

// How the one interpreter of this binary started: a vector without "-n",
// so that its only element is a file to load.
struct {
    // Starts at a value that differs from the 1 a successful start answers, so a start that never
    // ran cannot pass for a good one.
    int result = -1;
    host::Output output;
} start_up;

// Starts the interpreter once for the whole binary. The tests below share its symbols, definitions
// and store, so whatever one of them defines or changes is still there for the next.
class ModelInterpreter : public testing::Environment {
public:
    void SetUp() override {
        // The path and the vector are static, so the pointers handed to libkxinit stay valid after
        // SetUp returns.
        static std::string model = KX_HOST_DATA "/model.kx";
        static char* vector[] = {model.data()};
        start_up.output = host::capture([] { start_up.result = libkxinit(1, vector); });
        // Comes after start-up, since the host's primitives need an interpreter to be entered in.
        register_c_host();
    }
};

// The initializer registers the environment before main runs, and GoogleTest then owns and deletes
// it. The variable itself is never read, hence the attribute.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ModelInterpreter);

// Checks what SetUp recorded, because the file is loaded only then. The last line proves that a
// definition from the file can be used: 7 * 7 gives 49.
TEST(StartUp, LoadsTheFileOfAVectorWithoutQuietOption) {
    EXPECT_EQ(start_up.result, 1);
    EXPECT_EQ(start_up.output.out, "model loaded;");
    EXPECT_EQ(start_up.output.err, "");
    EXPECT_EQ(value_text("(model-square 7)"), "49 \n");
}

// The number in a prompt is the count of parentheses still open. In the last case the first line
// leaves one open and the second line another, giving "1> " and "2> "; then 1 + 2 = 3 is squared
// to 9. The final "> " is the prompt that reads "end".
TEST(StartUp, ConsoleReadsPromptOnStandardOutput) {
    const host::ConsoleCase cases[] = {
        {"(add 1 2)\nend\n", 2, "> > ", "3 \n"},
        {"(add 1\n2)\nend\n", 2, "> 1> > ", "3 \n"},
        {"(model-square\n(add\n1 2))\nend\n", 2, "> 1> 2> > ", "9 \n"},
    };
    for (const auto& c : cases) host::check_console(c);
}

// Each value is checked by kind and by written form. A set drops repeats and keeps the first
// occurrence, so 3 1 3 2 is written as 3 1 2, while a relation keeps both pairs that start with 1.
TEST(Evaluation, ValuesAndTheirNotation) {
    const struct {
        const char* text;
        int kind;
        const char* notation;
    } cases[] = {
        {"(add 40 2)", KX_INT, "42 \n"},
        {"(sub 0 5)", KX_INT, "-5 \n"},
        {"(quote name)", KX_SYM, "name \n"},
        {"\"two words\"", KX_STR, "two words \n"},
        {"(makeset 3 1 3 2)", KX_SET, "{ 3  1  2 }\n"},
        {"(list 1 (quote b) \"c\")", KX_LIST, "< 1  b  c >\n"},
        {"(list (makeset 1) (list 2 3) ())", KX_LIST, "< { 1 } < 2  3 >  {}>\n"},
        {"(makeset ())", KX_SET, "{  {}}\n"},
        {"()", kEmpty, " {}\n"},
        {"nil", kEmpty, " {}\n"},
        {"(makeff (1 (quote a)) (2 (quote b)))", KX_FF, "[ 1 -> a \n  2 -> b ]\n"},
        {"(makerel (1 (quote a)) (1 (quote b)))", KX_REL, "[ 1 <-> a \n   1 <-> b  ]\n"},
        {"(makeff (1 (makeff (2 3) (4 5))))", KX_FF, "[ 1 -> [ 2 -> 3 \n       4 -> 5 ]]\n"},
        {"(lambda (n) (add n 1))", KX_FUN, "lambda( n)\n  (add  n 1)\n"},
        // A value of a user type arrives without its tag; inside a value it keeps it.
        {"(ModelAge 7)", KX_INT, "7 \n"},
        {"(list (ModelAge 7) 8)", KX_LIST, "< \n  ModelAge( 7 ) 8 >\n"},
        {"(model-square 12)", KX_INT, "144 \n"},
        // Only the first expression of the text is evaluated.
        {"(add 1 2) (div 1 0)", KX_INT, "3 \n"},
    };
    for (const auto& c : cases) {
        Node* value = nullptr;
        const host::Output o = host::capture([&] { value = libkxevalstr(c.text); });
        // Null passes this check on purpose: it is the empty collection, while a failure answers
        // KX_NONE.
        ASSERT_NE(value, KX_NONE) << c.text;
        EXPECT_EQ(kind_of(value), c.kind) << c.text;
        EXPECT_EQ(notation(value), c.notation) << c.text;
        EXPECT_EQ(o.out + o.err, "") << c.text;
    }
}

// A report gives the message and then the forms being evaluated, innermost first, each with its
// depth. For (add 1 (div 1 0)) the division stands at depth 1 and the addition at 0. Text that
// ends too early has no such lines, because no form was complete enough to evaluate.
TEST(Evaluation, ErrorsAnswerNoneAndReportOnStandardError) {
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"(div 1 0)", "\nerror: division by zero\n0 - (div 1 0)\n"},
        {"(add 1 (div 1 0))", "\nerror: division by zero\n1 - (div 1 0)\n0 - (add 1 (div 1 0))\n"},
        {"(model-inverse 0)", "\nerror: division by zero\n1 - (div 100  n)\n0 - (model-inverse 0)\n"},
        {"(1 2)", "\nerror: bad function\n0 - (1 2)\n"},
        {"(add 1", "\nerror: string input aborted\n"},
        {"", "\nerror: string input aborted\n"},
    };
    for (const auto& c : cases) {
        Node* value = nullptr;
        const host::Output o = host::capture([&] { value = libkxevalstr(c.text); });
        EXPECT_EQ(value, KX_NONE) << c.text;
        EXPECT_EQ(o.out, "") << c.text;
        EXPECT_EQ(o.err, c.report) << c.text;
    }
    // The same function works with a good argument after the errors: 100 / 4 is 25.
    EXPECT_EQ(value_text("(model-inverse 4)"), "25 \n");
}

// Both streams go into one text here, since two separate captures could not show which was written
// first.
TEST(Evaluation, OutputWrittenBeforeAnErrorComesFirst) {
    Node* value = nullptr;
    const std::string merged =
        host::merged_output([&] { value = libkxevalstr("(progn (princ \"partial\") (div 1 0))"); });
    EXPECT_EQ(value, KX_NONE);
    EXPECT_EQ(merged,
              "partial\nerror: division by zero\n1 - (div 1 0)\n"
              "0 - (progn (princ \"partial\") (div 1 0))\n");
}

TEST(Evaluation, FormsBuiltByTheHost) {
    const struct {
        const char* label;
        // A function rather than a ready node: each form is built just before its own evaluation,
        // so no unrooted form has to wait while the cases before it are evaluated.
        Node* (*build)();
        const char* value;
        const char* report;
    } cases[] = {
        {"(add 40 2)", [] { return l3sexp(xlenter("add"), intsexp(40), intsexp(2)); }, "42 \n", ""},
        {"(model-square (add 2 3))",
         [] { return l2sexp(xlenter("model-square"), l3sexp(xlenter("add"), intsexp(2), intsexp(3))); },
         "25 \n", ""},
        {"(quote (1 \"s\"))",
         [] { return l2sexp(xlenter("quote"), l2sexp(intsexp(1), strsexp("s"))); }, "< 1  s >\n", ""},
        {"a symbol", [] { return xlenter("model-square"); }, "lambda( n)\n  (mul  n  n)\n", ""},
        {"an INT", [] { return intsexp(-3); }, "-3 \n", ""},
        {"the empty collection", []() -> Node* { return nullptr; }, " {}\n", ""},
        {"(div 1 0)", [] { return l3sexp(xlenter("div"), intsexp(1), intsexp(0)); }, "NONE",
         "\nerror: division by zero\n0 - (div 1 0)\n"},
    };
    for (const auto& c : cases) {
        std::string value;
        const host::Output o = host::capture([&] {
            Node* v = libkxeval(c.build());
            value = v == KX_NONE ? "NONE" : notation(v);
        });
        EXPECT_EQ(value, c.value) << c.label;
        EXPECT_EQ(o.out, "") << c.label;
        EXPECT_EQ(o.err, c.report) << c.label;
    }
}

// The result text differs from the notation used elsewhere: sets, lists and functions are all
// written in parentheses, and a string becomes "erro" even as an element of a list.
TEST(KxEval, ResultText) {
    const struct {
        const char* text;
        const char* result;
        const char* report;
    } cases[] = {
        {"(quote abc)", "abc ", ""},
        {"(model-square 7)", "49 ", ""},
        {"(quote ())", "()", ""},
        {"(list 1 (list 2 -3) ())", "(1  (2  -3 ) ())", ""},
        {"(makeset 1 2)", "(1  2 )", ""},
        {"(makeff (1 (quote a)))", "((1  a ))", ""},
        {"(list (ModelAge 7))", "(7 )", ""},
        // Strings have no result text.
        {"\"text\"", "erro", ""},
        {"(list \"s\" (quote t))", "(erro t )", ""},
        {"(div 1 0)", "", "\nerror: division by zero\n0 - (div 1 0)\n"},
    };
    for (const auto& c : cases) {
        // The old content shows that a failing evaluation empties the buffer: (div 1 0) must leave
        // "" and not "stale".
        char out[host::kNotationBuffer] = "stale";
        const host::Output o = host::capture([&] { kxEval(c.text, out); });
        EXPECT_STREQ(out, c.result) << c.text;
        EXPECT_EQ(o.out, "") << c.text;
        EXPECT_EQ(o.err, c.report) << c.text;
    }
}

std::string node_id(const char* label, const Node* node) {
    char text[64];
    // The # flag puts a leading 0 before the octal digits, as the expected notation has it. The
    // address differs from run to run, so the text has to be built from the node itself.
    std::snprintf(text, sizeof text, "<%s: #%" PRIoPTR ">\n", label, reinterpret_cast<std::uintptr_t>(node));
    return text;
}

Node* answer_prim(Node*) { return intsexp(42); }

TEST(Notation, NodesBuiltByTheHost) {
    EXPECT_EQ(notation(l3sexp(intsexp(1), strsexp("two"), xlenter("three"))), "< 1  two  three >\n");
    EXPECT_EQ(notation(l5sexp(intsexp(1), nullptr, l1sexp(intsexp(2)), intsexp(-7), strsexp(""))),
              "< 1   {} < 2 > -7   >\n");
    // INT32_MIN has no positive counterpart in 32 bits, so a writer that negated the value before
    // printing its digits would overflow.
    EXPECT_EQ(notation(intsexp(INT32_MIN)), "-2147483648 \n");
    // Primitives and files are shown by the node's address, in octal.
    Node* subr = xlsubr("host-answer-shown", answer_prim);
    EXPECT_EQ(notation(subr), node_id("Subr", subr));
    Node* file = fpsexp(stdout);
    EXPECT_EQ(notation(file), node_id("File", file));
}

// The host's own element list and the text its notation must have.
Node* int_sequence(int count, std::string& text) {
    // Built from the last element to the first, because conssexp puts an element in front of a
    // chain. With count 3 the text becomes "< 0  1  2 >": each element is followed by a blank, and
    // each but the first is preceded by one.
    Node* chain = nullptr;
    for (int i = count - 1; i >= 0; --i) chain = conssexp(intsexp(i), chain);
    text = "< ";
    for (int i = 0; i < count; ++i) text += (i > 0 ? " " : "") + std::to_string(i) + " ";
    text += ">\n";
    return chain;
}

// The numbers 0 to 2999 give 16,893 characters: 16,889 for the elements and four for the brackets,
// blank and newline. The assertion below makes sure that this exceeds the buffer, as otherwise
// nothing would be cut.
TEST(Notation, LongTextIsCutAtTheBufferSizeAndStaysTerminated) {
    std::string full;
    Node* sequence = int_sequence(3000, full);
    ASSERT_GT(full.size(), host::kNotationBuffer);
    constexpr std::size_t kGuard = 64;
    // The bytes past the writer's buffer size are filled with '#', so that a write beyond the
    // limit shows up as a changed byte.
    std::vector<char> buffer(host::kNotationBuffer + kGuard, '#');
    EXPECT_EQ(sexp2vel(buffer.data(), sequence), 0);
    // The string is read up to the terminator, so equality also proves that the terminator sits in
    // the last byte of the buffer.
    EXPECT_EQ(std::string(buffer.data()), full.substr(0, host::kNotationBuffer - 1));
    for (std::size_t i = host::kNotationBuffer; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
    // A text that fits is whole, and a shorter node overwrites a longer text.
    std::string short_text;
    EXPECT_EQ(sexp2vel(buffer.data(), int_sequence(3, short_text)), 0);
    EXPECT_STREQ(buffer.data(), short_text.c_str());
}

TEST(Notation, ErrorOutsideEvaluationKeepsTheTextWrittenBeforeIt) {
    // Nested deeper than the stack can take at two calls (two return
    // addresses) a level: the writer gives up with "evaluation too deep".
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    // The depth is derived from the limit, so without one there is no depth that is sure to
    // exhaust the stack.
    if (stack.rlim_cur == RLIM_INFINITY) GTEST_SKIP() << "the stack has no limit";
    // Sixteen bytes are two return addresses of eight. With a stack of 8 MiB this makes 524,288
    // levels, more than the stack can hold even if a level needed nothing else.
    const int depth = static_cast<int>(stack.rlim_cur / 16);
    // Room for the chain and its keep-alive cells up front, or every new
    // segment would come after a full collection.
    Node* previous_size = libkxevalstr("(alloc 100000)");
    ASSERT_NE(previous_size, KX_NONE);
    const int32_t segment_size = previous_size->first.value;
    char expand[64];
    // Each level needs a chain cell and a keep-alive cell, so 2 * depth cells are wanted. For
    // 524,288 levels the division gives 10, and the 2 added covers the remainder with room to
    // spare: 12 segments.
    std::snprintf(expand, sizeof expand, "(expand %d)", 2 * depth / 100000 + 2);
    ASSERT_NE(libkxevalstr(expand), KX_NONE);
    char restore[64];
    // The tests share one interpreter, so the old segment size is restored before any later growth
    // of the store.
    std::snprintf(restore, sizeof restore, "(alloc %d)", static_cast<int>(segment_size));
    ASSERT_NE(libkxevalstr(restore), KX_NONE);

    Node* deep = nullptr;
    // Each step wraps the chain so far as the only element of a new one, so the nesting grows by
    // one level while each list stays one element long.
    for (int i = 0; i < depth; ++i) deep = l1sexp(deep);
    std::vector<char> buffer(host::kNotationBuffer, '#');
    int result = -1;
    const host::Output o = host::capture([&] { result = sexp2vel(buffer.data(), deep); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.err, "\nerror: evaluation too deep\n");
    // The writer only gets to open lists before it gives up, so the buffer holds nothing but "< "
    // repeated. The loop may overshoot by one character, which the resize cuts off.
    std::string opened;
    while (opened.size() < host::kNotationBuffer - 1) opened += "< ";
    opened.resize(host::kNotationBuffer - 1);
    EXPECT_EQ(std::string(buffer.data()), opened);
    // The interpreter goes on.
    EXPECT_EQ(value_text("(add 1 2)"), "3 \n");
}

// The elements are compared by address, which shows that a cell refers to the very nodes it was
// given and not to copies of them.
TEST(Constructors, ChainsAndAtoms) {
    Node* first = intsexp(1);
    Node* rest = l1sexp(intsexp(2));
    Node* cell = conssexp(first, rest);
    ASSERT_EQ(kind_of(cell), KX_LIST);
    EXPECT_EQ(cell->first.node, first);
    EXPECT_EQ(cell->second.node, rest);
    EXPECT_EQ(kind_of(conssexp(nullptr, nullptr)), KX_LIST);

    // lN makes a chain of its N arguments, front to back.
    Node* x[5] = {intsexp(10), xlenter("b"), strsexp("c"), nullptr, intsexp(50)};
    Node* lists[5] = {l1sexp(x[0]), l2sexp(x[0], x[1]), l3sexp(x[0], x[1], x[2]),
                      l4sexp(x[0], x[1], x[2], x[3]), l5sexp(x[0], x[1], x[2], x[3], x[4])};
    for (int n = 1; n <= 5; ++n) {
        Node* list = lists[n - 1];
        ASSERT_EQ(kind_of(list), KX_LIST) << n;
        Node* c = list;
        for (int i = 0; i < n; ++i, c = c->second.node) {
            ASSERT_NE(c, nullptr) << n;
            EXPECT_EQ(c->first.node, x[i]) << n << " element " << i;
        }
        // Null after exactly n steps shows that the chain is ended and has no extra cell.
        EXPECT_EQ(c, nullptr) << n;
    }

    for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX}) {
        Node* n = intsexp(v);
        ASSERT_EQ(kind_of(n), KX_INT);
        EXPECT_EQ(n->first.value, v);
    }

    // The caller's buffer is changed after the call, so the comparison holds only if the node has
    // a copy of the text.
    char text[] = "host text";
    Node* s = strsexp(text);
    text[0] = 'X';
    ASSERT_EQ(kind_of(s), KX_STR);
    EXPECT_STREQ(s->second.text, "host text");
    EXPECT_STREQ(strsexp("")->second.text, "");
}

TEST(Constructors, FileNodeReachesTheLanguage) {
    FILE* stream = std::tmpfile();
    Node* file = fpsexp(stream);
    ASSERT_EQ(kind_of(file), KX_FPTR);
    EXPECT_EQ(file->first.file, stream);
    // The node is quoted so that the evaluation binds the node itself to the symbol. The check on
    // the symbol's value below relies on getting back the same address.
    ASSERT_NE(libkxeval(l3sexp(xlenter("def"), xlenter("host-file"), l2sexp(xlenter("quote"), file))), KX_NONE);
    EXPECT_EQ(value_text("(type host-file)"), "FPTR \n");
    EXPECT_EQ(xlenter("host-file")->second.node, file);
    std::fclose(stream);
}

// A null answer and KX_NONE mean different things: null is an element that is the empty
// collection, KX_NONE says that the position has no element. Positions count from 1, so 0 and -1
// find nothing.
TEST(Constructors, GeteleAnswers) {
    Node* a = intsexp(1);
    Node* c = strsexp("c");
    Node* list = l3sexp(a, nullptr, c);
    const struct {
        int n;
        Node* list;
        Node* expected;
    } cases[] = {
        {1, list, a},
        {2, list, nullptr},  // an empty element is no "none"
        {3, list, c},
        {4, list, KX_NONE},
        {0, list, KX_NONE},
        {-1, list, KX_NONE},
        {1, nullptr, KX_NONE},
        {1, KX_NONE, KX_NONE},
    };
    for (const auto& k : cases) EXPECT_EQ(getele(k.n, k.list), k.expected) << k.n;

    // Any chain made by evaluation, and the elements come without their tags.
    Node* set = libkxevalstr("(makeset 5 6 7)");
    ASSERT_EQ(kind_of(set), KX_SET);
    EXPECT_EQ(getele(2, set)->first.value, 6);
    Node* typed = libkxevalstr("(list (ModelAge 7))");
    ASSERT_EQ(kind_of(typed), KX_LIST);
    // The tagged kinds fill the half-open range from KX_TAGGED_FIRST up to KX_TAGGED_LIMIT. The
    // cell still refers to the tagged node, while getele answers the INT inside it.
    EXPECT_GE(typed->first.node->kind, KX_TAGGED_FIRST);
    EXPECT_LT(typed->first.node->kind, KX_TAGGED_LIMIT);
    Node* element = getele(1, typed);
    ASSERT_EQ(kind_of(element), KX_INT);
    EXPECT_EQ(element->first.value, 7);
}

TEST(Constructors, RefuseWhatNoChainMayHold) {
    Node* five = intsexp(5);
    Node* list = l2sexp(five, intsexp(6));
    Node* const refused[] = {
        conssexp(five, five),          // a rest that is no chain
        conssexp(KX_NONE, nullptr),    // "none" as an element
        conssexp(five, KX_NONE),
        l3sexp(five, KX_NONE, five),
        strsexp(nullptr),
    };
    for (Node* r : refused) EXPECT_EQ(r, KX_NONE);
    // One refusal is repeated under a capture to check its report, because the ones above were
    // made outside of it. No form was being evaluated, so no depth lines follow the message.
    const host::Output o = host::capture([] { conssexp(intsexp(1), intsexp(2)); });
    EXPECT_EQ(o.err, "\nerror: bad argument type\n");
    // Any chain is a rest; walking an atom finds no element.
    EXPECT_EQ(notation(conssexp(five, libkxevalstr("(makeset 7 8)"))), "< 5  7  8 >\n");
    EXPECT_EQ(getele(1, five), KX_NONE);
    // The list shares the node five with the refused calls and is still intact after them.
    EXPECT_EQ(getele(2, list)->first.value, 6);
}

// kxRelease answers 1 only while a kxKeep on the node is outstanding: one keep allows one release,
// and the next answers 0 again. The empty collection has nothing to count and answers 1 to both
// calls, while KX_NONE is refused with 0.
TEST(Constructors, KeepAndReleaseAnswers) {
    Node* n = intsexp(3);
    EXPECT_EQ(kxRelease(n), 0);
    EXPECT_EQ(kxKeep(n), 1);
    EXPECT_EQ(kxRelease(n), 1);
    EXPECT_EQ(kxRelease(n), 0);
    EXPECT_EQ(kxKeep(nullptr), 1);
    EXPECT_EQ(kxRelease(nullptr), 1);
    EXPECT_EQ(kxKeep(KX_NONE), 0);
    EXPECT_EQ(kxRelease(KX_NONE), 0);
}

TEST(Primitives, ArgumentAccessOutsideAPrimitiveAnswersNone) {
    // The list holds the argument as an unevaluated form, just as a primitive receives it. arg_n
    // evaluates it, which turns (add 1 2) into 3.
    Node* args = l1sexp(l3sexp(xlenter("add"), intsexp(1), intsexp(2)));
    // The argument is evaluated as inside a primitive.
    EXPECT_EQ(arg_n(1, args, KX_INT)->first.value, 3);
    const host::Output o = host::capture([&] {
        // Three different refusals: no second argument, an INT where a STR is asked for, and an
        // argument whose own evaluation fails. Each has its message among the checks below.
        EXPECT_EQ(arg_n(2, args, 0), KX_NONE);
        EXPECT_EQ(arg_n(1, args, KX_STR), KX_NONE);
        EXPECT_EQ(arg_n(1, l1sexp(l3sexp(xlenter("add"), intsexp(1), strsexp("x"))), 0), KX_NONE);
    });
    EXPECT_NE(o.err.find("error: invalid number of arguments"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("error: invalid argument"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("error: bad argument type"), std::string::npos) << o.err;
    EXPECT_EQ(arg_n_opt(2, args, 0), KX_NONE);
    EXPECT_EQ(arg_number(args), 1);
    EXPECT_EQ(arg_number(intsexp(4)), 0);
}

// A figure of (mem), by its label.
long mem_figure(const char* label) {
    const host::Output o = host::capture([] { libkxevalstr("(mem)"); });
    // The search is case-sensitive, so "Nodes:" does not match inside "Free nodes:". strtol then
    // skips the blanks before the digits.
    const std::size_t at = o.out.find(label);
    if (at == std::string::npos) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and 0 is returned.
        ADD_FAILURE() << "no " << label << " in: " << o.out;
        return 0;
    }
    return std::strtol(o.out.c_str() + at + std::strlen(label), nullptr, 10);
}

// kxStoreGrowth answers the setting that was in force before the call, so each call also checks
// the one before it. The value 7 is refused, which the last line confirms by still getting
// KX_GROWTH_ROOMY back.
TEST(Store, RoomyGrowthKeepsHalfTheStoreFree) {
    ASSERT_EQ(kxStoreGrowth(KX_GROWTH_STRICT), KX_GROWTH_STRICT) << "strict is the default";
    // The 3000 elements stay reachable through kept, so a collection cannot free them and the
    // store has a known load to be measured against.
    ASSERT_NE(libkxevalstr("(def kept (inseg 3000))"), KX_NONE);
    ASSERT_NE(libkxevalstr("(gc)"), KX_NONE);
    // Strict: the store has grown only as far as the live data needed.
    EXPECT_LT(mem_figure("Free nodes:") * 2, mem_figure("Nodes:"));
    EXPECT_EQ(kxStoreGrowth(KX_GROWTH_ROOMY), KX_GROWTH_STRICT);
    EXPECT_EQ(kxStoreGrowth(7), KX_GROWTH_ROOMY) << "an unknown value changes nothing";
    ASSERT_NE(libkxevalstr("(gc)"), KX_NONE);
    const long nodes = mem_figure("Nodes:");
    // Doubling the free count avoids the rounding of a division. The 100 is slack: with 10,000
    // nodes at least 4,950 must be free.
    EXPECT_GE(mem_figure("Free nodes:") * 2, nodes - 100);
    EXPECT_EQ(value_text("(card kept)"), "3000 \n");
    // Puts the strict setting back for the tests that share this interpreter.
    EXPECT_EQ(kxStoreGrowth(KX_GROWTH_STRICT), KX_GROWTH_ROOMY);
}

TEST(NullPointers, EachExportAnswersWithItsFailure) {
    // Seven of these calls are refused, and the count below expects one report for each. The out
    // buffer starts with text to show that kxEval empties it when it is given no expression.
    const host::Output o = host::capture([] {
        EXPECT_EQ(libkxevalstr(nullptr), KX_NONE);
        EXPECT_EQ(libkxeval(KX_NONE), KX_NONE);
        EXPECT_EQ(xlenter(nullptr), KX_NONE);
        EXPECT_EQ(xlsubr(nullptr, [](Node*) -> Node* { return nullptr; }), KX_NONE);
        EXPECT_EQ(xlsubr("null-routine", nullptr), KX_NONE);
        EXPECT_EQ(str2sexp(nullptr), KX_NONE);
        char out[8] = "kept";
        EXPECT_EQ(kxEval(nullptr, out), 1);
        EXPECT_STREQ(out, "");
    });
    // One report per refusal, each the report of an error.
    std::size_t reports = 0;
    // The search resumes one character after the last match, so no report is counted twice.
    for (std::size_t at = o.err.find("\nerror: bad argument type\n"); at != std::string::npos;
         at = o.err.find("\nerror: bad argument type\n", at + 1))
        ++reports;
    EXPECT_EQ(reports, 7u) << o.err;
    // A null buffer only drops the result text. The expression is still evaluated, as the
    // definition read back on the next line shows.
    EXPECT_EQ(kxEval("(def evaluated-without-out 1)", nullptr), 1);
    EXPECT_EQ(value_text("evaluated-without-out"), "1 \n");
    EXPECT_EQ(sexp2vel(nullptr, intsexp(1)), 0);
    EXPECT_EQ(sexp2str(nullptr, intsexp(1)), 0);
    EXPECT_EQ(value_text("null-routine"), " {}\n") << "no primitive was made";
    EXPECT_EQ(value_text("(add 1 2)"), "3 \n");
}

// A name maps to one node, so symbols can be compared by address, whether the host or the reader
// entered them. "nil" is the exception: it answers null, the empty collection, and no symbol.
TEST(Symbols, XlenterInterns) {
    Node* fresh = xlenter("host-fresh-name");
    ASSERT_EQ(kind_of(fresh), KX_SYM);
    EXPECT_STREQ(fresh->first.text, "host-fresh-name");
    EXPECT_EQ(fresh->second.node, nullptr);  // no value yet
    EXPECT_EQ(xlenter("host-fresh-name"), fresh);
    EXPECT_NE(xlenter("host-other-name"), fresh);
    EXPECT_EQ(libkxevalstr("(quote host-fresh-name)"), fresh);  // the reader's symbol too
    EXPECT_EQ(xlenter("nil"), nullptr);

    char name[] = "host-copied-name";
    Node* copied = xlenter(name);
    // Changing the buffer afterwards shows that the symbol has its own copy of the name, and the
    // lookup below still finds it under the old spelling.
    name[0] = 'X';
    EXPECT_STREQ(copied->first.text, "host-copied-name");
    EXPECT_EQ(xlenter("host-copied-name"), copied);

    Node* defined = xlenter("model-square");
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(kind_of(defined->second.node), KX_FUN);
}

TEST(Primitives, XlsubrBindsTheRoutine) {
    const KxSubr routine = answer_prim;
    Node* subr = xlsubr("host-answer", routine);
    ASSERT_EQ(kind_of(subr), KX_SUBR);
    EXPECT_EQ(subr->first.subr, routine);
    EXPECT_EQ(xlenter("host-answer")->second.node, subr);
    EXPECT_EQ(value_text("(host-answer)"), "42 \n");
    // The routine ignores its arguments, so the call with two of them is accepted: the count is
    // checked only by routines that fetch them.
    EXPECT_EQ(value_text("(list (host-answer) (host-answer 1 2))"), "< 42  42 >\n");
    // "nil" names nothing: the primitive is made, bound to no symbol.
    EXPECT_EQ(kind_of(xlsubr("nil", routine)), KX_SUBR);
    EXPECT_EQ(xlenter("nil"), nullptr);
}

// (weigh A B [SCALE]): the argument count and (A + B) * SCALE.
int weigh_frames_left = 0;  // by return or by an error unwinding it
// Counts the calls that got to the end of weigh. Together with weigh_frames_left it tells a normal
// return (1 and 1) from an error that left through the frame (1 left, 0 returned).
int weigh_returns = 0;

struct FrameWitness {
    // A destructor runs on a return and also when an exception unwinds the frame, but a plain jump
    // out of weigh would not be sure to run it.
    ~FrameWitness() { ++weigh_frames_left; }
};

Node* weigh(Node* args) {
    FrameWitness witness;
    const int count = arg_number(args);
    // Inside an evaluation an error in arg_n does not come back here but unwinds the frame, so the
    // node is used without a test for KX_NONE. Only the optional third argument needs one, as its
    // absence is no error. For (weigh 2 3 4) the count is 3 and the total (2 + 3) * 4 = 20.
    int32_t total = arg_n(1, args, KX_INT)->first.value;
    total += arg_n(2, args, KX_INT)->first.value;
    const Node* scale = arg_n_opt(3, args, KX_INT);
    if (scale != KX_NONE) total *= scale->first.value;
    ++weigh_returns;
    return l2sexp(intsexp(count), intsexp(total));
}

TEST(Primitives, ArgumentsAndErrorsThroughTheHostsFrames) {
    xlsubr("weigh", weigh);
    ASSERT_NE(libkxevalstr("(def weigh-via lambda (n) (weigh n))"), KX_NONE);
    const struct {
        const char* call;
        const char* value;
        const char* report;
    } cases[] = {
        {"(weigh 2 3)", "< 2  5 >\n", ""},
        {"(weigh (add 1 1) (model-square 3))", "< 2  11 >\n", ""},
        {"(weigh 2 3 4)", "< 3  20 >\n", ""},
        // Counted, never evaluated.
        {"(weigh 2 3 4 (div 1 0))", "< 4  20 >\n", ""},
        {"(weigh 2)", "NONE", "\nerror: invalid number of arguments\n0 - (weigh 2)\n"},
        {"(weigh)", "NONE", "\nerror: invalid number of arguments\n0 - (weigh)\n"},
        {"(weigh 2 \"x\")", "NONE", "\nerror: invalid argument\n0 - (weigh 2 \"x\")\n"},
        {"(weigh 2 3 (quote s))", "NONE", "\nerror: invalid argument\n0 - (weigh 2 3 (quote s))\n"},
        {"(weigh-via 5)", "NONE",
         "\nerror: invalid number of arguments\n1 - (weigh  n)\n0 - (weigh-via 5)\n"},
        // An error of the language met while the host evaluates an argument.
        {"(list 1 (weigh 2 (div 1 0)))", "NONE",
         "\nerror: division by zero\n2 - (div 1 0)\n1 - (weigh 2 (div 1 0))\n0 - (list 1 (weigh 2 (div 1 0)))\n"},
    };
    for (const auto& c : cases) {
        // Both counters are set back for each case, so the expected values hold for a single call
        // of weigh.
        weigh_frames_left = weigh_returns = 0;
        std::string value;
        const host::Output o = host::capture([&] { value = value_text(c.call); });
        EXPECT_EQ(value, c.value) << c.call;
        EXPECT_EQ(o.out, "") << c.call;
        EXPECT_EQ(o.err, c.report) << c.call;
        const bool failed = value == "NONE";
        // The frame is left exactly once in either case; only a successful call also reaches the
        // count at its end.
        EXPECT_EQ(weigh_frames_left, 1) << c.call;
        EXPECT_EQ(weigh_returns, failed ? 0 : 1) << c.call;
    }
    EXPECT_EQ(value_text("(weigh 1 1)"), "< 2  2 >\n");
}

// (pick ...): the argument that pick_request names, fetched by arg_n or
// arg_n_opt; the symbol none for KX_NONE.
struct {
    // A primitive receives nothing but its argument list, so the test passes the position, the
    // kind and the choice of function through this variable, which it sets before each evaluation.
    int n;
    int kind;
    bool optional;
} pick_request;
// The kind as the primitive saw it, stored because the tag is gone by the time the evaluation's
// value reaches the host.
int pick_seen_kind = 0;

Node* pick(Node* args) {
    // The two functions share one signature, so the conditional selects a function pointer and a
    // single call serves both.
    Node* got = (pick_request.optional ? arg_n_opt : arg_n)(pick_request.n, args, pick_request.kind);
    if (got == KX_NONE) return xlenter("none");
    pick_seen_kind = kind_of(got);
    return got;
}

// arg_n_opt forgives only a missing position. An argument that is present but of the wrong kind is
// an error with either function, as (pick (quote a)) asked for a STR shows.
TEST(Primitives, ArgumentByPositionAndKind) {
    xlsubr("pick", pick);
    const struct {
        const char* call;
        int n;
        int kind;
        bool optional;
        const char* value;  // null when it fails
        const char* error;
    } cases[] = {
        {"(pick (add 40 2))", 1, KX_INT, false, "42 \n", nullptr},
        {"(pick 1 \"two\")", 2, KX_STR, false, "two \n", nullptr},
        {"(pick 1 (quote b))", 2, KX_SYM, true, "b \n", nullptr},
        {"(pick (makeset 1))", 1, KX_SET, false, "{ 1 }\n", nullptr},
        {"(pick (makeset 1))", 1, 0, false, "{ 1 }\n", nullptr},  // kind 0 takes any
        // The empty collection passes as any kind of collection.
        {"(pick ())", 1, KX_LIST, false, " {}\n", nullptr},
        {"(pick ())", 1, KX_FF, true, " {}\n", nullptr},
        {"(pick 1 2)", 3, KX_INT, true, "none \n", nullptr},
        {"(pick)", 1, 0, true, "none \n", nullptr},
        {"(pick 1)", 0, 0, true, "none \n", nullptr},  // positions count from 1
        {"(pick 1)", -1, 0, true, "none \n", nullptr},
        {"(pick (makeset 1))", 1, KX_LIST, false, nullptr, "invalid argument"},
        {"(pick (quote a))", 1, KX_STR, true, nullptr, "invalid argument"},
        {"(pick ())", 1, KX_INT, false, nullptr, "invalid argument"},
        // A value of a user type passes no kind test.
        {"(pick (ModelAge 7))", 1, KX_INT, false, nullptr, "invalid argument"},
        {"(pick 1 2)", 3, KX_INT, false, nullptr, "invalid number of arguments"},
        {"(pick 1)", 0, 0, false, nullptr, "invalid number of arguments"},
    };
    for (const auto& c : cases) {
        pick_request = {c.n, c.kind, c.optional};
        std::string value;
        const host::Output o = host::capture([&] { value = value_text(c.call); });
        EXPECT_EQ(o.out, "") << c.call;
        if (c.error == nullptr) {
            EXPECT_EQ(value, c.value) << c.call;
            EXPECT_EQ(o.err, "") << c.call;
        } else {
            EXPECT_EQ(value, "NONE") << c.call;
            // pick is the outermost form in these cases, so the report has one line at depth 0 and
            // can be put together from the call's own text.
            EXPECT_EQ(o.err, std::string("\nerror: ") + c.error + "\n0 - " + c.call + "\n") << c.call;
        }
    }
    // Kind 0 hands over a value of a user type with its tag; the evaluation's
    // value then arrives without it.
    pick_request = {1, 0, false};
    EXPECT_EQ(value_text("(pick (ModelAge 7))"), "7 \n");
    EXPECT_GE(pick_seen_kind, KX_TAGGED_FIRST);
    EXPECT_LT(pick_seen_kind, KX_TAGGED_LIMIT);

    EXPECT_EQ(arg_number(l3sexp(intsexp(1), nullptr, intsexp(3))), 3);
    EXPECT_EQ(arg_number(nullptr), 0);
    EXPECT_EQ(arg_number(KX_NONE), 0);
}

TEST(Primitives, WrittenInC) {
    const struct {
        const char* call;
        const char* value;
        const char* report;
    } cases[] = {
        {"(cspan 3 10)", "7 \n", ""},
        {"(cspan 3)", "NONE", "\nerror: invalid number of arguments\n0 - (cspan 3)\n"},
        {"(cspan 3 \"x\")", "NONE", "\nerror: invalid argument\n0 - (cspan 3 \"x\")\n"},
    };
    for (const auto& c : cases) {
        // Reset before each case, so that 1 means the C routine got to its return and 0 that a
        // refused argument ended the call before it. The good case answers 10 - 3 = 7.
        cspan_returns = 0;
        std::string value;
        const host::Output o = host::capture([&] { value = value_text(c.call); });
        EXPECT_EQ(value, c.value) << c.call;
        EXPECT_EQ(o.err, c.report) << c.call;
        EXPECT_EQ(cspan_returns, c.report[0] == '\0' ? 1 : 0) << c.call;
    }
}

// (evaltext TEXT): TEXT evaluated through libkxevalstr from inside the running
// evaluation, answered as (kept VALUE), or (kept failed) for KX_NONE. kept is
// made before the inner evaluation and must outlive it.
Node* evaltext(Node* args) {
    Node* kept = strsexp("kept");
    // Copied into the host's own string, so the inner evaluation reads text that does not depend
    // on a node of the store.
    const std::string text = arg_n(1, args, KX_STR)->second.text;
    Node* inner = libkxevalstr(text.c_str());
    return l2sexp(kept, inner == KX_NONE ? xlenter("failed") : inner);
}

// An inner failure ends only the inner evaluation: its caller gets KX_NONE and carries on. The
// depths continue across the boundary, so a division inside evaltext inside list is reported at
// depth 2, followed by both outer forms.
TEST(NestedEvaluation, InnerErrorAnswersNoneAndTheOuterGoesOn) {
    xlsubr("evaltext", evaltext);
    xlsubr("weigh", weigh);
    // Holds the failing expression as a string, so the case with two levels can name it instead of
    // putting quotes inside quotes.
    ASSERT_NE(libkxevalstr("(def inner-text \"(div 1 0)\")"), KX_NONE);
    const struct {
        const char* text;
        const char* value;
        const char* report;
    } cases[] = {
        {"(evaltext \"(add 1 2)\")", "< kept  3 >\n", ""},
        {"(list (evaltext \"(div 1 0)\") (add 1 2))", "< < kept  failed > 3 >\n",
         "\nerror: division by zero\n2 - (div 1 0)\n1 - (evaltext \"(div 1 0)\")\n"
         "0 - (list (evaltext \"(div 1 0)\") (add 1 2))\n"},
        // The outer evaluation's binding of x holds after the inner error.
        {"((lambda (x) (list (evaltext \"(div 1 0)\") x)) 5)", "< < kept  failed > 5 >\n",
         "\nerror: division by zero\n3 - (div 1 0)\n2 - (evaltext \"(div 1 0)\")\n"
         "1 - (list (evaltext \"(div 1 0)\")  x)\n0 - ((lambda ( x) (list (evaltext \"(div 1 0)\")  x)) 5)\n"},
        {"(evaltext \"(weigh 1)\")", "< kept  failed >\n",
         "\nerror: invalid number of arguments\n1 - (weigh 1)\n0 - (evaltext \"(weigh 1)\")\n"},
        {"(evaltext \"(add 1\")", "< kept  failed >\n",
         "\nerror: string input aborted\n0 - (evaltext \"(add 1\")\n"},
        // A collection in the inner evaluation leaves the outer primitive's nodes.
        {"(evaltext \"(progn (gc) (list 1 2))\")", "< kept  < 1  2 >>\n", ""},
        // Two levels deep.
        {"(evaltext \"(evaltext inner-text)\")", "< kept  < kept  failed >>\n",
         "\nerror: division by zero\n2 - (div 1 0)\n1 - (evaltext inner-text)\n"
         "0 - (evaltext \"(evaltext inner-text)\")\n"},
    };
    for (const auto& c : cases) {
        std::string value;
        const host::Output o = host::capture([&] { value = value_text(c.text); });
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(o.out, "") << c.text;
        EXPECT_EQ(o.err, c.report) << c.text;
    }
    EXPECT_EQ(value_text("(add 2 2)"), "4 \n");
}

}  // namespace

namespace {

// (host-garbage N): N nodes made through the constructors, none returned.
Node* host_garbage(Node* args) {
    const int32_t count = arg_n(1, args, KX_INT)->first.value;
    // Each round makes four nodes: an INT, a STR and the two cells that join them. Nothing refers
    // to them afterwards, so 500 rounds make 2,000 nodes that a collection may take back once the
    // primitive is done.
    for (int32_t i = 0; i < count; ++i) l2sexp(intsexp(i), strsexp("x"));
    return nullptr;
}

// The cells in use after a collection, from a (mem) report.
long cells_in_use(const std::string& report, std::size_t from) {
    const std::size_t nodes = report.find("Nodes:", from);
    const std::size_t free = report.find("Free nodes:", from);
    // A missing label gives -1, which fails the caller's check for a positive count.
    if (nodes == std::string::npos || free == std::string::npos) return -1;
    // The offsets 6 and 11 are the lengths of the two labels. With 10,000 nodes of which 7,000 are
    // free, the answer is 3,000.
    return std::stol(report.substr(nodes + 6)) - std::stol(report.substr(free + 11));
}

}  // namespace

// What a host primitive makes through the constructors lives as long as it
// runs: a hundred calls inside one evaluation leave no more in use than one.
TEST(HostPrimitive, NodesItMadeGoWhenItReturns) {
    xlsubr("host-garbage", host_garbage);
    const host::Output o = host::capture([] {
        // Both reports come from one evaluation, so the hundred calls are measured before its end
        // could release anything. A collection precedes each report, which leaves only the cells
        // still held to be counted.
        libkxevalstr("(progn (host-garbage 500) (gc) (mem) (repeat 100 (host-garbage 500)) (gc) (mem))");
    });
    const long first = cells_in_use(o.out, 0);
    const long last = cells_in_use(o.out, o.out.find("Nodes:") + 1);
    ASSERT_GT(first, 0) << o.out;
    ASSERT_GT(last, 0) << o.out;
    EXPECT_LT(last - first, 500) << o.out;  // one call's 2,000 cells would show
}
