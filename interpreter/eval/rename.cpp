// rename.cpp - the renaming walk, the capture walk and copy_tree.
//
// Both walks share one description of the binding forms (which slots hold
// variables, in what order they come into scope). They differ in what a
// symbol becomes and in what a variable coming into scope does: the renaming
// walk gives it a blank-prefixed name and renames its free uses; the capture
// walk hides the innermost call's parameter of the same name from capture.
#include <cstring>
#include <vector>

#include "eval/args.h"
#include "eval/binders.h"
#include "eval/define.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

inline bool is_list_cell(Node* n) { return n != nullptr && n->kind == LIST; }

inline bool is_symbol(Node* n) { return n != nullptr && n->kind == SYM; }

// Number of LIST cells from n on: the walks see program text, where a form's
// cells are LIST cells and anything else ends the form.
int list_cell_count(Node* n) {
    int count = 0;
    for (; is_list_cell(n); n = cdr(n)) ++count;
    return count;
}

// The walk shared by both visitors. V provides symbol(Node** slot) and a
// Scope type (constructed per binding form, bind(Node** slot) per variable,
// undone by its destructor).
template <class V>
void walk(V& v, Node** slot) {
    check_stack();
    Node* x = *slot;
    if (x == nullptr) return;
    if (x->kind == SYM) {
        v.symbol(slot);
        return;
    }
    if (x->kind != LIST) return;

    const BinderShape form = binder_shape(car(x));
    if (form == BinderShape::None) {
        for (Node* c = x; is_list_cell(c); c = cdr(c)) walk(v, &c->first.node);
        return;
    }

    typename V::Scope scope(v);
    Node* rest = cdr(x);
    switch (form) {
    case BinderShape::Let: {
        if (!is_list_cell(rest)) raise_error("invalid argument");
        Node* bindings = car(rest);
        if (bindings != nullptr && bindings->kind != LIST) raise_error("invalid argument");
        for (Node* b = bindings; is_list_cell(b); b = cdr(b)) {
            Node* binding = car(b);
            if (!is_list_cell(binding) || list_cell_count(binding) != 2 || !is_symbol(car(binding)))
                raise_error("invalid argument");
            scope.bind(&binding->first.node);
            walk(v, &cdr(binding)->first.node);
        }
        for (Node* c = cdr(rest); is_list_cell(c); c = cdr(c)) walk(v, &c->first.node);
        break;
    }
    case BinderShape::Lambda: {
        if (list_cell_count(rest) != 2) raise_error("invalid argument");
        Node* formals = car(rest);
        if (formals != nullptr && formals->kind != LIST) raise_error("invalid argument");
        for (Node* f = formals; is_list_cell(f); f = cdr(f))
            if (!is_symbol(car(f))) raise_error("invalid argument");
        for (Node* f = formals; is_list_cell(f); f = cdr(f)) scope.bind(&f->first.node);
        walk(v, &cdr(rest)->first.node);
        break;
    }
    case BinderShape::Quantifier:
    case BinderShape::Ff:
    case BinderShape::Foreach: {
        const int n = list_cell_count(rest);
        const bool shaped = form == BinderShape::Quantifier ? n == 3
                            : form == BinderShape::Ff       ? (n == 3 || n == 4)
                                                     : n >= 2;
        if (!shaped || !is_symbol(car(rest))) raise_error("invalid argument");
        Node* collection = cdr(rest);
        walk(v, &collection->first.node);
        scope.bind(&rest->first.node);
        for (Node* c = cdr(collection); is_list_cell(c); c = cdr(c)) walk(v, &c->first.node);
        break;
    }
    case BinderShape::Comprehension: {
        if (list_cell_count(rest) < 2) raise_error("invalid argument");
        ArgCursor clauses(cdr(rest));
        while (clauses.more()) {
            FromClause clause(clauses.fetch(LIST));
            Node** collection = clause.collection();
            Node** filter = clause.filter();
            walk(v, collection);
            scope.bind(clause.variable());
            if (filter != nullptr) walk(v, filter);
        }
        walk(v, &rest->first.node);
        break;
    }
    case BinderShape::None:
        break;
    }
}

