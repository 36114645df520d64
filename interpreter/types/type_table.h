// type_table.h - type records (outside the node store) and the type table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kowlix.h"

namespace kx {

struct FieldEntry;
struct AltEntry;

// One type expression or named type definition. Records are plain heap
// blocks that the collector never sees. A named record is never released, so
// TYPE nodes, tagged values and other records may point at it freely; the
// anonymous records and entries of a definition belong to it and are
// released after a redefinition replaced them (see release_retired_types).
//
// What the two operand fields hold depends on the constructor:
//   LIST, SET  operand: the element type (a TypeRecord)
//   REL, FF    operand: the domain type, that of the left of every pair
//              (a TypeRecord); range: the range type, that of the right
//   EQ         operand: the type this one is another name for (a TypeRecord)
//   TUP        operand: the first of the fields, in order (a FieldEntry)
//   ALT        operand: the first of the alternatives, in order (an AltEntry)
// Both are null for every other constructor, and range is null but for REL
// and FF. The accessors below read the operand as what it holds.
struct TypeRecord {
    const char* name;  // shared with the type-name symbol; the shared "" when anonymous
    int32_t number;    // 1000..1499 once numbered; kNoTypeNumber otherwise
    int32_t ctor;      // constructor code (TypeCtor)
    void* operand;     // see above
    TypeRecord* range;  // REL, FF: the range type
    TypeRecord* next;   // next record of the type list
};

struct FieldEntry {
    const char* label;
    TypeRecord* type;
    FieldEntry* next;
};

struct AltEntry {
    TypeRecord* type;
    AltEntry* next;
};

// The operand of a record, read for its constructor (see TypeRecord).
inline TypeRecord* element_type(const TypeRecord* t) {  // LIST, SET
    return static_cast<TypeRecord*>(t->operand);
}
inline TypeRecord* domain_type(const TypeRecord* t) {  // REL, FF
    return static_cast<TypeRecord*>(t->operand);
}
inline TypeRecord* aliased_type(const TypeRecord* t) {  // EQ
    return static_cast<TypeRecord*>(t->operand);
}
inline FieldEntry* first_field(const TypeRecord* t) {  // TUP
    return static_cast<FieldEntry*>(t->operand);
}
inline AltEntry* first_alternative(const TypeRecord* t) {  // ALT
    return static_cast<AltEntry*>(t->operand);
}

enum TypeCtor : int32_t {
    CTOR_PLACEHOLDER = 0,
    CTOR_SYM = 1,
    CTOR_STR = 2,
    CTOR_INT = 3,
    CTOR_FPTR = 4,
    CTOR_ANY = 6,
    CTOR_LIST = 7,
    CTOR_SET = 8,
    CTOR_EQ = 9,
    CTOR_REL = 10,
    CTOR_FF = 11,
    CTOR_TUP = 12,
    CTOR_ALT = 13,
    CTOR_NIL = 14,
};

constexpr int32_t kNoTypeNumber = -1;
constexpr int32_t kFirstTypeNumber = 1000;
constexpr int32_t kTypeNumberLimit = 1500;  // numbers stay below this

// The named record of a type number (the kind of a tagged value), or null.
TypeRecord* type_by_number(int32_t number);

// --- The type list -------------------------------------------------------
// Newest first: the user part (named and placeholder records), then the six
// built-in records NIL, SYM, FPTR, STR, INT, ANY. The NIL record ends the
// user part.

// The shared empty name of every anonymous record.
extern const char kAnonymousTypeName[];
inline bool is_anonymous_type(const TypeRecord* t) {
    return t->name == nullptr || t->name[0] == '\0';
}

// Head of the type list.
TypeRecord* type_list_head();
// The built-in NIL record: the end marker of the user part.
TypeRecord* type_list_end();
// The shared built-in record of a leaf code (SYM STR INT FPTR ANY NIL), or
// null for any other code.
TypeRecord* builtin_type(int32_t ctor);

// Next free type number (1000 at start-up).
int32_t next_type_number();
// Makes the next free number follow `number` when it does not already.
void note_used_type_number(int32_t number);
// Enters a record in the number table (number must be 1000..1499).
void enter_type_number(int32_t number, TypeRecord* record);

// Cuts the type list back to the built-in records, empties the number table
// and sets the counter to 1000. Earlier records stay allocated.
void reset_type_table();

// Releases the entries and anonymous records that redefinitions replaced.
// Only when no evaluation runs: until then one may still be walking them.
void release_retired_types();
// Record and entry blocks allocated and not yet released (for tests).
std::size_t type_block_count();

// Heap blocks for records and entries; "out of heap space" when refused.
TypeRecord* new_type_record(const char* name, int32_t ctor);
FieldEntry* new_field_entry(const char* label, TypeRecord* type);
AltEntry* new_alt_entry(TypeRecord* type);

// The record of that name in the user part of the type list, or null.
TypeRecord* find_type(const char* name);
// find_type, or else a new placeholder of that name put at the head of the
// list. The name text must outlive the record (a symbol's own name).
TypeRecord* find_or_add_placeholder(const char* name);

// Enters a definition: the record of that name (found, or new at the head)
// gets a number when it has none, then the constructor and operands (as
// TypeRecord describes them for that constructor).
// "too many types defined, corrupted type table" when no number is left.
TypeRecord* define_type(const char* name, int32_t ctor, void* operand, TypeRecord* range);

// Follows EQ links from start to the first record that is not EQ; null when
// the chain closes on itself (a cycle of EQ definitions).
TypeRecord* follow_eq(TypeRecord* start);
// The same walk, stopping also at an EQ record that carries the given number.
TypeRecord* follow_eq_to(TypeRecord* start, int32_t number);

// The definition of a named type as the list of words that `gettype` gives.
Node* type_to_list(const TypeRecord* type);

// --- Checking and tagging ---------------------------------------------------

// Whether the value belongs to the type (a cycle of definitions: it does not).
bool type_member(Node* value, TypeRecord* type);
// A new tagged value: kind = the record's number, second field = value.
Node* tag_value(TypeRecord* type, Node* value);
// A call whose function is a type: construction and checking.
Node* apply_type(TypeRecord* type, Node* args);
// A call whose function is a label: field selection from a tuple.
Node* select_field(const char* label, Node* args);
// The tuple (a tagged value) with the field of that label set to value,
// which must belong to the field's type; with copy, a changed copy of the
// tuple, the tuple itself left as it is. "bad type" when the tuple's kind is
// no tuple type, "bad selector" when it has no such field, "bad new value"
// when the value does not belong. The caller keeps tuple and value
// protected: the copy allocates.
Node* replace_field(Node* tuple, const char* label, Node* value, bool copy);

}  // namespace kx
