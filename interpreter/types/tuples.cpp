// tuples.cpp - applying types and labels, and replacing a field of a tuple.
#include <cstring>

#include "eval/args.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {

namespace {

// True for the four constructors whose values are single untagged nodes of one fixed kind, so
// apply_type can compare node kinds instead of calling type_member.
bool is_plain_kind(int32_t ctor) {
    return ctor == CTOR_SYM || ctor == CTOR_STR || ctor == CTOR_INT || ctor == CTOR_FPTR;
}

// Meaningful only after is_plain_kind has accepted ctor: the default branch answers FPTR for every
// other code as well.
int32_t node_kind_of(int32_t ctor) {
    switch (ctor) {
        case CTOR_SYM: return SYM;
        case CTOR_STR: return STR;
        case CTOR_INT: return INT;
        default: return FPTR;
    }
}

// The one argument of a type or label application, evaluated.
Node* single_argument(Node* args) {
    ArgCursor arg(args);
    // The value is held while end() looks at the remaining words, so the argument has already been
    // evaluated, side effects included, when a surplus one is noticed.
    Protected value(arg.eval());
    arg.end();
    return value.get();
}

// A tuple of the TUP type tuple_type, built from one argument per field, each
// evaluated and checked against its field's type before the next one is
// evaluated.
Node* build_tuple(TypeRecord* tuple_type, Node* args) {
    // An empty argument list has a message of its own; any other wrong count is an expression-type
    // mismatch. With two fields, one argument fails at the second field, and three fail after the
    // loop with the third never evaluated.
    if (args == nullptr) raise_error("too few arguments");
    ChainBuilder components;
    ArgCursor arg(args);
    for (FieldEntry* f = first_field(tuple_type); f != nullptr; f = f->next) {
        if (!arg.more()) raise_error("expression-type mismatch");
        Protected value(arg.eval());
        if (!type_member(value.get(), f->type)) raise_error("expression-type mismatch");
        components.append(value.get());
    }
    if (arg.more()) raise_error("expression-type mismatch");
    // Only the outer node carries the type number; the components stay a plain chain in field
    // order, which select_field and replace_field walk in step with the field list.
    return tag_value(tuple_type, components.head());
}

// The components of a tuple value: its LIST chain, or none when the value
// under the tag is something else (a type redefined since it was tagged).
Node* components_of(Node* tuple) {
    Node* value = tuple->second.node;
    return value != nullptr && value->kind == LIST ? value : nullptr;
}

// Aliases are followed to their final target first. A tuple target may take several arguments, one
// per field, while any other target takes exactly one. The result carries the alias's number,
// except that failures raise before anything is retagged.
Node* apply_eq(TypeRecord* alias, Node* args) {
    if (args == nullptr) raise_error("too few arguments");
    TypeRecord* target = follow_eq(aliased_type(alias));
    if (target != nullptr && target->ctor == CTOR_TUP) {
        if (cdr(args) != nullptr) {
            Node* tuple = build_tuple(target, args);
            // build_tuple tagged the new node with the target's number. Nothing else refers to it
            // yet, so it can be renumbered without note_value_changed.
            tuple->kind = alias->number;
            return tuple;
        }
        Protected v(ArgCursor(args).eval());
        // A lone argument that is already a tuple of the target type is converted, not wrapped.
        // The node itself is renumbered, so everyone holding it sees the alias type from now on,
        // hence the change note.
        if (v.get() != nullptr && v->kind == target->number) {
            v->kind = alias->number;
            note_value_changed();
            return v.get();
        }
        FieldEntry* field = first_field(target);
        // Otherwise the lone argument can only be the component of a one-field tuple. For a target
        // with two fields, a single argument that is not such a tuple ends here.
        if (field == nullptr || field->next != nullptr || !type_member(v.get(), field->type)) raise_error("expression-type mismatch");
        Protected one(cons(v.get(), nullptr));
        return tag_value(alias, one.get());
    }

    Protected v(single_argument(args));
    if (target == nullptr) raise_error("expression-type mismatch");  // the aliases close on themselves
    if (!is_tagged(v.get())) {
        if (!type_member(v.get(), alias)) raise_error("expression-type mismatch");
        return tag_value(alias, v.get());
    }
    // Walks the alias chain looking for the value's own type. If A is EQ B and B is EQ C, a value
    // tagged C that is found on the way becomes an A in place, with no second tag around it. The
    // number is compared again because the walk can also end on a different record.
    TypeRecord* reached = follow_eq_to(aliased_type(alias), v->kind);
    if (reached != nullptr && reached->number == v->kind) {
        v->kind = alias->number;
        note_value_changed();
        return v.get();
    }
    if (reached != nullptr && reached->ctor == CTOR_ALT) {
        for (AltEntry* e = first_alternative(reached); e != nullptr; e = e->next) {
            // Membership in a union keeps the value's own tag and puts the alias's tag around it,
            // so the alternative it came from can still be told. Anonymous alternatives are passed
            // over, since a tagged value matches by number.
            if (!is_anonymous_type(e->type) && e->type->number == v->kind) return tag_value(alias, v.get());
        }
    }
    raise_error("expression-type mismatch");
}

}  // namespace

