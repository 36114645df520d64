// primitive_table.h - a module's primitives as a table of rows.
#pragma once

#include <cstddef>

#include "eval/binders.h"
#include "store/store.h"

namespace kx {

// One primitive: its name, its routine, and, for a form that binds
// variables, the shape the renaming and capture walks give it.
struct PrimitiveRow {
    const char* name;
    Subr routine;
    BinderShape binds = BinderShape::None;
};

// Registers the rows in their order (each with xlenter's place in the
// symbol list) and declares the binders among them.
void register_rows(const PrimitiveRow* rows, std::size_t count);

template <std::size_t N>
void register_rows(const PrimitiveRow (&rows)[N]) {
    register_rows(rows, N);
}

}  // namespace kx
