// type_check.cpp - type membership, tagging, and the primitives is and ignlab.
#include <cstring>

#include "store/equality.h"
#include "eval/args.h"
#include "store/raise.h"
#include "eval/eval.h"
#include "types/type_parse.h"
#include "store/store.h"
#include "types/type_prims.h"

namespace kx {

namespace {

// The ALT records entered for the same value on the way down. Meeting one of
// them again means the alternatives close on themselves through named types:
// the value does not belong (no element has been consumed in between).
struct AltTrail {
    const TypeRecord* record;
    const AltTrail* up;
};

bool on_trail(const AltTrail* trail, const TypeRecord* record) {
    for (; trail != nullptr; trail = trail->up) {
        if (trail->record == record) return true;
    }
    return false;
}

bool member(Node* v, TypeRecord* t, const AltTrail* trail);

bool any_alternative(Node* v, TypeRecord* alt, bool named_only, const AltTrail* trail) {
    if (on_trail(trail, alt)) return false;
    const AltTrail here{alt, trail};
    for (auto* e = static_cast<AltEntry*>(alt->first); e != nullptr; e = e->next) {
        if (named_only && is_anonymous_type(e->type)) continue;
        if (member(v, e->type, &here)) return true;
    }
    return false;
}

// Elements of a chain: every element a member of type.
bool all_elements(Node* chain, TypeRecord* type) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        if (!member(car(c), type, nullptr)) return false;
    }
    return true;
}

bool all_pairs(Node* chain, TypeRecord* left, TypeRecord* right) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        Node* pair = car(c);
        if (pair == nullptr || pair->kind != LIST || cdr(pair) == nullptr) return false;
        if (!member(car(pair), left, nullptr)) return false;
        if (!member(car(cdr(pair)), right, nullptr)) return false;
    }
    return true;
}

bool member(Node* v, TypeRecord* t, const AltTrail* trail) {
    check_stack();
    if (t == nullptr) return false;
    if (t->ctor == CTOR_ANY) return true;
    if (is_tagged(v)) {
        if (t->number == v->kind) return true;
        if (t->ctor == CTOR_EQ) {
            TypeRecord* target = follow_eq(static_cast<TypeRecord*>(t->first));
            return target != nullptr && member(v, target, trail);
        }
        if (t->ctor == CTOR_ALT) return any_alternative(v, t, true, trail);
        return false;
    }
    auto* first = static_cast<TypeRecord*>(t->first);
    switch (t->ctor) {
        case CTOR_SYM: return v != nullptr && v->kind == SYM;
        case CTOR_STR: return v != nullptr && v->kind == STR;
        case CTOR_INT: return v != nullptr && v->kind == INT;
        case CTOR_FPTR: return v != nullptr && v->kind == FPTR;
        case CTOR_LIST: return v == nullptr || (v->kind == LIST && all_elements(v, first));
        case CTOR_SET: return v == nullptr || (v->kind == SET && all_elements(v, first));
        case CTOR_REL: return v == nullptr || (v->kind == REL && all_pairs(v, first, t->second));
        case CTOR_FF: return v == nullptr || (v->kind == FF && all_pairs(v, first, t->second));
        case CTOR_EQ: {
            TypeRecord* target = follow_eq(first);
            return target != nullptr && member(v, target, trail);
        }
        case CTOR_ALT: return any_alternative(v, t, false, trail);
        case CTOR_NIL: return v != nullptr && v == sym_NIL;
        default: return false;  // TUP, placeholder
    }
}

}  // namespace


bool type_member(Node* value, TypeRecord* type) { return member(value, type, nullptr); }

Node* tag_value(TypeRecord* type, Node* value) {
    Protected v(value);
    Node* tagged = newnode(type->number);
    tagged->second.node = v.get();
    return tagged;
}

// (is words... value): parse and resolve the expression, then test the value.
// A macro name stands for its words; words left over in the macro are ignored.
Node* prim_is(Node* args) {
    Node* rest = args;
    TypeParse parse;
    Node* word = parse.fetch_word(&rest);
    Node* meaning = symbol_value(word);
    TypeExpr* expr = nullptr;
    if (meaning != nullptr && meaning->kind == MACTYPE) {
        Node* words = meaning->second.node;
        if (words != nullptr) expr = parse.parse_type_expr(parse.fetch_word(&words), &words);
    } else {
        expr = parse.parse_type_expr(word, &rest);
    }
    if (expr == nullptr) raise_error("bad type expression");
    TypeRecord* type = resolve_type_names(parse, expr);
    Protected v(eval_arg(&rest));
    no_more_args(rest);
    return truth(type_member(v.get(), type));
}

// (ignlab x): x taken in place (a tagged value is not evaluated), all tags removed.
Node* prim_ignlab(Node* args) {
    Node* rest = args;
    Node* expr = next_arg(&rest);
    no_more_args(rest);
    return eval_plain(expr);
}

}  // namespace kx
