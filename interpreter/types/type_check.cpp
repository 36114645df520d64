// type_check.cpp - type membership and tagging.
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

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
    for (AltEntry* e = first_alternative(alt); e != nullptr; e = e->next) {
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

// Pairs of a chain: every left a member of domain, every right of range.
bool all_pairs(Node* chain, TypeRecord* domain, TypeRecord* range) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        Node* pair = car(c);
        if (pair == nullptr || pair->kind != LIST || cdr(pair) == nullptr) return false;
        if (!member(car(pair), domain, nullptr)) return false;
        if (!member(car(cdr(pair)), range, nullptr)) return false;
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
            TypeRecord* target = follow_eq(aliased_type(t));
            return target != nullptr && member(v, target, trail);
        }
        if (t->ctor == CTOR_ALT) return any_alternative(v, t, true, trail);
        return false;
    }
    switch (t->ctor) {
        case CTOR_SYM: return v != nullptr && v->kind == SYM;
        case CTOR_STR: return v != nullptr && v->kind == STR;
        case CTOR_INT: return v != nullptr && v->kind == INT;
        case CTOR_FPTR: return v != nullptr && v->kind == FPTR;
        case CTOR_LIST: return v == nullptr || (v->kind == LIST && all_elements(v, element_type(t)));
        case CTOR_SET: return v == nullptr || (v->kind == SET && all_elements(v, element_type(t)));
        case CTOR_REL: return v == nullptr || (v->kind == REL && all_pairs(v, domain_type(t), t->range));
        case CTOR_FF: return v == nullptr || (v->kind == FF && all_pairs(v, domain_type(t), t->range));
        case CTOR_EQ: {
            TypeRecord* target = follow_eq(aliased_type(t));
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

}  // namespace kx
