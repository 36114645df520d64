// text_test.cpp - the evaluable text of values as a host uses it: sexp2str
// writes it into the host's buffer, str2sexp reads and evaluates it; and the
// file handles of the language as the host sees them.
#include <gtest/gtest.h>
#include <kowlix.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

using host::notation;
using host::value_text;

class PlainInterpreter : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(libkxinit(0, nullptr), 1);
        for (const char* definition :
             {"(deftype Age INT)", "(deftype Pnt TUP (x INT) (y INT))", "(deftype Ints SET INT)"})
            ASSERT_NE(libkxevalstr(definition), KX_NONE) << definition;
    }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PlainInterpreter);

constexpr int kEmpty = -100;  // stands for the empty collection in the kind columns

int kind_of(const Node* node) { return node == nullptr ? kEmpty : node->kind; }

// sexp2str assumes a buffer of this many bytes; the guard bytes after it
// must never be touched.
constexpr std::size_t kTextBuffer = 10000;
constexpr std::size_t kGuard = 64;
constexpr char kGuardByte = '#';

struct Written {
    std::string text;  // up to the first zero byte
    int end = -1;      // what sexp2str answered
    bool zero_at_end = false;
    bool guard_intact = true;
    host::Output output;
};

Written written(Node* node) {
    std::vector<char> buffer(kTextBuffer + kGuard, kGuardByte);
    Written w;
    w.output = host::capture([&] { w.end = sexp2str(buffer.data(), node); });
    w.text = buffer.data();
    w.zero_at_end = w.end >= 0 && static_cast<std::size_t>(w.end) < buffer.size() && buffer[w.end] == '\0';
    for (std::size_t i = kTextBuffer; i < buffer.size(); ++i) w.guard_intact = w.guard_intact && buffer[i] == kGuardByte;
    return w;
}

// The text sexp2str gives for a value, when it writes without a fault.
std::string text_of(Node* node) {
    const Written w = written(node);
    EXPECT_EQ(w.output.out + w.output.err, "");
    EXPECT_EQ(w.end, static_cast<int>(w.text.size()));
    EXPECT_TRUE(w.zero_at_end);
    return w.text;
}

// A value of a user type as the language holds it: evaluation hands values
// out without their tag at the top, so it is taken out of a list.
Node* tagged(const char* constructor_call) {
    const std::string text = std::string("(list ") + constructor_call + ")";
    Node* list = libkxevalstr(text.c_str());
    EXPECT_NE(list, KX_NONE);
    return list == KX_NONE || list == nullptr ? nullptr : list->first.node;
}

TEST(SexpToStr, EvaluableTextOfEachKind) {
    const struct {
        const char* label;
        Node* (*value)();
        const char* text;
    } cases[] = {
        {"the integer 5", [] { return intsexp(5); }, "5 "},
        {"the symbol a", [] { return xlenter("a"); }, "'a "},
        {"the set of 1 and 2", [] { return libkxevalstr("(makeset 1 2)"); }, "(makeset 1  2 )\n"},
        {"the mapping of 1 to 2", [] { return libkxevalstr("(makeff (1 2))"); }, "(makeff (1  2 ))\n"},
        {"the empty collection", []() -> Node* { return nullptr; }, "()\n"},
        {"a sequence", [] { return libkxevalstr("(list -7 \"a\\tb\" (quote x) ())"); },
         "(list -7  \"a\\tb\" 'x  ()\n)\n"},
        {"a relation", [] { return libkxevalstr("(makerel (1 (quote a)) (1 (quote b)))"); },
         "(makerel (1  'a ) (1  'b ))\n"},
        {"a string of escapes", [] { return strsexp("\t\n\r\x1b\\\x01\x1f \"\xe9"); },
         "\"\\t\\n\\r\\e\\\\\\001\\037 \"\xe9\""},
        {"a tuple", [] { return tagged("(Pnt 1 2)"); }, "(Pnt 1 2 )\n"},
        {"a tagged set", [] { return tagged("(Ints (makeset 3))"); }, "(Ints (makeset 3 )\n)\n"},
        {"tagged values inside", [] { return libkxevalstr("(list (Age 7) (Pnt 1 2))"); },
         "(list (Age 7 )\n (Pnt 1 2 )\n)\n"},
    };
    for (const auto& c : cases) {
        const Written w = written(c.value());
        EXPECT_EQ(w.text, c.text) << c.label;
        EXPECT_EQ(w.end, static_cast<int>(std::strlen(c.text))) << c.label;
        EXPECT_TRUE(w.zero_at_end) << c.label;
        EXPECT_EQ(w.output.out + w.output.err, "") << c.label;
    }
}

