// type_parse.h - reading type expressions from words and resolving them.
#pragma once

#include <cstdint>

#include "eval/args.h"
#include "kowlix.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {

// A type expression as read from words, before it is resolved. Only the
// parse that made it owns it (see TypeParse).
struct TypeExpr {
    int32_t ctor;       // leaf, LIST, SET, REL, FF, or CTOR_PLACEHOLDER for a name
    Node* word;         // CTOR_PLACEHOLDER: the name symbol
    TypeExpr* operand;  // LIST, SET: the element type; REL, FF: the domain type
    TypeExpr* range;    // REL, FF: the range type
};

// The code of a constructor keyword (TUP, ALT and EQ included), or -1.
int32_t keyword_code(const char* name);
// The keyword text of a code, or null.
const char* keyword_name(int32_t code);

// One parse: owns the expressions it builds (released together when it
// ends, on every exit path) and keeps evaluated words alive meanwhile.
// The words come from an argument cursor: the arguments of a primitive, or
// the words a MACTYPE node keeps.
class TypeParse {
public:
    TypeParse() = default;
    ~TypeParse();
    TypeParse(const TypeParse&) = delete;
    TypeParse& operator=(const TypeParse&) = delete;

    // The next word: a symbol written in place, or an expression that
    // evaluates to a symbol ("bad argument type" otherwise).
    Node* fetch_word(ArgCursor& words);
    // Reads one inner expression starting at word, taking further words from
    // words as its keywords require. Null when the words form none.
    TypeExpr* parse_type_expr(Node* word, ArgCursor& words);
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

// The type expression that `is` tests against, read from the next words and
// resolved for the test (the record lives as long as the parse). A name whose
// value is a MACTYPE node stands for the words it keeps; words left over
// there are ignored. "bad type expression" when the words form none.
TypeRecord* read_tested_type(TypeParse& parse, ArgCursor& words);

// A definition as deftype enters it: the constructor and its operands, as
// TypeRecord describes them.
struct TypeDefinition {
    int32_t ctor;
    void* operand;
    TypeRecord* range;
};

// Reads the operands that the constructor code takes from the words after
// the keyword, to the end of them, and resolves them for the table ("invalid
// type expression" for a code that is no constructor, or for words that form
// no operand). The labels of a TUP select its fields from then on.
TypeDefinition read_definition(TypeParse& parse, int32_t code, ArgCursor& words);

// The name text a record may keep: that of the interned symbol of the same
// name, so that it lives as long as the symbol list holds it.
const char* durable_name(Node* symbol);

}  // namespace kx
