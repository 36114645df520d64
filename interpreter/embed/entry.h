// entry.h - the recovery point shared by every evaluation entry point.
#pragma once

#include "eval/error.h"
#include "kowlix.h"

namespace kx {

// Binding-stack entry below which an error does not unwind: null for the
// outermost entry point, the outer evaluation's top for a nested one.
Node* entry_binding_floor();

// Runs body as an evaluation entry point: the dynamic stacks start empty (or,
// when an evaluation is already running, the outer evaluation's are kept
// safe and restored), and an error returns KX_NONE instead of unwinding further.
template <class Body>
Node* run_entry(Body body);

class EntryScope {
public:
    EntryScope();
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
private:
    Node* saved_protect_;
    Node* saved_bindings_;
    Node* saved_floor_;
    Node* saved_params_;
    int saved_depth_;
    bool nested_;
};

template <class Body>
Node* run_entry(Body body) {
    EntryScope scope;
    try {
        return body();
    } catch (const RaisedError&) {
        return KX_NONE;
    }
}

}  // namespace kx