TEST(SexpToStr, RefusedKindOutsideEvaluationKeepsTheTextBeforeIt) {
    const struct {
        const char* label;
        Node* (*value)();
        const char* text;
        const char* report;
    } cases[] = {
        {"a function inside a sequence", [] { return libkxevalstr("(list 1 (lambda (n) n))"); }, "(list 1  ",
         "\nerror: FUN cannot be written into a file\n"},
        {"a primitive at the top", [] { return xlenter("add")->second.node; }, "",
         "\nerror: SUBR cannot be written into a file\n"},
        {"a file handle in a pair", [] { return libkxevalstr("(makeff (1 stdin))"); }, "(makeff (1  ",
         "\nerror: FPTR cannot be written into a file\n"},
    };
    for (const auto& c : cases) {
        const Written w = written(c.value());
        EXPECT_EQ(w.text, c.text) << c.label;
        EXPECT_EQ(w.end, static_cast<int>(std::strlen(c.text))) << c.label;
        EXPECT_TRUE(w.zero_at_end) << c.label;
        EXPECT_EQ(w.output.out, "") << c.label;
        EXPECT_EQ(w.output.err, c.report) << c.label;
    }
    EXPECT_EQ(value_text("(add 1 2)"), "3 \n");
}

TEST(SexpToStr, LongTextIsCutAtTheBufferSize) {
    Node* chain = nullptr;
    std::string full = "(list ";
    constexpr int kCount = 3000;
    for (int i = kCount - 1; i >= 0; --i) chain = conssexp(intsexp(i), chain);
    for (int i = 0; i < kCount; ++i) full += (i > 0 ? " " : "") + std::to_string(i) + " ";
    full += ")\n";
    ASSERT_GT(full.size(), kTextBuffer);
    const Written w = written(chain);
    EXPECT_EQ(w.text, full.substr(0, kTextBuffer - 1));
    EXPECT_EQ(w.end, static_cast<int>(kTextBuffer - 1));
    EXPECT_TRUE(w.zero_at_end);
    EXPECT_TRUE(w.guard_intact);
    EXPECT_EQ(w.output.out + w.output.err, "");
}

TEST(StrToSexp, ReadsOneExpressionAsGivenAndEvaluatesIt) {
    const struct {
        const char* text;
        int kind;
        const char* notation;  // null when str2sexp fails
        const char* report;
    } cases[] = {
        {"(add 1 2)", KX_INT, "3 \n", ""},
        {"42 ", KX_INT, "42 \n", ""},
        {"\"text\"", KX_STR, "text \n", ""},
        {"'sym ", KX_SYM, "sym \n", ""},
        {"()\n", kEmpty, " {}\n", ""},
        {"(makeset 1 2) (div 1 0)", KX_SET, "{ 1  2 }\n", ""},
        // The value comes without its tag at the top, as from any evaluation.
        {"(Age 7)", KX_INT, "7 \n", ""},
        // Nothing is added to the text: it must end after a whole expression.
        {"42", 0, nullptr, "\nerror: string input aborted\n"},
        {"'sym", 0, nullptr, "\nerror: string input aborted\n"},
        {"   ", 0, nullptr, "\nerror: string input aborted\n"},
        {"", 0, nullptr, "\nerror: string input aborted\n"},
        {"(add 1", 0, nullptr, "\nerror: string input aborted\n"},
        {")", 0, nullptr, "\nerror: extra right paren\n"},
        {"(div 1 0)", 0, nullptr, "\nerror: division by zero\n0 - (div 1 0)\n"},
    };
    for (const auto& c : cases) {
        Node* value = nullptr;
        const host::Output o = host::capture([&] { value = str2sexp(c.text); });
        EXPECT_EQ(o.out, "") << c.text;
        EXPECT_EQ(o.err, c.report) << c.text;
        if (c.notation == nullptr) {
            EXPECT_EQ(value, KX_NONE) << c.text;
            continue;
        }
        ASSERT_NE(value, KX_NONE) << c.text;
        EXPECT_EQ(kind_of(value), c.kind) << c.text;
        EXPECT_EQ(notation(value), c.notation) << c.text;
    }
    EXPECT_EQ(value_text("(add 1 2)"), "3 \n");
}

