// notation_test.cpp - the notation text of values as hosts receive it (sexp2vel),
// the display text and the text of type expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interp_env.h"
#include "io/notation.h"
#include "io/printer.h"
#include "kowlix.h"
#include "store/store.h"
#include "types/type_table.h"

using namespace kx;

namespace {

using kx::car;
using kx::cdr;

// Types, labels and primitives that one test defines stay in the shared interpreter for the tests
// that follow, since the fixture starts it once and resets nothing. A new test should therefore
// pick type and primitive names of its own.
class Notation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kxtest::ensure_started(); }
};

// Turns marked lists of a quoted tree into collections, in place: (_S ...) a
// set, (_F ...) a mapping, (_R ...) a relation, (_L params body) a function.
// Nothing is allocated, so the value stays as the reader left it otherwise.
Node* shape(Node* node) {
    // Atoms and null come back as they are, so callers can pass a whole value or a single element
    // without looking at it first.
    if (node == nullptr || node->kind != LIST) return node;
    Node* chain = node;
    Node* head = car(node);
    if (head != nullptr && head->kind == SYM) {
        int32_t kind = 0;
        const char* name = kx::symbol_name(head);
        if (std::strcmp(name, "_S") == 0) kind = SET;
        if (std::strcmp(name, "_F") == 0) kind = FF;
        if (std::strcmp(name, "_R") == 0) kind = REL;
        if (std::strcmp(name, "_L") == 0) kind = FUN;
        if (kind != 0) {
            chain = cdr(node);
            // A marker with nothing after it stands for the empty collection, which is null. That
            // is how the inner (_S) of (_S (_S) 7) comes to be written as " {}".
            if (chain == nullptr) return nullptr;
            // The marker cell ends here: a LIST chain never goes on into the
            // head of another kind of chain (the heap check holds it to that).
            node->second.node = nullptr;
            // In (_L (x y) body) the cell holding (x y) becomes the head of the function. Only the
            // parameter list is reshaped; the body cells stay as they were read, so markers inside
            // a body would not be converted.
            if (kind == FUN) {
                chain->first.node = shape(car(chain));
                chain->kind = FUN;
                return chain;
            }
            // Only the head cell takes the new kind; the cells after it remain LIST.
            chain->kind = kind;
        }
    }
    // The result has to be stored back: a marked element loses its marker cell, so its head is now
    // a different cell from the one the parent pointed to.
    for (Node* cell = chain; cell != nullptr; cell = cdr(cell)) cell->first.node = shape(car(cell));
    return chain;
}

// Since sexp2vel is given no capacity, the buffer must have at least kNotationBufferSize bytes.
// The returned string ends at the first null byte.
std::string notation_of(Node* value) {
    std::vector<char> buffer(kx::kNotationBufferSize, 'Z');
    EXPECT_EQ(sexp2vel(buffer.data(), value), 0);
    return std::string(buffer.data());
}

// Evaluates the text, reshapes the result in place and writes its notation. A failed evaluation
// gives "<failed>", so the caller's comparison reports it and the KX_NONE marker never reaches
// shape as if it were a node.
std::string notation_of_text(const char* text) {
    Node* value = libkxevalstr(text);
    EXPECT_NE(value, KX_NONE) << text;
    if (value == KX_NONE) return "<failed>";
    return notation_of(shape(value));
}

// The second field is the expected notation in most tables, but
// ErrorInsideEvaluationReachesItsEntryPoint puts the expected error message there.
struct Case {
    const char* expression;
    const char* text;
};

