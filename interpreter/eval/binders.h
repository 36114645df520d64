// binders.h - the binding forms: which primitives bind variables, and how.
//
// The renaming and capture walks must know every form that brings variables
// into scope. A binder declares its shape where it is registered, so a
// binding form added later is walked as one without touching the walks.
#pragma once

#include "store/store.h"

namespace kx {

enum class BinderShape {
    None,
    Let,            // (let ((v e)...) body...)
    Lambda,         // (lambda (v...) body)
    Quantifier,     // (Q v collection body)
    Ff,             // (ff v collection e [p])
    Foreach,        // (foreach v collection body...)
    Comprehension,  // (op e (from v collection [filter])...)
};

// Records that a form headed by symbol binds with the given shape.
void declare_binder(Node* symbol, BinderShape shape);
// The shape of a form with this head (None for anything but a declared symbol).
BinderShape binder_shape(const Node* head);
// Forgets every declaration (a new start-up makes new symbols).
void reset_binders();

// One clause (from variable collection [filter]) of a comprehension, taken
// apart step by step, so that a caller can evaluate between the steps and
// the first fault met decides the message.
class FromClause {
public:
    // A clause fetched as a LIST: headed by the symbol `from` ("invalid
    // argument"), then a symbol ("bad argument type").
    explicit FromClause(Node* clause);
    Node** variable() { return variable_; }
    // The collection's slot; "too few arguments" when it is missing.
    Node** collection();
    // The filter's slot, or null when there is none; "too many arguments"
    // after it. Called after collection().
    Node** filter();

private:
    Node** variable_;
    Node* rest_;
};

// The symbol `from`, entered by the definitions module's registration.
extern Node* sym_from;

}  // namespace kx
