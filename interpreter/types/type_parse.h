// type_parse.h - reading type expressions from words and resolving them.
#pragma once

#include <cstdint>

#include "kowlix.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {

// A type expression as read from words, before it is resolved. Only the
// parse that made it owns it (see TypeParse).
struct TypeExpr {
    int32_t ctor;      // leaf, LIST, SET, REL, FF, or CTOR_PLACEHOLDER for a name
    Node* word;        // CTOR_PLACEHOLDER: the name symbol
    TypeExpr* first;   // LIST, SET: element; REL, FF: left
    TypeExpr* second;  // REL, FF: right
};

// The code of a constructor keyword (TUP, ALT and EQ included), or -1.
int32_t keyword_code(const char* name);
// The keyword text of a code, or null.
const char* keyword_name(int32_t code);

// One parse: owns the expressions it builds (released together when it
// ends, on every exit path) and keeps evaluated words alive meanwhile.
class TypeParse {
public:
    TypeParse() = default;
    ~TypeParse();
    TypeParse(const TypeParse&) = delete;
    TypeParse& operator=(const TypeParse&) = delete;

    // The next word: a symbol written in place, or an expression that
    // evaluates to a symbol ("bad argument type" otherwise).
    Node* fetch_word(Node** rest);
    // Reads one inner expression starting at word, taking further words from
    // rest as its keywords require. Null when the words form none.
    TypeExpr* parse_type_expr(Node* word, Node** rest);
    // A temporary record owned by this parse (for the expressions of `is`).
    TypeRecord* temporary_record(int32_t ctor);

private:
    TypeExpr* new_expr(int32_t ctor);
    struct Block;
    Block* blocks_ = nullptr;
    Protected kept_words_;
};

// The record for the table: built-in records for leaves, new anonymous
// records for collections, the named (or placeholder) record for a name.
TypeRecord* resolve_type_expr(TypeExpr* expr);

// The record for a membership test: names are looked up through their
// symbols' TYPE values ("type expression containing undefined type").
TypeRecord* resolve_type_names(TypeParse& parse, TypeExpr* expr);

// The name text a record may keep: that of the interned symbol of the same
// name, so that it lives as long as the symbol list holds it.
const char* durable_name(Node* symbol);

}  // namespace kx
