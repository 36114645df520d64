// define.h - definitions, renaming of bound variables and parameter capture.
#pragma once

#include <vector>

#include "kowlix.h"

namespace kx {

// In place: replaces free uses of the listed symbols (and every variable
// bound inside the expression) by blank-prefixed symbols.
void rename_bound(Node* rename_list, Node** expression);
// Replaces free uses of the innermost call's parameters by their values.
void capture_params(Node** expression);
// A copy of the LIST structure of an expression; other nodes are shared.
Node* copy_tree(Node* expression);

// Shadows, for its lifetime, the records of the innermost call's parameters
// named like the given formals (kind lowered by one, raised on every exit).
class ShadowParams {
public:
    explicit ShadowParams(Node* formals);
    ~ShadowParams();
    ShadowParams(const ShadowParams&) = delete;
    ShadowParams& operator=(const ShadowParams&) = delete;
private:
    std::vector<Node*> lowered_;
};

// The definition registers `ops` and `obs`.
extern Node* sym_ops;
extern Node* sym_obs;
extern Node* sym_from;
void record_definition(const char* name, Node* add_register, Node* remove_register);
void forget_definition(const char* name);

}  // namespace kx
