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

// Searched in both directions, by keyword_code and keyword_name, so one entry serves reading and
// printing. Names match exactly, case included.
constexpr Keyword kKeywords[] = {
    {"SYM", CTOR_SYM},   {"STR", CTOR_STR}, {"INT", CTOR_INT}, {"FPTR", CTOR_FPTR},
    {"ANY", CTOR_ANY},   {"LIST", CTOR_LIST}, {"SET", CTOR_SET}, {"EQ", CTOR_EQ},
    {"REL", CTOR_REL},   {"FF", CTOR_FF},   {"TUP", CTOR_TUP}, {"ALT", CTOR_ALT},
    {"NIL", CTOR_NIL},
};

// Leaves take no further words and resolve to built-in records, which is why the parser and both
// resolvers test for them first.
bool is_leaf(int32_t code) {
    return code == CTOR_SYM || code == CTOR_STR || code == CTOR_INT || code == CTOR_FPTR ||
           code == CTOR_ANY || code == CTOR_NIL;
}

}  // namespace

int32_t keyword_code(const char* name) {
    for (const Keyword& k : kKeywords) {
        if (std::strcmp(k.name, name) == 0) return k.code;
    }
    // No constructor was named; parse_type_expr then treats the word as a possible type name.
    return -1;
}

const char* keyword_name(int32_t code) {
    for (const Keyword& k : kKeywords) {
        if (k.code == code) return k.name;
    }
    return nullptr;
}

// One allocation unit for both things a parse owns: a block is used either for its expr or for its
// record. Blocks come from calloc and go back through free without constructors or destructors
// running, so the members must stay plain data.
struct TypeParse::Block {
    Block* next;
    TypeExpr expr;
    TypeRecord record;
};

// Every expression and temporary record handed out by this parse becomes invalid here; next is
// read before its block is freed.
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
    // Linked in before the pointer is returned, so an error raised later in the parse still
    // releases it. Zeroed memory leaves word, operand and range null until the caller sets them.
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
    // Starts out anonymous and without a type number; resolve_type_names overwrites both when the
    // expression is a name.
    block->record.name = kAnonymousTypeName;
    block->record.number = kNoTypeNumber;
    block->record.ctor = ctor;
    return &block->record;
}

Node* TypeParse::fetch_word(ArgCursor& words) {
    Node* cell = words.rest();
    // The cell is inspected before it is taken, so a symbol written in place is used as a word and
    // not replaced by its value. Everything else, an exhausted cursor included, goes through eval.
    if (cell != nullptr && car(cell) != nullptr && car(cell)->kind == SYM) return words.fetch();
    Node* word = words.eval(SYM);
    // An evaluated symbol need not be interned; keep it while the parse runs.
    kept_words_ = cons(word, kept_words_.get());
    return word;
}

