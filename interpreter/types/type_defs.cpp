// type_defs.cpp - deftype, mactype, gettype, and the module's registration.
#include <cstring>
#include <utility>
#include <vector>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/define.h"
#include "store/raise.h"
#include "eval/eval.h"
#include "types/type_parse.h"
#include "types/type_prims.h"

namespace kx {

namespace {

bool is_named(Node* word, const char* name) { return std::strcmp(symbol_name(word), name) == 0; }

// One inner expression from the next word; "invalid type expression" when
// the words form none.
TypeExpr* inner_expression(TypeParse& parse, Node** rest) {
    TypeExpr* expr = parse.parse_type_expr(parse.fetch_word(rest), rest);
    if (expr == nullptr) raise_error("invalid type expression");
    return expr;
}

AltEntry* read_alternatives(TypeParse& parse, Node** rest) {
    std::vector<TypeExpr*> alternatives;
    Node* word = parse.fetch_word(rest);
    if (is_named(word, "NIL")) {
        alternatives.push_back(parse.parse_type_expr(word, rest));
        word = parse.fetch_word(rest);  // NIL alone is no union
    }
    TypeExpr* expr = parse.parse_type_expr(word, rest);
    if (expr == nullptr) raise_error("invalid type expression");
    alternatives.push_back(expr);
    while (*rest != nullptr) alternatives.push_back(inner_expression(parse, rest));

    AltEntry* head = nullptr;
    AltEntry** tail = &head;
    for (TypeExpr* alternative : alternatives) {
        TypeRecord* type = resolve_type_expr(alternative);
        *tail = new_alt_entry(type);
        tail = &(*tail)->next;
    }
    return head;
}

// The field forms of a TUP: (label inner-expression). The first form is
// checked with the argument routines' messages, later ones with the
// expression message.
FieldEntry* read_fields(TypeParse& parse, Node** rest) {
    std::vector<std::pair<Node*, TypeExpr*>> fields;
    bool first_form = true;
    do {
        Node* items = nullptr;
        Node* label = nullptr;
        if (first_form) {
            items = typed_arg(LIST, rest);
            label = typed_arg(SYM, &items);
        } else {
            items = next_arg(rest);
            if (items == nullptr || items->kind != LIST) raise_error("invalid type expression");
            label = next_arg(&items);
            if (label == nullptr || label->kind != SYM) raise_error("invalid type expression");
        }
        if (is_system_symbol(symbol_name(label))) raise_error("may not redefine symbol");
        TypeExpr* expr = inner_expression(parse, &items);
        if (items != nullptr) raise_error("invalid type expression");
        for (const auto& earlier : fields) {
            if (earlier.first == label) raise_error("tuple with duplicate labels");
        }
        fields.emplace_back(label, expr);
        first_form = false;
    } while (*rest != nullptr);

    FieldEntry* head = nullptr;
    FieldEntry** tail = &head;
    for (const auto& [label, expr] : fields) {
        TypeRecord* type = resolve_type_expr(expr);
        *tail = new_field_entry(durable_name(label), type);
        tail = &(*tail)->next;
    }
    // Every label selects its field from now on, whatever it meant before.
    FieldEntry* entry = head;
    for (const auto& field : fields) {
        Protected label_node(newnode(LABEL));
        label_node->first.text = const_cast<char*>(entry->label);
        Node* interned = intern(entry->label);  // exists: its text is the label's
        set_symbol_value(interned, label_node.get());
        if (field.first != interned) set_symbol_value(field.first, label_node.get());
        entry = entry->next;
    }
    return head;
}

}  // namespace

// (deftype name keyword operands...): enters or redefines a named type.
Node* prim_deftype(Node* args) {
    Node* rest = args;
    TypeParse parse;
    Node* name = parse.fetch_word(&rest);
    if (is_system_symbol(symbol_name(name))) raise_error("cannot redefine symbol");
    Node* keyword = typed_arg(SYM, &rest);
    const int32_t code = keyword_code(symbol_name(keyword));
    void* first = nullptr;
    TypeRecord* second = nullptr;
    switch (code) {
        case CTOR_ANY: case CTOR_NIL: case CTOR_SYM: case CTOR_INT: case CTOR_STR: case CTOR_FPTR:
            no_more_args(rest);
            break;
        case CTOR_LIST:
        case CTOR_SET: {
            TypeExpr* element = inner_expression(parse, &rest);
            no_more_args(rest);
            first = resolve_type_expr(element);
            break;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeExpr* left = inner_expression(parse, &rest);
            TypeExpr* right = inner_expression(parse, &rest);
            no_more_args(rest);
            first = resolve_type_expr(left);
            second = resolve_type_expr(right);
            break;
        }
        case CTOR_EQ: {
            Node* target = parse.fetch_word(&rest);
            no_more_args(rest);
            if (is_system_symbol(symbol_name(target))) raise_error("may not redefine symbol");
            TypeRecord* found = find_type(symbol_name(target));
            first = found != nullptr ? found : find_or_add_placeholder(durable_name(target));
            break;
        }
        case CTOR_ALT:
            first = read_alternatives(parse, &rest);
            break;
        case CTOR_TUP:
            first = read_fields(parse, &rest);
            break;
        default:
            raise_error("invalid type expression");
    }
    TypeRecord* record = define_type(durable_name(name), code, first, second);

    // A TYPE value of another record (an alias made with def) is replaced too.
    Node* value = symbol_value(name);
    if (value == nullptr || value->kind != TYPE || value->first.type != record) {
        Node* type_node = newnode(TYPE);
        type_node->first.type = record;
        set_symbol_value(name, type_node);
    }
    forget_definition(symbol_name(name));
    return name;
}

// (mactype name words...): names a type expression, parsed at each use by is.
Node* prim_mactype(Node* args) {
    Node* rest = args;
    Node* name = typed_arg(SYM, &rest);
    if (is_system_symbol(symbol_name(name))) raise_error("may not redefine symbol");
    if (rest == nullptr) raise_error("bad macro definition");
    for (Node* words = rest; words != nullptr;) typed_arg(SYM, &words);
    Node* macro = newnode(MACTYPE);
    macro->second.node = rest;
    set_symbol_value(name, macro);
    return name;
}

namespace {

// The system symbol of a keyword.
Node* keyword_symbol(int32_t code) {
    const char* name = keyword_name(code);
    if (name == nullptr) raise_error("bad type");
    for (Node* c = system_symbols; c != nullptr; c = cdr(c)) {
        if (std::strcmp(symbol_name(car(c)), name) == 0) return car(c);
    }
    raise_error("Symbol not found!");
}

// A symbol outside the symbol list, named like the type, valued by its TYPE node.
Node* name_item(const TypeRecord* type) {
    TypeRecord* found = find_type(type->name);
    if (found == nullptr) raise_error("Not a defined type!");
    Protected item(newnode(SYM));
    item->first.text = copystring(found->name);
    Node* type_node = newnode(TYPE);
    type_node->first.type = found;
    item->second.node = type_node;
    return item.get();
}

// A symbol outside the symbol list, named like the label, valued by a LABEL
// node. The node holds the label text of the field itself: LABEL nodes own no
// text, and with the field's own text the item also selects for deffield.
Node* label_item(const char* label) {
    Protected item(newnode(SYM));
    item->first.text = copystring(label);
    Node* label_node = newnode(LABEL);
    label_node->first.text = const_cast<char*>(label);
    item->second.node = label_node;
    return item.get();
}

void append_flat(ChainBuilder& out, const TypeRecord* type);

// Appends the operands of a collection type (LIST, SET: one; REL, FF: two);
// false for any other constructor.
bool append_collection_operands(ChainBuilder& out, const TypeRecord* type) {
    switch (type->ctor) {
        case CTOR_LIST:
        case CTOR_SET:
            append_flat(out, static_cast<const TypeRecord*>(type->first));
            return true;
        case CTOR_REL:
        case CTOR_FF:
            append_flat(out, static_cast<const TypeRecord*>(type->first));
            append_flat(out, type->second);
            return true;
        default:
            return false;
    }
}

// Appends an operand in the prefix form of the input.
void append_flat(ChainBuilder& out, const TypeRecord* type) {
    check_stack();
    if (!is_anonymous_type(type)) {
        out.append(name_item(type));
        return;
    }
    out.append(keyword_symbol(type->ctor));
    if (append_collection_operands(out, type)) return;
    switch (type->ctor) {
        case CTOR_SYM: case CTOR_STR: case CTOR_INT: case CTOR_FPTR: case CTOR_ANY: case CTOR_NIL:
            break;
        default:
            raise_error("bad type");
    }
}

}  // namespace

Node* type_to_list(const TypeRecord* type) {
    ChainBuilder out;
    out.append(keyword_symbol(type->ctor));
    if (append_collection_operands(out, type)) return out.head();
    switch (type->ctor) {
        case CTOR_EQ:
            out.append(name_item(static_cast<const TypeRecord*>(type->first)));
            break;
        case CTOR_ALT:
            for (auto* e = static_cast<const AltEntry*>(type->first); e != nullptr; e = e->next) {
                append_flat(out, e->type);
            }
            break;
        case CTOR_TUP:
            for (auto* f = static_cast<const FieldEntry*>(type->first); f != nullptr; f = f->next) {
                ChainBuilder field;
                field.append(label_item(f->label));
                append_flat(field, f->type);
                out.append(field.head());
            }
            break;
        default:
            break;
    }
    return out.head();
}

// (gettype name): the definition of a named type as a list of words.
Node* prim_gettype(Node* args) {
    Node* rest = args;
    Node* name = typed_eval_arg(SYM, &rest);
    const TypeRecord* type = find_type(symbol_name(name));
    if (type == nullptr || type->ctor == CTOR_PLACEHOLDER) raise_error("Not a defined type!");
    return type_to_list(type);
}

namespace {

Node* type_hook(Node* type_node, Node* args) {
    return apply_type(static_cast<TypeRecord*>(type_node->first.type), args);
}

Node* label_hook(Node* label_node, Node* args) { return select_field(label_node->first.text, args); }

}  // namespace

void register_types() {
    reset_type_table();
    intern("TUP");
    intern("ALT");
    intern("EQ");
    sym_NIL = enter_self_valued("NIL");
    enter_self_valued("ANY");
    define_primitive("deftype", prim_deftype);
    define_primitive("is", prim_is);
    define_primitive("mactype", prim_mactype);
    define_primitive("ignlab", prim_ignlab);
    define_primitive("gettype", prim_gettype);
    define_primitive("deffield", prim_deffield);
    define_primitive("tplus", prim_tplus);
    eval_hooks.apply_type = type_hook;
    eval_hooks.apply_label = label_hook;
}

}  // namespace kx