TEST_F(Notation, ExamplesAndNestedLayouts) {
    // Atoms bring their own trailing space, one more space separates elements, and the empty value
    // is " {}" without a trailing one. So (_S 1 2 3) gives "1 ", " ", "2 " and so on, while (_S
    // (_S) 7) gives "{ ", " {}", " ", "7 ", "}".
    const Case cases[] = {
        {"5", "5 \n"},
        {"-17", "-17 \n"},
        {"(quote (_S 1 2 3))", "{ 1  2  3 }\n"},
        {"(quote (a b))", "< a  b >\n"},
        {"(quote ())", " {}\n"},
        {"(quote (_F (1 a) (2 b)))", "[ 1 -> a \n  2 -> b ]\n"},
        {"(quote (_R (1 a) (1 b)))", "[ 1 <-> a \n   1 <-> b  ]\n"},
        {"(quote (_S (_S) 7))", "{  {} 7 }\n"},
        {"(quote ((_S 1) 2))", "< { 1 } 2 >\n"},
        {"\"a b\"", "a b \n"},
        {"\"\"", " \n"},
        {"(quote x)", "x \n"},
        // A mapping inside a set: later pairs at the set's indentation + 2 + 2.
        {"(quote (_S (_F (1 a) (2 b))))", "{ [ 1 -> a \n    2 -> b ]}\n"},
        {"(quote (_F (k (_F (1 a) (2 b))) (j 3)))", "[ k -> [ 1 -> a \n       2 -> b ]\n  j -> 3 ]\n"},
        {"(quote (_R (a (_R (1 x) (2 y))) (b 3)))",
         "[ a <-> [ 1 <-> x \n         2 <-> y  ]\n   b <-> 3  ]\n"},
        {"(quote ((1 2) (3) ()))", "< < 1  2 > < 3 >  {}>\n"},
        {"(quote (_S (_F (1 2))))", "{ [ 1 -> 2 ]}\n"},
        // Functions: the parameter list and the body in the display text.
        {"(quote (_L () 5))", "lambda()\n  5\n"},
        {"(quote (_L (x y) (add x \"s\")))", "lambda(x y)\n  (add x s)\n"},
        {"(quote (_S (_L () (f 1))))", "{ lambda()\n    (f 1)}\n"},
        {"(quote (_F (k (_L (x) x))))", "[ k -> lambda(x)\n       x]\n"},
    };
    // Indentation adds up through nesting. A mapping's value sits at 5 and its own later pairs 2
    // further, so (2 b) under k starts after 7 spaces. For relations the steps are 6 and 3, which
    // puts (2 y) after 9.
    for (const Case& c : cases) EXPECT_EQ(notation_of_text(c.expression), c.text) << c.expression;
}

TEST_F(Notation, TaggedValuesBeginOnTheirOwnLine) {
    ASSERT_NE(libkxevalstr("(deftype Pnt TUP (x INT) (y INT))"), KX_NONE);
    ASSERT_NE(libkxevalstr("(deftype Age INT)"), KX_NONE);
    const Case cases[] = {
        {"(list (Pnt 1 2))", "\nPnt( \n   1 ,\n   2 )\n"},
        {"(list (Age 5))", "\nAge( 5 )\n"},
    };
    for (const Case& c : cases) {
        // The list keeps its element's tag; the tagged element is the value.
        Node* list = libkxevalstr(c.expression);
        // KX_NONE reports a failed evaluation while null is an ordinary empty value, so both are
        // ruled out before car is taken.
        ASSERT_NE(list, KX_NONE) << c.expression;
        ASSERT_NE(list, nullptr) << c.expression;
        EXPECT_EQ(notation_of(car(list)), c.text) << c.expression;
    }
    Node* set = libkxevalstr("(list (Pnt 1 2) (Age 3))");
    ASSERT_NE(set, KX_NONE);
    // Changing the kind of an evaluated list gives a set whose elements still carry their tags.
    // Inside the set the tag name is indented by 2 and the tuple's components by 3 more, hence the
    // 5 spaces before 1.
    set->kind = SET;
    EXPECT_EQ(notation_of(set), "{ \n  Pnt( \n     1 ,\n     2 ) \n  Age( 3 )}\n");
    Node* ff = libkxevalstr("(list (list (quote k) (Pnt 1 2)))");
    ASSERT_NE(ff, KX_NONE);
    // The outer list holds one two-element list, which is read as the pair k -> Pnt once the head
    // is a mapping. The tagged value starts a new line at 5 and its components follow at 5 + 3 =
    // 8.
    ff->kind = FF;
    EXPECT_EQ(notation_of(ff), "[ k -> \n     Pnt( \n        1 ,\n        2 )]\n");
}

