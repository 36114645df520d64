// types.cpp - deftype, is, mactype, ignlab, gettype, deffield and tplus, and
// the type module's registration.
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/define.h"
#include "eval/eval.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_parse.h"
#include "types/type_table.h"

namespace kx {
namespace {

// (deftype name keyword operands...): enters or redefines a named type.
Node* prim_deftype(Node* args) {
    ArgCursor arg(args);
    TypeParse parse;
    Node* name = parse.fetch_word(arg);
    if (is_system_symbol(symbol_name(name))) raise_error("cannot redefine symbol");
    Node* keyword = arg.fetch(SYM);
    const TypeDefinition definition = read_definition(parse, keyword_code(symbol_name(keyword)), arg);
    TypeRecord* record = define_type(durable_name(name), definition.ctor, definition.operand, definition.range);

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

// (is words... value): whether the value belongs to the type expression.
Node* prim_is(Node* args) {
    ArgCursor arg(args);
    TypeParse parse;
    TypeRecord* type = read_tested_type(parse, arg);
    Protected v(arg.eval());
    arg.end();
    return truth(type_member(v.get(), type));
}

// (mactype name words...): names a type expression, parsed at each use by is.
Node* prim_mactype(Node* args) {
    ArgCursor arg(args);
    Node* name = arg.fetch(SYM);
    if (is_system_symbol(symbol_name(name))) raise_error("may not redefine symbol");
    if (!arg.more()) raise_error("bad macro definition");
    for (ArgCursor words(arg.rest()); words.more();) words.fetch(SYM);
    Node* macro = newnode(MACTYPE);
    macro->second.node = arg.rest();
    set_symbol_value(name, macro);
    return name;
}

// (ignlab x): x taken in place (a tagged value is not evaluated), all tags removed.
Node* prim_ignlab(Node* args) {
    ArgCursor arg(args);
    Node* expr = arg.fetch();
    arg.end();
    return eval_plain(expr);
}

// (gettype name): the definition of a named type as a list of words.
Node* prim_gettype(Node* args) {
    ArgCursor arg(args);
    Node* name = arg.eval(SYM);
    const TypeRecord* type = find_type(symbol_name(name));
    if (type == nullptr || type->ctor == CTOR_PLACEHOLDER) raise_error("Not a defined type!");
    return type_to_list(type);
}

// deffield and tplus: (op tuple label value). With copy, the tuple's
// component list is copied first and the copy is changed.
Node* replace_field_of(Node* args, bool copy) {
    ArgCursor arg(args);
    Protected tuple(arg.eval());
    Protected label(arg.eval());
    if (label.get() == nullptr || label->kind != LABEL) raise_error("bad argument type");
    Protected v(arg.eval());
    if (!is_tagged(tuple.get())) raise_error("bad argument");
    return replace_field(tuple.get(), label->first.text, v.get(), copy);
}

Node* prim_deffield(Node* args) { return replace_field_of(args, false); }
Node* prim_tplus(Node* args) { return replace_field_of(args, true); }

// The evaluator's calls of a TYPE node and of a LABEL node.
Node* type_hook(Node* type_node, Node* args) {
    // A TYPE node from a state file that no type record relinked names no type.
    if (type_node->first.type == nullptr) raise_error("bad function");
    return apply_type(static_cast<TypeRecord*>(type_node->first.type), args);
}

Node* label_hook(Node* label_node, Node* args) {
    // Likewise a LABEL node that no tuple field relinked selects nothing.
    if (label_node->first.text == nullptr) raise_error("label-tuple mismatch");
    return select_field(label_node->first.text, args);
}

const PrimitiveRow kTypes[] = {
    {"deftype", prim_deftype, {2, kMany}},
    {"is", prim_is, {2, kMany}},
    {"mactype", prim_mactype, {2, kMany}},
    {"ignlab", prim_ignlab, {1, 1}},
    {"gettype", prim_gettype, {1, kMany}},
    {"deffield", prim_deffield, {3, kMany}},
    {"tplus", prim_tplus, {3, kMany}},
};

}  // namespace

void register_types() {
    reset_type_table();
    intern("TUP");
    intern("ALT");
    intern("EQ");
    sym_NIL = enter_self_valued("NIL");
    enter_self_valued("ANY");
    register_rows(kTypes);
    eval_hooks.apply_type = type_hook;
    eval_hooks.apply_label = label_hook;
}

}  // namespace kx
