// eval_fuzz.cpp - libFuzzer target: any text read and evaluated by
// libkxevalstr answers a value or a report, leaves the interpreter's stacks
// empty, and the interpreter goes on computing correctly.
//
// The interpreter is made safe first (see safe_interpreter.h); a text that
// runs long is ended by the interrupt after its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kowlix.h"
#include "safe_interpreter.h"
#include "store/store.h"
#include "target_harness.h"

namespace {

using fuzz::fault;

constexpr int kBudgetMs = 1000;
// Every this many inputs the store is collected and the known computations
// must give what they gave at start-up.
constexpr unsigned kCheckPeriod = 64;
constexpr char kErrorStart[] = "\nerror: ";

fuzz::Capture out, err;

// Computations of primitives only, which no text can redefine: sets,
// mappings, relations, sequences, comprehensions, quantifiers, closures,
// strings. Their evaluable text at start-up is what they must give again.
const char* const kKnownComputations[] = {
    "((lambda (n) (card (union (set (rem x 7) (from x (inseg n))) (makeset 'a \"b\")))) 60)",
    "(let ((m (makeff (1 2) (3 4)))) (list (ap m 3) (dom m) (ran m)))",
    "(seq (list x y) (from x (inseg 12)) (from y (makeset 2 3) (equal (rem x y) 0)))",
    "(let ((r (makerel (1 2) (2 3) (3 1)))) (list (dom r) (ran r) (card r)))",
    "(reverse (append (list 1 \"two\" 'three) (makeseq (makeset 4 5))))",
    "(strcat (itoa (mul 6 7)) (symstr 'fz))",
    "(list (ALL x (inseg 20) (lt x 21)) (EXIST x (inseg 20) (equal x 13)))",
    "(((lambda (k) (lambda (v) (list k v))) 'key) (makeset 1 2))",
};
std::vector<std::string> known_texts;

std::string evaluable_text(Node* value) {
    static char text[10000];
    sexp2str(text, value);
    return text;
}

// Between two evaluations nothing of the last one may be left on the
// protection, binding or parameter stacks.
void expect_stacks_empty(const char* after) {
    if (kx::protect_top != nullptr) fault("the protection stack is not empty", after);
    if (!kx::binding_stack().empty()) fault("the binding stack is not empty", after);
    if (!kx::param_stack().empty()) fault("the parameter stack is not empty", after);
}

// A value with no report, or KX_NONE with exactly one report at the start
// of what the evaluation wrote on standard error.
Node* evaluate(const char* text) {
    out.clear();
    err.clear();
    Node* value = libkxevalstr(text);
    const std::string reported = err.text();
    if (value == KX_NONE) {
        if (reported.rfind(kErrorStart, 0) != 0) fault("failed without a report", reported);
    } else if (!reported.empty()) {
        fault("answered a value after a report", reported);
    }
    return value;
}

Node* evaluate_known(const char* text) {
    Node* value = evaluate(text);
    if (value == KX_NONE) fault("a known computation failed", text);
    expect_stacks_empty(text);
    return value;
}

void expect_known_results() {
    evaluate_known("(gc)");
    for (std::size_t i = 0; i < known_texts.size(); ++i) {
        const std::string text = evaluable_text(evaluate_known(kKnownComputations[i]));
        if (text != known_texts[i]) fault("a known computation changed its result", kKnownComputations[i] + (": " + text));
    }
}

// Names an input only mentioned, left with no value, move from the symbol
// list to a chain of their own: the reader enters every name it meets, and
// every lookup runs down the symbol list. The chain keeps them alive, since
// program text and type records may still point at them.
Node* set_aside_head = nullptr;
Node* set_aside_tail = nullptr;

void set_aside_unbound_symbols(Node* list_before_input) {
    Node** link = &kx::oblist_symbol->second.node;
    while (*link != list_before_input) {
        Node* cell = *link;
        if (cell == nullptr) fault("the symbol list lost what it held before the input");
        // Every walk of the list takes each cell's element for a symbol.
        if (kx::car(cell) == nullptr || kx::car(cell)->kind != KX_SYM) fault("a cell of the symbol list holds no symbol");
        if (kx::symbol_value(kx::car(cell)) != nullptr) {
            link = &cell->second.node;
            continue;
        }
        *link = kx::cdr(cell);
        cell->second.node = nullptr;
        set_aside_tail->second.node = cell;
        set_aside_tail = cell;
    }
    // Interning goes through an index of the list: it must forget them too.
    kx::rebuild_symbol_index();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_with_captured_output("eval_fuzz", out, err);
    fuzz::install_interrupt_budget();
    // The store grows as under kx and the bridge: collections stay
    // proportional to allocation while what the inputs defined piles up.
    // Under the collector stress mode every allocation collects anyway, and
    // roomy growth would add a segment of a few cells at nearly each one.
    if (std::getenv("KOWLIX_GC_STRESS") == nullptr) kxStoreGrowth(KX_GROWTH_ROOMY);
    if (libkxinit(0, nullptr) != 1) fault("start-up failed");
    fuzz::make_interpreter_safe();
    for (const char* computation : kKnownComputations)
        known_texts.push_back(evaluable_text(evaluate_known(computation)));
    set_aside_head = set_aside_tail = l1sexp(nullptr);
    if (kxKeep(set_aside_head) != 1) fault("cannot hold the chain of set-aside symbols");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static unsigned inputs = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Node* const list_before_input = kx::oblist_symbol->second.node;
    fuzz::arm_interrupt(kBudgetMs);
    evaluate(text.c_str());
    fuzz::disarm_interrupt();
    expect_stacks_empty("the input");
    set_aside_unbound_symbols(list_before_input);
    // mul is a system name: no text can change it.
    Node* product = evaluate_known("(mul 12 12)");
    if (product == nullptr || product->kind != KX_INT || product->first.value != 144)
        fault("the interpreter stopped computing", evaluable_text(product));
    if (++inputs % kCheckPeriod == 0) expect_known_results();
    return 0;
}