TEST_F(Notation, DisplayTextOfTypesLabelsAndPrimitives) {
    // Order matters for the label row below: lbl shows as a label only after Rec has been defined.
    // Forest, by contrast, is accepted while the type it names is still undefined.
    const char* definitions[] = {
        "(deftype Yrs INT)",
        "(deftype Names SET SYM)",
        "(deftype Index FF SYM LIST Yrs)",
        "(deftype Alias EQ Yrs)",
        "(deftype Opt ALT NIL INT Yrs)",
        "(deftype Rec TUP (lbl INT) (kids SET Yrs))",
        "(deftype Links REL ANY FPTR)",
        "(deftype Forest SET Tree)",
        "(deftype Nothing NIL)",
        "(mactype Mac SET INT)",
        "(deftype Deep LIST REL STR FF SYM SET INT)",
    };
    for (const char* d : definitions) ASSERT_NE(libkxevalstr(d), KX_NONE) << d;
    const Case cases[] = {
        {"Yrs", "<Type: INT>\n"},
        {"Names", "<Type: SET SYM>\n"},
        {"Index", "<Type: FF SYM LIST Yrs>\n"},
        {"Alias", "<Type: EQ Yrs>\n"},
        {"Opt", "<Type: ALT NIL INT Yrs>\n"},
        {"Rec", "<Type: TUP (lbl INT) (kids SET Yrs)>\n"},
        {"Links", "<Type: REL ANY FPTR>\n"},
        {"Forest", "<Type: SET Tree>\n"},  // Tree is not defined yet
        {"Nothing", "<Type: NIL>\n"},
        {"lbl", "<Label>\n"},
        {"Mac", "<Mactype: SET INT>\n"},
        {"(list Yrs (quote (a \"b\")))", "< <Type: INT> < a  b >>\n"},
        {"Deep", "<Type: LIST REL STR FF SYM SET INT>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(notation_of_text(c.expression), c.text) << c.expression;

    Node* subr = libkxevalstr("pp");
    ASSERT_NE(subr, KX_NONE);
    ASSERT_EQ(subr->kind, SUBR);
    char expected[64];
    // PRIoPTR prints the node's address in octal, so the expected text can only be made at run
    // time. A 64-bit address takes at most 22 octal digits, which leaves the 64-byte array ample
    // room.
    std::snprintf(expected, sizeof expected, "<Subr: #%" PRIoPTR ">\n", reinterpret_cast<uintptr_t>(subr));
    EXPECT_EQ(notation_of(subr), expected);

    Node* file = fpsexp(stderr);
    ASSERT_NE(file, KX_NONE);
    // The number is the address of the node that wraps the stream, not that of the stream itself.
    std::snprintf(expected, sizeof expected, "<File: #%" PRIoPTR ">\n", reinterpret_cast<uintptr_t>(file));
    EXPECT_EQ(notation_of(file), expected);
}

// The display form of its argument (tags kept), as a string.
Node* display_text_prim(Node* args) {
    // Kind 0 lets both a list and a tagged value through here; the other primitives name LIST or
    // INT to demand one kind.
    Node* value = arg_n(1, args, 0);
    FILE* out = std::tmpfile();
    if (out == nullptr) return nullptr;
    // print_node may leave by an error, as it does for a tagged value, so the file is closed by a
    // destructor and not by a call after the print.
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{out};
    kx::print_node(value, 1, out);
    // A stream that was just written must be repositioned before it is read; this also flushes the
    // pending output.
    std::rewind(out);
    char text[256] = {};
    // At most 255 bytes are read, which keeps the last byte of the array for the terminator.
    std::size_t length = std::fread(text, 1, sizeof text - 1, out);
    text[length] = '\0';
    return strsexp(text);
}

TEST_F(Notation, PrinterIdentifiesNodesAndRefusesTaggedValues) {
    xlsubr("display_text_under_test", display_text_prim);
    ASSERT_NE(libkxevalstr("(deftype Cnt INT)"), KX_NONE);
    Node* shown = libkxevalstr("(display_text_under_test (list (Cnt 4) \"q\"))");
    ASSERT_NE(shown, KX_NONE);
    ASSERT_NE(shown, nullptr);
    // The tag of (Cnt 4) is dropped inside a list, leaving a bare 4, while the string keeps its
    // quotes. The same tagged value as the whole argument is refused below.
    EXPECT_STREQ(shown->second.text, "(4 \"q\")");

    testing::internal::CaptureStderr();
    Node* result = libkxevalstr("(display_text_under_test (Cnt 4))");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, KX_NONE);
    EXPECT_NE(errors.find("\nerror: bad node type\n"), std::string::npos) << errors;

    Node* file = fpsexp(stdout);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Called straight from the host, with no evaluation around it. The display form has no closing
    // newline, unlike the notation of the same kind of node.
    kx::print_node(file, 1, out);
    std::rewind(out);
    char text[64] = {};
    std::size_t length = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    char expected[64];
    std::snprintf(expected, sizeof expected, "<File: #%" PRIoPTR ">", reinterpret_cast<uintptr_t>(file));
    EXPECT_EQ(std::string(text, length), expected);
}

// A record written by hand, for the codes no definition can produce.
struct TypeTextCase {
    // Filled in order: name, type number, constructor, then three pointers. The table stores
    // records by value, and the primitive reads them through a pointer into the table.
    kx::TypeRecord record;
    const char* text;  // null: "bad type"
};

// Writes the text of the record under test into a string node.
const kx::TypeRecord* record_under_test = nullptr;
// Takes its record from record_under_test, because a C++ record cannot be written as an argument
// in an expression. Running it as a primitive lets an error of write_type_text end at
// libkxevalstr, where the test sees KX_NONE.
Node* type_text_prim(Node*) {
    char buffer[128];
    kx::BufferSink sink(buffer, sizeof buffer);
    kx::write_type_text(record_under_test, sink);
    return strsexp(buffer);
}

TEST_F(Notation, TypeTextRefusesWhatHasNoText) {
    xlsubr("type_text_under_test", type_text_prim);
    // These serve as components of the LIST, SET and FF rows. A placeholder is refused as a
    // component here, although the same constructor at the top gives "undefined_type"; the INT one
    // is written as "INT".
    kx::TypeRecord anon_tup{"", kx::kNoTypeNumber, kx::CTOR_TUP, nullptr, nullptr, nullptr};
    kx::TypeRecord anon_ref{"", kx::kNoTypeNumber, kx::CTOR_PLACEHOLDER, nullptr, nullptr, nullptr};
    kx::TypeRecord anon_int{"", kx::kNoTypeNumber, kx::CTOR_INT, nullptr, nullptr, nullptr};
    TypeTextCase cases[] = {
        {{"T", kx::kNoTypeNumber, kx::CTOR_PLACEHOLDER, nullptr, nullptr, nullptr}, "undefined_type"},
        {{"T", kx::kNoTypeNumber, 5, nullptr, nullptr, nullptr}, nullptr},
        {{"T", kx::kNoTypeNumber, 15, nullptr, nullptr, nullptr}, nullptr},
        {{"T", kx::kNoTypeNumber, kx::CTOR_LIST, &anon_int, nullptr, nullptr}, "LIST INT"},
        {{"T", kx::kNoTypeNumber, kx::CTOR_LIST, &anon_tup, nullptr, nullptr}, nullptr},
        {{"T", kx::kNoTypeNumber, kx::CTOR_SET, &anon_ref, nullptr, nullptr}, nullptr},
        {{"T", kx::kNoTypeNumber, kx::CTOR_FF, &anon_int, &anon_tup, nullptr}, nullptr},
    };
    for (TypeTextCase& c : cases) {
        // Must be set before the evaluation, which reads it. The row outlives the call because the
        // loop refers to the array element and does not copy it.
        record_under_test = &c.record;
        testing::internal::CaptureStderr();
        Node* result = libkxevalstr("(type_text_under_test)");
        std::string errors = testing::internal::GetCapturedStderr();
        if (c.text == nullptr) {
            EXPECT_EQ(result, KX_NONE);
            EXPECT_NE(errors.find("\nerror: bad type\n"), std::string::npos) << errors;
        } else {
            ASSERT_NE(result, KX_NONE) << errors;
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result->second.text, c.text);
        }
    }
}

