// type_prims.h - the primitives of the type module and its special symbols.
#pragma once

#include "kowlix.h"

namespace kx {


Node* prim_deftype(Node* args);
Node* prim_is(Node* args);
Node* prim_mactype(Node* args);
Node* prim_ignlab(Node* args);
Node* prim_gettype(Node* args);
Node* prim_deffield(Node* args);
Node* prim_tplus(Node* args);

}  // namespace kx