// Outside any evaluation the failure is reported at once; the bindings made
// by the abandoned evaluation are undone and the next one starts afresh.
TEST(StrToSexp, FailureOutsideEvaluationUndoesItsBindings) {
    const char* const failing = "((lambda (host-n) (div host-n 0)) 5)";
    const char* const report =
        "\nerror: division by zero\n1 - (div  host-n 0)\n0 - ((lambda ( host-n) (div  host-n 0)) 5)\n";
    for (int i = 0; i < 2; ++i) {
        Node* value = nullptr;
        const host::Output o = host::capture([&] { value = str2sexp(failing); });
        EXPECT_EQ(value, KX_NONE);
        EXPECT_EQ(o.err, report);
        // The parameter, renamed as the report shows, holds nothing again.
        EXPECT_EQ(xlenter(" host-n")->second.node, nullptr);
    }
    Node* value = str2sexp("((lambda (host-n) (add host-n 1)) 5)");
    ASSERT_NE(value, KX_NONE);
    EXPECT_EQ(notation(value), "6 \n");
}

TEST(StrToSexp, ValueLivesLikeAConstructorsResult) {
    Node* value = str2sexp("(list 1 (makeset 2) \"three\")");
    ASSERT_NE(value, KX_NONE);
    // Allocations outside any evaluation collect and reuse what nothing keeps.
    for (int i = 0; i < 20000; ++i) intsexp(i);
    EXPECT_EQ(notation(value), "< 1  { 2 } three >\n");
}

// Every kind with an evaluable text comes back from it as it was.
TEST(StrToSexp, RoundTripOfEveryWritableKind) {
    const char* const values[] = {
        "0",
        "-2147483648",
        "2147483647",
        "\"\"",
        "\"tab\\there\\\\ \\001\\033\\351\"",
        "(quote a)",
        "(quote ->)",
        "()",
        "(list 1 (list 2 ()) \"s\" (quote x))",
        "(makeset 1 (makeset 2 3) (list 4))",
        "(makerel (1 (quote a)) (1 (quote b)) ((list 2) (makeset 3)))",
        "(makeff ((quote k) \"v\") (2 (makeff (3 4))))",
        "(list (Age 7) (Pnt 1 2) (Ints (makeset 1)))",
        "(makeset (Pnt 1 2) (list (Age 3)))",
    };
    for (const char* v : values) {
        Node* value = libkxevalstr(v);
        ASSERT_NE(value, KX_NONE) << v;
        const int kind = kind_of(value);
        const std::string shown = notation(value);
        const std::string text = text_of(value);
        Node* again = str2sexp(text.c_str());
        ASSERT_NE(again, KX_NONE) << v << " from " << text;
        EXPECT_EQ(kind_of(again), kind) << v;
        EXPECT_EQ(notation(again), shown) << v;
        EXPECT_EQ(text_of(again), text) << v;
    }
}

// (through-text V): V written by sexp2str and read back by str2sexp, from
// inside the running evaluation; (text-of V): the text itself; (value-of T):
// (kept VALUE) for the text T. A fault unwinds the primitive: it never returns.
int text_primitive_returns = 0;