Node* apply_type(TypeRecord* type, Node* args) {
    const int32_t ctor = type->ctor;
    if (is_plain_kind(ctor)) {
        Protected v(single_argument(args));
        // The kind must match exactly: null is refused, and so is a tagged value, whose kind is a
        // type number.
        if (v.get() == nullptr || v->kind != node_kind_of(ctor)) raise_error("expression-type mismatch");
        return tag_value(type, v.get());
    }
    switch (ctor) {
        case CTOR_ANY:
            return tag_value(type, single_argument(args));
        case CTOR_LIST:
        case CTOR_SET:
        case CTOR_REL:
        case CTOR_FF: {
            Protected v(single_argument(args));
            // Null passes this test as the empty collection and is then tagged like any other
            // value.
            if (!type_member(v.get(), type)) raise_error("expression-type mismatch");
            return tag_value(type, v.get());
        }
        case CTOR_ALT: {
            Protected v(single_argument(args));
            // Alternatives are tried in definition order. The value comes back as it was, without
            // a tag for the union, so it makes no difference to the result which of several
            // matching alternatives is found.
            for (AltEntry* e = first_alternative(type); e != nullptr; e = e->next) {
                if (type_member(v.get(), e->type)) return v.get();
            }
            raise_error("expression-type mismatch");
        }
        case CTOR_TUP:
            return build_tuple(type, args);
        case CTOR_EQ:
            return apply_eq(type, args);
        default:
            raise_error("expression-type mismatch");  // NIL, placeholders
    }
}

Node* select_field(const char* label, Node* args) {
    Protected v(single_argument(args));
    if (v.get() == nullptr) raise_error("bad  argument type");
    if (!is_tagged(v.get())) raise_error("bad argument type");
    // Following aliases lets a value tagged with an alias of a TUP type use the labels of that
    // type.
    TypeRecord* type = follow_eq(type_by_number(v->kind));
    if (type == nullptr || type->ctor != CTOR_TUP) raise_error("bad argument type");
    FieldEntry* field = first_field(type);
    Node* cell = components_of(v.get());
    // Fields and components advance together and the walk stops at the shorter one. With three
    // fields over two components, the third label is reported as a mismatch instead of reading
    // past the chain.
    for (; field != nullptr && cell != nullptr; field = field->next, cell = cdr(cell)) {
        if (std::strcmp(field->label, label) == 0) return car(cell);
    }
    raise_error("label-tuple mismatch");
}

// Unlike select_field, this looks up the record by the tuple's own number and does not follow
// aliases, so a tuple tagged with an alias is a bad type. The caller must pass a non-null tuple
// and keep both tuple and value reachable, as copying allocates before value is stored.
Node* replace_field(Node* tuple, const char* label, Node* value, bool copy) {
    TypeRecord* type = nullptr;
    for (TypeRecord* r = type_list_head(); r != nullptr && r != type_list_end(); r = r->next) {
        if (r->ctor != CTOR_PLACEHOLDER && r->number == tuple->kind) {
            type = r;
            break;
        }
    }
    if (type == nullptr || type->ctor != CTOR_TUP) raise_error("bad type");

    if (copy) {
        // New cells are needed because the store below overwrites a cell; sharing the chain would
        // change the original too. The components themselves are shared, not copied.
        ChainBuilder components;
        for (Node* c = components_of(tuple); c != nullptr; c = cdr(c)) components.append(car(c));
        Node* fresh = newnode(tuple->kind);
        fresh->second.node = components.head();
        tuple = fresh;  // nothing below allocates
    }
    FieldEntry* field = first_field(type);
    Node* cell = components_of(tuple);
    for (; field != nullptr && cell != nullptr; field = field->next, cell = cdr(cell)) {
        // Labels are compared by address, not by text, so an equal spelling stored elsewhere ends
        // in "bad selector".
        if (field->label == label) break;
    }
    if (field == nullptr || cell == nullptr) raise_error("bad selector");
    // Both checks come before the store, so a refused replacement leaves the tuple as it was.
    if (!type_member(value, field->type)) raise_error("bad new value");
    cell->first.node = value;
    note_value_changed();
    return tuple;
}

}  // namespace kx