// Renaming: the rename list holds the unprefixed symbols in scope.
struct RenameVisitor {
    Protected list;

    bool listed(Node* sym) const {
        for (Node* c = list.get(); c != nullptr; c = cdr(c))
            if (car(c) == sym) return true;
        return false;
    }
    void symbol(Node** slot) {
        if (!listed(*slot)) return;
        *slot = blank_prefixed(*slot);
        note_value_changed();
    }

    struct Scope {
        RenameVisitor& v;
        Node* saved;
        explicit Scope(RenameVisitor& visitor) : v(visitor), saved(visitor.list.get()) {}
        ~Scope() { v.list = saved; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // A variable renamed by an earlier walk already has its final name
        // and its uses are renamed with it; prefixing again would only grow it.
        void bind(Node** slot) {
            Node* sym = *slot;
            if (name_is_blank_prefixed(symbol_name(sym))) return;
            v.list = cons(sym, v.list.get());
            *slot = blank_prefixed(sym);
            note_value_changed();
        }
    };
};

// Capture: the parameters of the innermost call, matched by name; the
// formal's symbol, or null.
Node* innermost_formal(const char* name) {
    if (param_stack().empty()) return nullptr;
    for (Node* f = param_stack().back(); is_list_cell(f); f = cdr(f)) {
        Node* formal = car(f);
        if (is_symbol(formal) && std::strcmp(symbol_name(formal), name) == 0) return formal;
    }
    return nullptr;
}

// The formals hidden from capture by the binding forms around the lambda
// being made, innermost last; each ShadowParams cuts it back to where it began.
std::vector<const Node*> shadowed_formals;

bool is_shadowed(const Node* formal) {
    for (const Node* s : shadowed_formals)
        if (s == formal) return true;
    return false;
}

struct CaptureVisitor {
    // A visible parameter is replaced by its current value: the value the
    // running call bound, unless a binding form around this lambda (a let,
    // a comprehension) has rebound the same renamed variable since.
    void symbol(Node** slot) {
        const Node* formal = innermost_formal(symbol_name(*slot));
        if (formal == nullptr || is_shadowed(formal)) return;
        *slot = symbol_value(*slot);
        note_value_changed();
    }

    struct Scope {
        ShadowParams shadowed;
        explicit Scope(CaptureVisitor&) {}
        void bind(Node** slot) { shadowed.shadow(*slot); }
    };
};

}  // namespace

void rename_bound(Node* rename_list, Node** expression) {
    RenameVisitor v;
    v.list = rename_list;
    walk(v, expression);
}

void capture_params(Node** expression) {
    CaptureVisitor v;
    walk(v, expression);
}

ShadowParams::ShadowParams() : base_(shadowed_formals.size()) {}

ShadowParams::ShadowParams(Node* formals) : base_(shadowed_formals.size()) {
    for (Node* f = formals; is_list_cell(f); f = cdr(f))
        if (is_symbol(car(f))) shadow(car(f));
}

void ShadowParams::shadow(Node* symbol) {
    const Node* formal = innermost_formal(symbol_name(symbol));
    if (formal != nullptr) shadowed_formals.push_back(formal);
}

ShadowParams::~ShadowParams() { shadowed_formals.resize(base_); }

Node* copy_tree(Node* expression) {
    check_stack();
    if (!is_list_cell(expression)) return expression;
    ChainBuilder copy;
    Node* c = expression;
    for (; is_list_cell(c); c = cdr(c)) {
        Protected element(copy_tree(car(c)));
        copy.append(element.get(), LIST);
    }
    if (c != nullptr) copy.tail()->second.node = c;  // a non-chain tail is shared
    return copy.head();
}

}  // namespace kx
