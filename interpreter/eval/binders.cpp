// binders.cpp - the table of binding forms and the grammar of a from clause.
#include "eval/binders.h"

#include "eval/args.h"
#include "store/raise.h"

namespace kx {

Node* sym_from = nullptr;

namespace {

struct Binder {
    const Node* symbol;
    BinderShape shape;
};

// Few binders exist, and a lookup by identity over a handful of entries is
// cheaper than any name comparison.
constexpr int kMaxBinders = 16;
Binder binders[kMaxBinders];
int binder_count = 0;

}  // namespace

void declare_binder(Node* symbol, BinderShape shape) {
    if (symbol == nullptr || shape == BinderShape::None) return;
    for (int i = 0; i < binder_count; ++i) {
        if (binders[i].symbol == symbol) {
            binders[i].shape = shape;
            return;
        }
    }
    if (binder_count == kMaxBinders) raise_error("too many binding forms");
    binders[binder_count++] = Binder{symbol, shape};
}

BinderShape binder_shape(const Node* head) {
    if (head == nullptr || head->kind != SYM) return BinderShape::None;
    for (int i = 0; i < binder_count; ++i)
        if (binders[i].symbol == head) return binders[i].shape;
    return BinderShape::None;
}

void reset_binders() { binder_count = 0; }

FromClause::FromClause(Node* clause) : rest_(clause) {
    ArgCursor parts(clause);
    if (parts.fetch(SYM) != sym_from) raise_error("invalid argument");
    // A clause that ends after `from` has no variable cell to point at.
    if (parts.rest() == nullptr) raise_error("too few arguments");
    variable_ = &parts.rest()->first.node;
    parts.fetch(SYM);
    rest_ = parts.rest();
}

Node** FromClause::collection() {
    if (rest_ == nullptr) raise_error("too few arguments");
    Node** slot = &rest_->first.node;
    rest_ = rest_->second.node;
    return slot;
}

Node** FromClause::filter() {
    if (rest_ == nullptr) return nullptr;
    Node** slot = &rest_->first.node;
    no_more_args(rest_->second.node);
    return slot;
}

}  // namespace kx
