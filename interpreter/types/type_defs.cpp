// type_defs.cpp - type definitions: reading them from words, and giving them
// back as words.
#include <cstring>
#include <utility>
#include <vector>

#include "eval/args.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_parse.h"
#include "types/type_table.h"

namespace kx {

namespace {

bool is_named(Node* word, const char* name) { return std::strcmp(symbol_name(word), name) == 0; }

// One inner expression from the next word; "invalid type expression" when
// the words form none.
TypeExpr* inner_expression(TypeParse& parse, ArgCursor& words) {
    TypeExpr* expr = parse.parse_type_expr(parse.fetch_word(words), words);
    if (expr == nullptr) raise_error("invalid type expression");
    return expr;
}

AltEntry* read_alternatives(TypeParse& parse, ArgCursor& words) {
    std::vector<TypeExpr*> alternatives;
    Node* word = parse.fetch_word(words);
    if (is_named(word, "NIL")) {
        alternatives.push_back(parse.parse_type_expr(word, words));
        word = parse.fetch_word(words);  // NIL alone is no union
    }
    TypeExpr* expr = parse.parse_type_expr(word, words);
    if (expr == nullptr) raise_error("invalid type expression");
    alternatives.push_back(expr);
    while (words.more()) alternatives.push_back(inner_expression(parse, words));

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
FieldEntry* read_fields(TypeParse& parse, ArgCursor& words) {
    std::vector<std::pair<Node*, TypeExpr*>> fields;
    bool first_form = true;
    do {
        ArgCursor items(nullptr);
        Node* label = nullptr;
        if (first_form) {
            items = ArgCursor(words.fetch(LIST));
            label = items.fetch(SYM);
        } else {
            Node* form = words.fetch();
            if (form == nullptr || form->kind != LIST) raise_error("invalid type expression");
            items = ArgCursor(form);
            label = items.fetch();
            if (label == nullptr || label->kind != SYM) raise_error("invalid type expression");
        }
        if (is_system_symbol(symbol_name(label))) raise_error("may not redefine symbol");
        TypeExpr* expr = inner_expression(parse, items);
        if (items.more()) raise_error("invalid type expression");
        for (const auto& earlier : fields) {
            if (earlier.first == label) raise_error("tuple with duplicate labels");
        }
        fields.emplace_back(label, expr);
        first_form = false;
    } while (words.more());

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

TypeDefinition read_definition(TypeParse& parse, int32_t code, ArgCursor& words) {
    TypeDefinition definition{code, nullptr, nullptr};
    switch (code) {
        case CTOR_ANY: case CTOR_NIL: case CTOR_SYM: case CTOR_INT: case CTOR_STR: case CTOR_FPTR:
            words.end();
            break;
        case CTOR_LIST:
        case CTOR_SET: {
            TypeExpr* element = inner_expression(parse, words);
            words.end();
            definition.operand = resolve_type_expr(element);
            break;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeExpr* domain = inner_expression(parse, words);
            TypeExpr* range = inner_expression(parse, words);
            words.end();
            definition.operand = resolve_type_expr(domain);
            definition.range = resolve_type_expr(range);
            break;
        }
        case CTOR_EQ: {
            Node* target = parse.fetch_word(words);
            words.end();
            if (is_system_symbol(symbol_name(target))) raise_error("may not redefine symbol");
            TypeRecord* found = find_type(symbol_name(target));
            definition.operand = found != nullptr ? found : find_or_add_placeholder(durable_name(target));
            break;
        }
        case CTOR_ALT:
            definition.operand = read_alternatives(parse, words);
            break;
        case CTOR_TUP:
            definition.operand = read_fields(parse, words);
            break;
        default:
            raise_error("invalid type expression");
    }
    return definition;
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
    item->flags |= kDetachedSymbol;
    item->first.text = copystring(found->name);
    Node* type_node = newnode(TYPE);
    type_node->first.type = found;
    item->second.node = type_node;
    return item.get();
}

// A symbol outside the symbol list, named like the label, valued by a LABEL
// node with a copy of the text of its own. Selecting with it works, as labels
// select by their text; deffield and tplus, which find a field by the very
// text of its label, refuse it.
Node* label_item(const char* label) {
    Protected item(newnode(SYM));
    item->flags |= kDetachedSymbol;
    item->first.text = copystring(label);
    Node* label_node = newnode(LABEL);
    item->second.node = label_node;
    label_node->first.text = copystring(label);
    label_node->second.bits = kLabelOwnsText;
    return item.get();
}

void append_flat(ChainBuilder& out, const TypeRecord* type);

// Appends the operands of a collection type (LIST, SET: the element type;
// REL, FF: the domain and the range type); false for any other constructor.
bool append_collection_operands(ChainBuilder& out, const TypeRecord* type) {
    switch (type->ctor) {
        case CTOR_LIST:
        case CTOR_SET:
            append_flat(out, element_type(type));
            return true;
        case CTOR_REL:
        case CTOR_FF:
            append_flat(out, domain_type(type));
            append_flat(out, type->range);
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
            out.append(name_item(aliased_type(type)));
            break;
        case CTOR_ALT:
            for (const AltEntry* e = first_alternative(type); e != nullptr; e = e->next) {
                append_flat(out, e->type);
            }
            break;
        case CTOR_TUP:
            for (const FieldEntry* f = first_field(type); f != nullptr; f = f->next) {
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

}  // namespace kx