// Prefix notation without brackets: each keyword fixes how many operands follow, and the recursion
// shares one cursor. From LIST REL SYM INT, LIST takes REL as its element, which takes SYM as
// domain and INT as range. Further words stay in the cursor for the caller. Words already taken
// are not put back when the result is null.
TypeExpr* TypeParse::parse_type_expr(Node* word, ArgCursor& words) {
    check_stack();
    const char* name = symbol_name(word);
    const int32_t code = keyword_code(name);
    if (is_leaf(code)) return new_expr(code);
    switch (code) {
        case CTOR_LIST:
        case CTOR_SET: {
            TypeExpr* element = parse_type_expr(fetch_word(words), words);
            if (element == nullptr) return nullptr;
            TypeExpr* expr = new_expr(code);
            expr->operand = element;
            return expr;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeExpr* domain = parse_type_expr(fetch_word(words), words);
            if (domain == nullptr) return nullptr;
            // The domain has to be read completely first, since only then does the cursor stand at
            // the range.
            TypeExpr* range = parse_type_expr(fetch_word(words), words);
            if (range == nullptr) return nullptr;
            TypeExpr* expr = new_expr(code);
            expr->operand = domain;
            expr->range = range;
            return expr;
        }
        case CTOR_TUP:
        case CTOR_ALT:
        case CTOR_EQ:
            // These constructors cannot be nested inside an expression; read_definition handles
            // them at the top of a definition.
            return nullptr;
        default:
            break;
    }
    // A word that is no type keyword but still a system symbol cannot name a type. Any other
    // symbol is accepted without a lookup, so whether the type exists is decided when the
    // expression is resolved.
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

// Operands are resolved before the record that refers to them is created, so an error further down
// leaves no record with a missing operand.
TypeRecord* resolve_type_expr(TypeExpr* expr) {
    check_stack();
    if (is_leaf(expr->ctor)) return builtin_type(expr->ctor);
    switch (expr->ctor) {
        case CTOR_LIST:
        case CTOR_SET: {
            TypeRecord* element = resolve_type_expr(expr->operand);
            TypeRecord* record = new_type_record(kAnonymousTypeName, expr->ctor);
            record->operand = element;
            return record;
        }
        case CTOR_REL:
        case CTOR_FF: {
            TypeRecord* domain = resolve_type_expr(expr->operand);
            TypeRecord* range = resolve_type_expr(expr->range);
            TypeRecord* record = new_type_record(kAnonymousTypeName, expr->ctor);
            record->operand = domain;
            record->range = range;
            return record;
        }
        case CTOR_PLACEHOLDER: {
            const char* name = symbol_name(expr->word);
            if (TypeRecord* found = find_type(name)) return found;
            // A name not defined yet gets a placeholder, which lets definitions refer to later
            // types or to themselves. The record outlives the word, so it is given the interned
            // text.
            return find_or_add_placeholder(durable_name(expr->word));
        }
        default:
            raise_error("bad type");
    }
}

TypeRecord* resolve_type_names(TypeParse& parse, TypeExpr* expr) {
    check_stack();
    if (is_leaf(expr->ctor)) return builtin_type(expr->ctor);
    // Collections and names get records owned by the parse, so a membership test adds nothing to
    // the type table and an undefined name is an error instead of a placeholder.
    TypeRecord* record = parse.temporary_record(expr->ctor);
    switch (expr->ctor) {
        case CTOR_LIST:
        case CTOR_SET:
            record->operand = resolve_type_names(parse, expr->operand);
            return record;
        case CTOR_REL:
        case CTOR_FF:
            record->operand = resolve_type_names(parse, expr->operand);
            record->range = resolve_type_names(parse, expr->range);
            return record;
        case CTOR_PLACEHOLDER: {
            Node* value = symbol_value(expr->word);
            if (value == nullptr || value->kind != TYPE || value->first.type == nullptr) {
                raise_error("type expression containing undefined type");
            }
            const auto* named = static_cast<const TypeRecord*>(value->first.type);
            record->name = named->name;
            // The number is copied along with the structure because type_member recognises tagged
            // values by it. The operand pointers are shared with the named record, and freeing the
            // temporary one does not touch them.
            record->number = named->number;
            record->ctor = named->ctor;
            record->operand = named->operand;
            record->range = named->range;
            return record;
        }
        default:
            raise_error("bad type");
    }
}

TypeRecord* read_tested_type(TypeParse& parse, ArgCursor& words) {
    Node* word = parse.fetch_word(words);
    Node* meaning = symbol_value(word);
    TypeExpr* expr = nullptr;
    if (meaning != nullptr && meaning->kind == MACTYPE) {
        // The kept words are read through a cursor of their own, so the caller's cursor moves past
        // the name only. A macro without words leaves expr null and is reported below.
        ArgCursor macro_words(meaning->second.node);
        if (macro_words.more()) expr = parse.parse_type_expr(parse.fetch_word(macro_words), macro_words);
    } else {
        expr = parse.parse_type_expr(word, words);
    }
    if (expr == nullptr) raise_error("bad type expression");
    return resolve_type_names(parse, expr);
}

}  // namespace kx