TEST_F(Notation, TextIsCutAtTheCapacityAndStaysTerminated) {
    Node* list = libkxevalstr("(quote (alpha beta gamma))");
    ASSERT_NE(list, KX_NONE);
    const std::string full = "< alpha  beta  gamma >\n";
    // The full text has 23 characters. Capacity 10 keeps 9 of them, "< alpha  "; capacity 23 loses
    // just the newline to the terminator; 24 is the first that holds everything.
    for (std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{10}, full.size(),
                                 full.size() + 1, full.size() + 5}) {
        std::vector<char> buffer(capacity + 8, 'Z');
        // The result is the length actually written, not the length the whole text would need.
        std::size_t length = kx::notation_to_buffer(buffer.data(), capacity, list);
        std::size_t expected = std::min(full.size(), capacity - 1);
        EXPECT_EQ(length, expected) << capacity;
        EXPECT_EQ(std::string(buffer.data()), full.substr(0, expected)) << capacity;
        // Index expected holds the terminator, so the check starts one past it and runs through
        // the 8 guard bytes beyond the capacity.
        for (std::size_t i = expected + 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'Z') << capacity;
    }
    char untouched[4] = {'Z', 'Z', 'Z', 'Z'};
    // With capacity 0 not even a terminator is written. The case stands outside the loop because
    // capacity - 1 would wrap around to a huge size.
    EXPECT_EQ(kx::notation_to_buffer(untouched, 0, list), 0u);
    EXPECT_EQ(untouched[0], 'Z');
}

