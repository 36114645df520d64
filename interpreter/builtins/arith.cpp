// arith.cpp - integer arithmetic, `min`/`max` over integers or strings, and
// the pseudo-random generator.
#include "builtins/arith.h"

#include <cstdint>
#include <ctime>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "store/equality.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

uint32_t rand_state = 0;

namespace {

constexpr int32_t kMinInt = INT32_MIN;

// The two integer operands of a binary primitive: a, then b, then the
// surplus check.
struct IntOperands {
    int32_t a;
    int32_t b;
};

IntOperands int_operands(Node* args) {
    ArgCursor arg(args);
    const int32_t a = arg.eval_int();
    const int32_t b = arg.eval_int();
    arg.end();
    return {a, b};
}

// Sums, differences and products keep their low 32 bits: computed unsigned,
// where wrapping is defined, then read back as two's complement.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t bits(int32_t v) { return static_cast<uint32_t>(v); }

Node* prim_add(Node* args) {
    IntOperands o = int_operands(args);
    return make_int(wrap(bits(o.a) + bits(o.b)));
}

Node* prim_sub(Node* args) {
    IntOperands o = int_operands(args);
    return make_int(wrap(bits(o.a) - bits(o.b)));
}

Node* prim_mul(Node* args) {
    IntOperands o = int_operands(args);
    return make_int(wrap(bits(o.a) * bits(o.b)));
}

// The one quotient that does not fit, -2147483648 / -1, wraps like the
// other operations: quotient -2147483648, remainder 0.
Node* prim_div(Node* args) {
    IntOperands o = int_operands(args);
    if (o.b == 0) raise_error("division by zero");
    if (o.a == kMinInt && o.b == -1) return make_int(kMinInt);
    return make_int(o.a / o.b);
}

Node* prim_rem(Node* args) {
    IntOperands o = int_operands(args);
    if (o.b == 0) raise_error("division by zero");
    if (o.b == -1) return make_int(0);
    return make_int(o.a % o.b);
}

Node* prim_abs(Node* args) {
    ArgCursor arg(args);
    const int32_t n = arg.eval_int();
    arg.end();
    return make_int(n < 0 ? wrap(0u - bits(n)) : n);
}

// Shared walk of `min` and `max`: want_smaller picks the direction. Every
// argument is checked as it comes, against the kind of the first; a tie
// keeps the earlier one.
Node* extremum(Node* args, bool want_smaller, const char* first_message) {
    ArgCursor arg(args);
    Protected choice(arg.eval());
    if (choice.get() == nullptr || (choice->kind != INT && choice->kind != STR))
        raise_error(first_message);
    const int32_t kind = choice->kind;
    while (arg.more()) {
        Node* next = arg.eval();
        if (next == nullptr || next->kind != kind) raise_error("bad argument type");
        const int order = compare_ordered(next, choice.get());
        if (want_smaller ? order < 0 : order > 0) choice = next;
    }
    return choice.get();
}

Node* prim_min(Node* args) { return extremum(args, true, "min bad argument type"); }
Node* prim_max(Node* args) { return extremum(args, false, "bad argument type"); }

Node* prim_rand(Node* args) {
    ArgCursor arg(args);
    const int32_t n = arg.eval_int();
    arg.end();
    Node* result = make_int(0);
    if (rand_state == 0) rand_state = static_cast<uint32_t>(std::time(nullptr));
    if (n == 0) return result;
    rand_state = rand_state * 214013u + 2531011u;
    int32_t drawn = static_cast<int32_t>((rand_state >> 16) & 32767u);
    // The remainder keeps the sign of the drawn number, so it lies in
    // 0 .. |n|-1 whatever the sign of n (and -1 cannot overflow here).
    result->first.value = drawn % n;
    return result;
}

const PrimitiveRow kArith[] = {
    {"add", prim_add, {2, 2}},
    {"sub", prim_sub, {2, 2}},
    {"mul", prim_mul, {2, 2}},
    {"div", prim_div, {2, 2}},
    {"rem", prim_rem, {2, 2}},
    {"min", prim_min, {1, kMany}},
    {"max", prim_max, {1, kMany}},
    {"abs", prim_abs, {1, 1}},
    {"rand", prim_rand, {1, 1}},
};

}  // namespace

void register_arith() {
    register_rows(kArith);
}

}  // namespace kx
