// state_load_fuzz.cpp - libFuzzer target: LOAD of any file either restarts or
// fails with a report, and the interpreter goes on working on what it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kowlix.h"
#include "store/store.h"
#include "target_harness.h"

namespace {

constexpr char kLoaded[] = "\nload process completed, state reinitialized\n";
constexpr char kErrorStart[] = "\nerror: ";
// Every this many inputs the state is saved and loaded again, then replaced
// by a known one that must work exactly.
constexpr unsigned kRoundTripPeriod = 32;
// Bounds the walk over the loaded state: a few hundred evaluations an input.
constexpr std::size_t kMaxValues = 48;
constexpr std::size_t kMaxTypes = 6;

using fuzz::fault;

std::string dir;
std::string input_path, saved_path, baseline_path;

// What the interpreter writes, emptied before each evaluation whose output
// is checked.
fuzz::Capture out, err;

void clear_captures() {
    out.clear();
    err.clear();
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

Node* eval(const std::string& text) { return libkxevalstr(text.c_str()); }

void expect_int(const std::string& text, int32_t value) {
    Node* result = eval(text);
    if (result == KX_NONE || result == nullptr || result->kind != KX_INT || result->first.value != value)
        fault("wrong value", text);
}

void expect_symbol(const std::string& text) {
    Node* result = eval(text);
    if (result == KX_NONE || result == nullptr || result->kind != KX_SYM) fault("no symbol", text);
}

// A LOAD answers KX_NONE, with the announcement and no report when it read
// the file, with a report and nothing else when it refused it.
bool load(const std::string& path) {
    clear_captures();
    if (eval("(LOAD " + quoted(path) + ")") != KX_NONE) fault("LOAD gave a value");
    const std::string written = out.text();
    const std::string reported = err.text();
    if (written == kLoaded && reported.empty()) return true;
    if (written.empty() && reported.rfind(kErrorStart, 0) == 0) return false;
    fault("LOAD wrote neither the announcement nor a report", written + reported);
}

// SAVE answers nil, or fails with a report.
bool save(const std::string& path) {
    clear_captures();
    Node* result = eval("(SAVE " + quoted(path) + ")");
    const std::string reported = err.text();
    if (result == nullptr && reported.empty()) return true;
    if (result == KX_NONE && reported.rfind(kErrorStart, 0) == 0) return false;
    fault("SAVE answered neither nil nor a report", reported);
}

// The primitives' symbols, looked up once: they belong to start-up, which
// LOAD never drops, and a lookup runs down the whole symbol list.
struct Primitives {
    Node* quote;
    Node* print;
    Node* pp;
    Node* equal;
    Node* type;
    Node* is;
    Node* gettype;
    Node* deffield;
    Node* getc;
    Node* fputs;
    Node* fclose;
};
Primitives prim;

Node* quote(Node* value) { return l2sexp(prim.quote, value); }

// Uses every value the file left in a symbol the way a program would look at
// it: written, displayed, compared, typed, as evaluable text; and the types
// and labels it defined: on those values, and as constructors. Errors are
// fine, faults are not.
void exercise_loaded_state() {
    std::vector<Node*> values, types, labels;
    for (Node* c = kx::oblist_symbol->second.node; c != nullptr && c != kx::system_symbols; c = kx::cdr(c)) {
        Node* symbol = kx::car(c);
        Node* value = kx::symbol_value(symbol);
        if (value == nullptr) continue;
        if ((value->kind == KX_TYPE || value->kind == KX_MACTYPE) && types.size() < kMaxTypes) types.push_back(symbol);
        if (value->kind == KX_LABEL && labels.size() < kMaxTypes) labels.push_back(symbol);
        if (values.size() < kMaxValues) values.push_back(value);
    }
    // The symbols stay in the list, so their values outlive these evaluations.
    static char text[16384];
    Node* previous = nullptr;
    for (Node* value : values) {
        libkxeval(l2sexp(prim.print, quote(value)));
        libkxeval(l2sexp(prim.pp, quote(value)));
        libkxeval(l3sexp(prim.equal, quote(value), quote(previous)));
        previous = value;
        Node* type_name = libkxeval(l2sexp(prim.type, quote(value)));
        if (type_name != KX_NONE && type_name != nullptr && type_name->kind == KX_SYM)
            libkxeval(l3sexp(prim.is, type_name, quote(value)));
        sexp2str(text, value);
        if (value->kind == KX_FPTR) {
            // A handle read from a file is closed.
            libkxeval(l2sexp(prim.getc, quote(value)));
            libkxeval(l3sexp(prim.fputs, strsexp("x"), quote(value)));
            libkxeval(l2sexp(prim.fclose, quote(value)));
        }
        if (value->kind < KX_TAGGED_FIRST) continue;
        for (Node* type : types) {
            libkxeval(l3sexp(prim.is, type, quote(value)));
            libkxeval(l2sexp(type, quote(value)));
        }
        for (Node* label : labels) {
            libkxeval(l2sexp(label, quote(value)));
            libkxeval(l4sexp(prim.deffield, quote(value), label, l2sexp(label, quote(value))));
        }
    }
    for (Node* type : types) {
        libkxeval(l2sexp(prim.gettype, quote(type)));
        libkxeval(l2sexp(type, intsexp(1)));
        libkxeval(l3sexp(type, intsexp(1), strsexp("s")));
    }
    // Definitions go through the registers ops and obs, which the file set.
    eval("(def fz_value (list 1 2))");
    eval("(def fz_fun lambda (x) x)");
    eval("(print (list ops obs))");
}

// The state is saved as it stands (a state SAVE wrote must LOAD), then the
// known state comes back and everything in it works, a host's primitive and
// a new type too, across a SAVE and LOAD of its own.
Node* host_primitive(Node*) { return intsexp(42); }

void round_trip() {
    if (save(saved_path) && !load(saved_path)) fault("a state that SAVE wrote did not LOAD");
    eval("(gc)");
    // A host's primitive stays across LOAD (a file may have taken its name:
    // it is defined again first).
    xlsubr("fz_host", host_primitive);
    if (!load(baseline_path)) fault("the known state did not LOAD");
    for (int pass = 0; pass < 2; ++pass) {
        expect_int("(fz_host)", 42);
        expect_int("(fz_f 2)", 3);
        expect_int("(fa fz_t)", 7);
        expect_int("(card fz_s)", 3);
        expect_symbol("(deftype FzQ TUP (qa INT) (qb STR))");
        expect_int("(qa (FzQ 9 \"x\"))", 9);
        expect_int("(hd (sort (list 3 1 2)))", 1);  // the prelude's sort
        if (pass == 0 && (!save(saved_path) || !load(saved_path))) fault("the known state did not go round");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_harness("state_load_fuzz");
    dir = fuzz::make_private_directory("kx_state_fuzz");
    input_path = dir + "/input";
    saved_path = dir + "/saved";
    baseline_path = dir + "/known";
    out.open(dir + "/out");
    err.open(dir + "/err");
    fuzz::capture_interpreter_output(out, err);

    if (libkxinit(0, nullptr) != 1) fault("start-up failed");
    prim = {xlenter("quote"), xlenter("print"), xlenter("pp"), xlenter("equal"),
            xlenter("type"), xlenter("is"), xlenter("gettype"), xlenter("deffield"),
            xlenter("getc"), xlenter("fputs"), xlenter("fclose")};
    expect_symbol("(def fz_f lambda (x) (add x 1))");
    expect_symbol("(deftype FzP TUP (fa INT) (fb STR))");
    expect_symbol("(def fz_t (FzP 7 \"s\"))");
    expect_symbol("(def fz_s (makeset 3 1 2))");
    if (!save(baseline_path)) fault("the known state was not saved", err.text());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static unsigned inputs = 0;
    FILE* file = std::fopen(input_path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        fault("cannot write the input file");

    load(input_path);
    exercise_loaded_state();
    expect_int("(add 1 2)", 3);
    if (++inputs % kRoundTripPeriod == 0) round_trip();
    // What the input made and dropped goes now: an input that ends with more
    // blocks allocated than released costs a leak check.
    eval("(gc)");
    return 0;
}