TEST_F(Notation, HostBufferIsNeverOverrun) {
    // A text far longer than the buffer sexp2vel may assume.
    std::string long_text(3 * kx::kNotationBufferSize, 'q');
    Node* long_string = strsexp(long_text.c_str());
    std::vector<char> buffer(kx::kNotationBufferSize + 64, 'Z');
    // The return value is 0 although the text is cut, so a host cannot learn of the cut from it.
    EXPECT_EQ(sexp2vel(buffer.data(), long_string), 0);
    EXPECT_EQ(std::strlen(buffer.data()), kx::kNotationBufferSize - 1);
    // The 64 extra bytes lie past the size sexp2vel assumes, and a write beyond it would change
    // their filling.
    for (std::size_t i = kx::kNotationBufferSize; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'Z');
}

TEST_F(Notation, DeepNestingEndsInAnErrorNotACrash) {
    // Far deeper than the machine stack allows for a recursive walk. Built
    // without the stress collector and in large segments, so that building
    // does not collect once per level or per small segment.
    const int32_t saved_period = kx::gc_stress_period;
    const int32_t saved_allocate = kx::store_counters.allocate;
    kx::gc_stress_period = 0;
    kx::store_counters.allocate = 100000;
    // Keeps the growing structure reachable for the collector, since cons may collect on any
    // round.
    kx::Protected deep(nullptr);
    // Nests through the first field: each round makes a one-element list holding the previous one,
    // so 400000 rounds give 400000 levels. Long second chains would not nest at all.
    for (int i = 0; i < 400000; ++i) deep = kx::cons(deep.get(), nullptr);
    // Both settings are global to the interpreter and go back before the walk, so that the walk
    // and later tests run under the usual ones.
    kx::gc_stress_period = saved_period;
    kx::store_counters.allocate = saved_allocate;
    std::vector<char> buffer(kx::kNotationBufferSize + 16, 'Z');
    testing::internal::CaptureStderr();
    // The error is reported on stderr only; the call still returns 0 and leaves terminated text
    // behind.
    EXPECT_EQ(sexp2vel(buffer.data(), deep.get()), 0);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("\nerror: evaluation too deep\n"), std::string::npos) << errors.substr(0, 200);
    // Each level writes "< " before it descends, so the buffer fills on the way down and the text
    // is cut long before a closing bracket is reached.
    EXPECT_EQ(std::string(buffer.data(), 6), "< < < ");
    EXPECT_EQ(std::strlen(buffer.data()), kx::kNotationBufferSize - 1);
    EXPECT_EQ(buffer[kx::kNotationBufferSize], 'Z');
}

