// args.h - argument access for primitives: fetch, evaluate, test, left to right.
#pragma once

#include "kowlix.h"

namespace kx {

// Kind test: LIST, SET, REL and FF accept the empty collection; every other
// kind needs a node of exactly that kind. Tagged values fail every test.
bool kind_matches(Node* value, int32_t kind);

Node* next_arg(Node** rest);                       // "too few arguments"
Node* typed_arg(int32_t kind, Node** rest);        // + "bad argument type"
Node* eval_arg(Node** rest);                       // evaluated
Node* typed_eval_arg(int32_t kind, Node** rest);   // evaluated + kind test
Node* eval_plain_arg(Node** rest);                 // evaluated, tags stripped
void no_more_args(Node* rest);                     // "too many arguments"

}  // namespace kx
