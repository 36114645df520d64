// type_parse.cpp - words to type expressions, and expressions to records.
#include "types/type_parse.h"

#include <cstdlib>
#include <cstring>

#include "eval/args.h"
#include "store/raise.h"

namespace kx {

namespace {

struct Keyword {
    const char* name;
    int32_t code;
};

constexpr Keyword kKeywords[] = {
    {"SYM", CTOR_SYM},   {"STR", CTOR_STR}, {"INT", CTOR_INT}, {"FPTR", CTOR_FPTR},
    {"ANY", CTOR_ANY},   {"LIST", CTOR_LIST}, {"SET", CTOR_SET}, {"EQ", CTOR_EQ},
    {"REL", CTOR_REL},   {"FF", CTOR_FF},   {"TUP", CTOR_TUP}, {"ALT", CTOR_ALT},
    {"NIL", CTOR_NIL},
};

bool is_leaf(int32_t code) {
    return code == CTOR_SYM || code == CTOR_STR || code == CTOR_INT || code == CTOR_FPTR ||
           code == CTOR_ANY || code == CTOR_NIL;
}

}  // namespace

int32_t keyword_code(const char* name) {
    for (const Keyword& k : kKeywords) {
        if (std::strcmp(k.name, name) == 0) return k.code;
    }
    return -1;
}

const char* keyword_name(int32_t code) {
    for (const Keyword& k : kKeywords) {
        if (k.code == code) return k.name;
    }
    return nullptr;
}

struct TypeParse::Block {
    Block* next;
    TypeExpr expr;
    TypeRecord record;
};

TypeParse::~TypeParse() {
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

TypeExpr* TypeParse::new_expr(int32_t ctor) {
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    if (block == nullptr) raise_error("out of heap space");
    block->next = blocks_;
    blocks_ = block;
    block->expr.ctor = ctor;
    return &block->expr;
}

TypeRecord* TypeParse::temporary_record(int32_t ctor) {
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
    if (block == nullptr) raise_error("out of heap space");
    block->next = blocks_;
    blocks_ = block;
    block->record.name = kAnonymousTypeName;
    block->record.number = kNoTypeNumber;
    block->record.ctor = ctor;
    return &block->record;
}

Node* TypeParse::fetch_word(Node** rest) {
    Node* cell = *rest;
    if (cell != nullptr && cell->first.node != nullptr && cell->first.node->kind == SYM) {
        return next_arg(rest);
    }
    Node* word = typed_eval_arg(SYM, rest);
    // An evaluated symbol need not be interned; keep it while the parse runs.
    kept_words_ = cons(word, kept_words_.get());
    return word;
}

TypeExpr* TypeParse::parse_type_expr(Node* word, Node** rest) {
    check_stack();
    const char* name = symbol_name(word);
    const int32_t code = keyword_code(name);
    if (is_leaf(code)) return new_expr(code);
    switch (code) {
        case CTOR_LIST:
        case CTOR_SET: {
            TypeExpr* element = parse_type_expr(fetch_word(rest), rest);
            if (element == nullptr) return nullptr;
            TypeExpr* expr = new_expr(code);
            expr->first = element;
            return expr;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeExpr* left = parse_type_expr(fetch_word(rest), rest);
            if (left == nullptr) return nullptr;
            TypeExpr* right = parse_type_expr(fetch_word(rest), rest);
            if (right == nullptr) return nullptr;
            TypeExpr* expr = new_expr(code);
            expr->first = left;
            expr->second = right;
            return expr;
        }
        case CTOR_TUP:
        case CTOR_ALT:
        case CTOR_EQ:
            return nullptr;
        default:
            break;
    }
    if (is_system_symbol(name)) return nullptr;
    TypeExpr* expr = new_expr(CTOR_PLACEHOLDER);
    expr->word = word;
    return expr;
}

const char* durable_name(Node* symbol) {
    Protected sym(symbol);
    Node* interned = intern(symbol_name(sym.get()));
    if (interned == nullptr) raise_error("bad argument type");
    return symbol_name(interned);
}

TypeRecord* resolve_type_expr(TypeExpr* expr) {
    check_stack();
    if (is_leaf(expr->ctor)) return builtin_type(expr->ctor);
    switch (expr->ctor) {
        case CTOR_LIST:
        case CTOR_SET: {
            TypeRecord* element = resolve_type_expr(expr->first);
            TypeRecord* record = new_type_record(kAnonymousTypeName, expr->ctor);
            record->first = element;
            return record;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeRecord* left = resolve_type_expr(expr->first);
            TypeRecord* right = resolve_type_expr(expr->second);
            TypeRecord* record = new_type_record(kAnonymousTypeName, expr->ctor);
            record->first = left;
            record->second = right;
            return record;
        }
        case CTOR_PLACEHOLDER: {
            const char* name = symbol_name(expr->word);
            if (TypeRecord* found = find_type(name)) return found;
            return find_or_add_placeholder(durable_name(expr->word));
        }
        default:
            raise_error("bad type");
    }
}

TypeRecord* resolve_type_names(TypeParse& parse, TypeExpr* expr) {
    check_stack();
    if (is_leaf(expr->ctor)) return builtin_type(expr->ctor);
    TypeRecord* record = parse.temporary_record(expr->ctor);
    switch (expr->ctor) {
        case CTOR_LIST:
        case CTOR_SET:
            record->first = resolve_type_names(parse, expr->first);
            return record;
        case CTOR_REL:
        case CTOR_FF:
            record->first = resolve_type_names(parse, expr->first);
            record->second = resolve_type_names(parse, expr->second);
            return record;
        case CTOR_PLACEHOLDER: {
            Node* value = symbol_value(expr->word);
            if (value == nullptr || value->kind != TYPE) {
                raise_error("type expression containing undefined type");
            }
            const auto* named = static_cast<const TypeRecord*>(value->first.type);
            record->name = named->name;
            record->number = named->number;
            record->ctor = named->ctor;
            record->first = named->first;
            record->second = named->second;
            return record;
        }
        default:
            raise_error("bad type");
    }
}

}  // namespace kx