Node* through_text(Node* args) {
    std::vector<char> buffer(kTextBuffer);
    sexp2str(buffer.data(), arg_n(1, args, 0));
    Node* value = str2sexp(buffer.data());
    ++text_primitive_returns;
    return value;
}

Node* text_of_prim(Node* args) {
    std::vector<char> buffer(kTextBuffer);
    sexp2str(buffer.data(), arg_n(1, args, 0));
    ++text_primitive_returns;
    return strsexp(buffer.data());
}

// kept is made before str2sexp and must outlive what its evaluation allocates.
Node* value_of_prim(Node* args) {
    Node* kept = strsexp("kept");
    Node* value = str2sexp(arg_n(1, args, KX_STR)->second.text);
    Node* result = l2sexp(kept, value);
    ++text_primitive_returns;
    return result;
}

TEST(InsideEvaluation, RoundTripsThroughAHostPrimitive) {
    xlsubr("through-text", through_text);
    for (const char* v : {"(list -1 \"s\\t\" (quote x))", "(makeset 1 (makeset 2))",
                          "(makerel (1 (quote a)) (1 (quote b)))", "(makeff ((quote k) (list (Age 7))))",
                          "(list (Pnt 1 2) (Ints (makeset 3)))"}) {
        const std::string program = std::string("(equal ") + v + " (through-text " + v + "))";
        EXPECT_EQ(value_text(program.c_str()), "true \n") << v;
    }
}

TEST(InsideEvaluation, ErrorsGoToTheRunningEvaluation) {
    xlsubr("text-of", text_of_prim);
    xlsubr("value-of", value_of_prim);
    const struct {
        const char* call;
        const char* value;
        const char* report;
    } cases[] = {
        {"(text-of (makeset 1 2))", "(makeset 1  2 )\n \n", ""},
        {"(text-of (list 1 add))", "NONE", "\nerror: SUBR cannot be written into a file\n0 - (text-of (list 1 add))\n"},
        {"(value-of \"(add 1 2)\")", "< kept  3 >\n", ""},
        {"(value-of \"(progn (gc) (list 1 2))\")", "< kept  < 1  2 >>\n", ""},
        {"(value-of \"42\")", "NONE", "\nerror: string input aborted\n0 - (value-of \"42\")\n"},
        {"(value-of \"(div 1 0)\")", "NONE",
         "\nerror: division by zero\n1 - (div 1 0)\n0 - (value-of \"(div 1 0)\")\n"},
    };
    for (const auto& c : cases) {
        text_primitive_returns = 0;
        std::string value;
        const host::Output o = host::capture([&] { value = value_text(c.call); });
        EXPECT_EQ(value, c.value) << c.call;
        EXPECT_EQ(o.out, "") << c.call;
        EXPECT_EQ(o.err, c.report) << c.call;
        EXPECT_EQ(text_primitive_returns, c.report[0] == '\0' ? 1 : 0) << c.call;
    }
    EXPECT_EQ(value_text("(add 2 2)"), "4 \n");
}

std::string node_id(const Node* node) {
    char text[64];
    std::snprintf(text, sizeof text, "<File: #%" PRIoPTR ">", reinterpret_cast<std::uintptr_t>(node));
    return text;
}

TEST(FileHandles, StandardStreamsShowTheirNodes) {
    Node* in = libkxevalstr("stdin");
    Node* out = libkxevalstr("stdout");
    ASSERT_EQ(kind_of(in), KX_FPTR);
    ASSERT_EQ(kind_of(out), KX_FPTR);
    EXPECT_NE(in, out);
    EXPECT_EQ(in->first.file, stdin);
    EXPECT_EQ(out->first.file, stdout);
    EXPECT_EQ(notation(in), node_id(in) + "\n");
    const host::Output o = host::capture([] { libkxevalstr("(print stdout (list stdin))"); });
    EXPECT_EQ(o.out, node_id(out) + "(" + node_id(in) + ")");
}

}  // namespace
