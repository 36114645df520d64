// primitive_table.h - a module's primitives as a table of rows.
#pragma once

#include <cstddef>

#include "eval/binders.h"
#include "store/store.h"

namespace kx {

// No upper bound on the number of arguments.
constexpr int kMany = -1;

// The numbers of arguments a primitive accepts: a call with fewer or more
// always fails (max kMany: any number from min on). Forms whose count
// depends on an argument (def with lambda) give the widest range here.
struct ArgCount {
    int min;
    int max;
    bool accepts(int n) const { return n >= min && (max == kMany || n <= max); }
};

// One primitive: its name, its routine, the argument counts it accepts,
// and, for a form that binds variables, the shape the renaming and capture
// walks give it.
struct PrimitiveRow {
    const char* name;
    Subr routine;
    ArgCount args;
    BinderShape binds = BinderShape::None;
};

// Registers the rows in their order (each with xlenter's place in the
// symbol list), declares the binders among them and keeps their argument
// counts.
void register_rows(const PrimitiveRow* rows, std::size_t count);

template <std::size_t N>
void register_rows(const PrimitiveRow (&rows)[N]) {
    register_rows(rows, N);
}

// The argument counts of the primitive registered under this name, or null
// when the name has no row or its routine is not the row's (a host may have
// put a primitive of its own under a name start-up did not take).
const ArgCount* primitive_arg_count(const char* name, Subr routine);

}  // namespace kx
