// type_table.h - type records (outside the node store) and the type table.
#pragma once

#include <cstdint>

#include "kowlix.h"

namespace kx {

struct FieldEntry;
struct AltEntry;

// One type expression or named type definition.
struct TypeRecord {
    const char* name;  // shared with the type-name symbol; the shared "" when anonymous
    int32_t number;    // 1000..1499 once numbered; kNoTypeNumber otherwise
    int32_t ctor;      // constructor code (TypeCtor)
    void* first;       // element/left type, EQ target, first FieldEntry or AltEntry
    TypeRecord* second;  // REL, FF: right type
    TypeRecord* next;    // next record of the type list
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

// The named record of a type number (the kind of a tagged value), or null.
TypeRecord* type_by_number(int32_t number);

}  // namespace kx
