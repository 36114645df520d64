// define.h - definitions, renaming of bound variables and parameter capture.
#pragma once

#include <vector>

#include "store/store.h"

namespace kx {

// In place: replaces free uses of the listed symbols (and every variable
// bound inside the expression) by blank-prefixed symbols.
void rename_bound(Node* rename_list, Node** expression);
// Replaces free uses of the innermost call's parameters by their values.
void capture_params(Node** expression);
// A copy of the LIST structure of an expression; other nodes are shared.
Node* copy_tree(Node* expression);

// Shadows, for its lifetime, the entries of the innermost call's parameters
// named like the given symbols (hidden from capture until every exit).
class ShadowParams {
public:
    ShadowParams();
    explicit ShadowParams(Node* formals);  // each symbol of a formal list
    ~ShadowParams();
    void shadow(Node* symbol);
    ShadowParams(const ShadowParams&) = delete;
    ShadowParams& operator=(const ShadowParams&) = delete;
private:
    std::size_t base_;  // the shadowed formals when it began
};

// The definition registers `ops` and `obs`.
extern Node* sym_ops;
extern Node* sym_obs;
// Empties both registers, entering their symbols (the definitions module's
// registration).
void reset_definition_registers();
void record_definition(const char* name, Node* add_register, Node* remove_register);
// The same for the symbol a def names (its listed symbol is found without a
// lookup unless it is detached).
void record_definition(Node* sym, Node* add_register, Node* remove_register);
// The same for a def of a value: the name goes into obs, out of ops.
void record_value_definition(Node* sym);
void forget_definition(const char* name);

// The rest of a lambda form, (formals body), made into a FUN: renames the
// form in place the first time, and captures the running call's parameters.
Node* make_function(Node* rest);

}  // namespace kx