// Restores a node's kind on every exit path.
struct KindSwap {
    Node* node;
    int32_t saved;
    // The old kind is saved in the initializer list, before the body overwrites it.
    KindSwap(Node* n, int32_t kind) : node(n), saved(n->kind) { n->kind = kind; }
    ~KindSwap() { node->kind = saved; }
};

TEST_F(Notation, ErrorOutsideEvaluationStaysInside) {
    Node* list = libkxevalstr("(quote (1 2))");
    ASSERT_NE(list, KX_NONE);
    std::vector<char> buffer(kx::kNotationBufferSize, 'Z');
    testing::internal::CaptureStderr();
    {
        // Kind 11 is one the writer answers with "bad node type". The inner block ends the swap
        // right after the call, so the list is whole again before the interpreter evaluates
        // anything else.
        KindSwap bad(car(cdr(list)), 11);
        EXPECT_EQ(sexp2vel(buffer.data(), list), 0);
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("\nerror: bad node type\n"), std::string::npos) << errors;
    // The text up to the fault, the new line at the element's indentation included.
    EXPECT_STREQ(buffer.data(), "< 1  \n  ");
    // The interpreter goes on serving.
    EXPECT_EQ(notation_of_text("(quote (1 2))"), "< 1  2 >\n");
}

// Writes the notation of its argument with a bad kind planted in it.
char host_buffer[kx::kNotationBufferSize];
// Here sexp2vel runs inside an evaluation, so the error passes through it and ends at
// libkxevalstr, which returns KX_NONE. Outside an evaluation the same error stays within sexp2vel,
// which returns 0.
Node* sexp2vel_bad_prim(Node* args) {
    Node* list = arg_n(1, args, LIST);
    KindSwap bad(car(list), 11);
    sexp2vel(host_buffer, list);
    return nullptr;
}

Node* tuple_with_value(Node* args) {
    // The tagged value of the first argument, its underlying value replaced.
    Node* list = arg_n(1, args, LIST);
    Node* tagged = car(list);
    Node* saved = tagged->second.node;
    // Puts the second list element in place of the tuple's components while the tag stays, which
    // yields values the constructor was not asked to build: a number, or a list of some other
    // length.
    tagged->second.node = car(cdr(list));
    // A wrong value makes the write below leave by an error, so the old components are put back by
    // a destructor.
    struct Restore {
        Node* n;
        Node* v;
        ~Restore() { n->second.node = v; }
    } restore{tagged, saved};
    kx::notation_to_buffer(host_buffer, sizeof host_buffer, tagged);
    return nullptr;
}

TEST_F(Notation, ErrorInsideEvaluationReachesItsEntryPoint) {
    xlsubr("sexp2vel_bad", sexp2vel_bad_prim);
    xlsubr("tuple_with_value", tuple_with_value);
    ASSERT_NE(libkxevalstr("(deftype Duo TUP (p INT) (q INT))"), KX_NONE);
    // Duo has two components, so 7, a list of one and a list of three each fail to match it.
    const Case cases[] = {
        {"(sexp2vel_bad (quote (1 2)))", "bad node type"},
        {"(tuple_with_value (list (Duo 1 2) 7))", "type mismatch"},
        {"(tuple_with_value (list (Duo 1 2) (list 1)))", "type mismatch"},
        {"(tuple_with_value (list (Duo 1 2) (list 1 2 3)))", "type mismatch"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Node* result = libkxevalstr(c.expression);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, KX_NONE) << c.expression;
        EXPECT_NE(errors.find(std::string("\nerror: ") + c.text + "\n"), std::string::npos)
            << c.expression << errors;
    }
    // The tuple of the right size is written; the others stop at the fault.
    ASSERT_NE(libkxevalstr("(tuple_with_value (list (Duo 1 2) (list 3 4)))"), KX_NONE);
    // The buffer has static storage, so its text can still be read after the primitive has ended,
    // even when it ended in an error. Each call overwrites the text of the one before.
    EXPECT_STREQ(host_buffer, "\nDuo( \n   3 ,\n   4 )\n");
    libkxevalstr("(tuple_with_value (list (Duo 1 2) (list 1 2 3)))");
    // A comma follows the second component because a third value is still waiting; the mismatch is
    // raised only then. With two values the closing parenthesis stands there instead.
    EXPECT_STREQ(host_buffer, "\nDuo( \n   1 ,\n   2 ,");
}

// Writes its argument to a stream that refuses every byte: mode 0 the
// notation, 1 the display form, 2 the notation of a tuple whose second
// component has a kind of no notation (met only if the first is not checked).
Node* write_to_full(Node* args) {
    Node* value = arg_n(1, args, 0);
    Node* mode = arg_n(2, args, INT);
    FILE* full = std::fopen("/dev/full", "w");
    // The device opens normally and fails on writes. Returning null here would look like a
    // success, which is why the test probes for the device before it uses this primitive.
    if (full == nullptr) return nullptr;
    // Without buffering, a refused byte shows at the write itself. Otherwise such short texts
    // would wait in the buffer and fail only at fclose, after the writer had finished.
    std::setvbuf(full, nullptr, _IONBF, 0);
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{full};
    if (mode->first.value == 2) {
        // The first argument must be a tagged tuple, whose second field leads to the components.
        // The order of the two faults tells the cases apart: a checked first component gives
        // "write error", an unchecked one lets the walk reach "bad node type".
        KindSwap bad(car(cdr(value->second.node)), 11);
        kx::StreamSink sink(full);
        kx::write_notation(value, 0, false, sink);
    } else if (mode->first.value == 0) {
        kx::StreamSink sink(full);
        kx::write_notation(value, 0, false, sink);
    } else {
        kx::print_node(value, 1, full);
    }
    return nullptr;
}

TEST_F(Notation, StreamWritesAreVerified) {
    if (std::FILE* probe = std::fopen("/dev/full", "w")) {
        std::fclose(probe);
    } else {
        // Ends the test here, so the rows below never run without the device.
        GTEST_SKIP() << "no /dev/full";
    }
    xlsubr("write_to_full", write_to_full);
    ASSERT_NE(libkxevalstr("(deftype Wt SET INT)"), KX_NONE);
    ASSERT_NE(libkxevalstr("(deftype Wn STR)"), KX_NONE);
    ASSERT_NE(libkxevalstr("(deftype Wu TUP (s STR) (t STR))"), KX_NONE);
    struct StreamCase {
        const char* expression;
        bool fails;
    };
    // The outcome depends on what is written and in which mode: the list fails in mode 0, yet a
    // list in mode 1 passes although its bytes are refused too. A type's text fails in both modes.
    const StreamCase cases[] = {
        {"(write_to_full 5 0)", true},
        {"(write_to_full (quote a) 0)", true},
        {"(write_to_full () 0)", true},
        {"(write_to_full (quote (1)) 0)", true},
        {"(write_to_full \"s\" 0)", false},  // texts of strings are not verified
        {"(write_to_full Wt 0)", true},      // the type text is
        {"(write_to_full (Wu \"s\" \"t\") 2)", true},  // each tuple component is checked
        {"(write_to_full (Wn \"s\") 0)", true},        // and the closing parenthesis
        {"(write_to_full (quote (1 \"s\")) 1)", false},
        {"(write_to_full Wt 1)", true},
    };
    for (const StreamCase& c : cases) {
        testing::internal::CaptureStderr();
        Node* result = libkxevalstr(c.expression);
        std::string errors = testing::internal::GetCapturedStderr();
        if (c.fails) {
            EXPECT_EQ(result, KX_NONE) << c.expression;
            EXPECT_NE(errors.find("\nerror: write error\n"), std::string::npos) << c.expression << errors;
        } else {
            // The primitive returns null when nothing is reported, so success means only that the
            // result is not KX_NONE.
            EXPECT_NE(result, KX_NONE) << c.expression << errors;
        }
    }
}

}  // namespace
