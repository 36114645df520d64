// type_table.cpp - the type list, its built-in records and the number table.
#include "types/type_table.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "store/raise.h"

namespace kx {

const char kAnonymousTypeName[] = "";

namespace {

// All state of the type table. The built-in records are static: they are
// shared by every operand that names a plain type and never change.
struct TypeTableState {
    TypeRecord builtin_nil{kAnonymousTypeName, kNoTypeNumber, CTOR_NIL, nullptr, nullptr, nullptr};
    TypeRecord builtin_sym{kAnonymousTypeName, kNoTypeNumber, CTOR_SYM, nullptr, nullptr, nullptr};
    TypeRecord builtin_fptr{kAnonymousTypeName, kNoTypeNumber, CTOR_FPTR, nullptr, nullptr, nullptr};
    TypeRecord builtin_str{kAnonymousTypeName, kNoTypeNumber, CTOR_STR, nullptr, nullptr, nullptr};
    TypeRecord builtin_int{kAnonymousTypeName, kNoTypeNumber, CTOR_INT, nullptr, nullptr, nullptr};
    TypeRecord builtin_any{kAnonymousTypeName, kNoTypeNumber, CTOR_ANY, nullptr, nullptr, nullptr};
    TypeRecord* head = nullptr;
    int32_t next_number = kFirstTypeNumber;
    TypeRecord* by_number[kTypeNumberLimit - kFirstTypeNumber] = {};
};

TypeTableState types;

// Every record and entry block is chained from here. They are never released,
// and some stop being referenced (the old entries of a redefined type, the
// operands resolved for a definition that then failed); the chain keeps them
// accounted for.
struct alignas(std::max_align_t) BlockHeader {
    BlockHeader* next;
};
BlockHeader* all_blocks = nullptr;

void* heap_block(std::size_t size) {
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (header == nullptr) raise_error("out of heap space");
    header->next = all_blocks;
    all_blocks = header;
    return header + 1;
}

}  // namespace

TypeRecord* type_by_number(int32_t number) {
    if (number < kFirstTypeNumber || number >= kTypeNumberLimit) return nullptr;
    return types.by_number[number - kFirstTypeNumber];
}

TypeRecord* type_list_head() {
    if (types.head == nullptr) reset_type_table();
    return types.head;
}

TypeRecord* type_list_end() { return &types.builtin_nil; }

TypeRecord* builtin_type(int32_t ctor) {
    switch (ctor) {
        case CTOR_NIL: return &types.builtin_nil;
        case CTOR_SYM: return &types.builtin_sym;
        case CTOR_FPTR: return &types.builtin_fptr;
        case CTOR_STR: return &types.builtin_str;
        case CTOR_INT: return &types.builtin_int;
        case CTOR_ANY: return &types.builtin_any;
        default: return nullptr;
    }
}

int32_t next_type_number() { return types.next_number; }

void note_used_type_number(int32_t number) {
    if (number >= types.next_number) types.next_number = number + 1;
}

void enter_type_number(int32_t number, TypeRecord* record) {
    if (number < kFirstTypeNumber || number >= kTypeNumberLimit) return;
    types.by_number[number - kFirstTypeNumber] = record;
}

void reset_type_table() {
    types.builtin_nil.next = &types.builtin_sym;
    types.builtin_sym.next = &types.builtin_fptr;
    types.builtin_fptr.next = &types.builtin_str;
    types.builtin_str.next = &types.builtin_int;
    types.builtin_int.next = &types.builtin_any;
    types.builtin_any.next = nullptr;
    types.head = &types.builtin_nil;
    types.next_number = kFirstTypeNumber;
    for (TypeRecord*& entry : types.by_number) entry = nullptr;
}

TypeRecord* new_type_record(const char* name, int32_t ctor) {
    auto* record = static_cast<TypeRecord*>(heap_block(sizeof(TypeRecord)));
    record->name = name != nullptr ? name : kAnonymousTypeName;
    record->number = kNoTypeNumber;
    record->ctor = ctor;
    return record;
}

FieldEntry* new_field_entry(const char* label, TypeRecord* type) {
    auto* entry = static_cast<FieldEntry*>(heap_block(sizeof(FieldEntry)));
    entry->label = label;
    entry->type = type;
    return entry;
}

AltEntry* new_alt_entry(TypeRecord* type) {
    auto* entry = static_cast<AltEntry*>(heap_block(sizeof(AltEntry)));
    entry->type = type;
    return entry;
}

// Anonymous records never match a name: an empty name must not reach the
// built-in records, which would then be redefined.
TypeRecord* find_type(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (TypeRecord* r = type_list_head(); r != nullptr && r != type_list_end(); r = r->next) {
        if (std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
}

TypeRecord* find_or_add_placeholder(const char* name) {
    if (TypeRecord* found = find_type(name)) return found;
    TypeRecord* record = new_type_record(name, CTOR_PLACEHOLDER);
    record->next = type_list_head();
    types.head = record;
    return record;
}

TypeRecord* define_type(const char* name, int32_t ctor, void* operand, TypeRecord* range) {
    TypeRecord* record = find_type(name);
    const bool needs_number = record == nullptr || record->ctor == CTOR_PLACEHOLDER;
    if (needs_number && types.next_number >= kTypeNumberLimit) {
        raise_error("too many types defined, corrupted type table");
    }
    if (record == nullptr) {
        record = new_type_record(name, CTOR_PLACEHOLDER);
        record->next = type_list_head();
        types.head = record;
    }
    if (needs_number) {
        record->number = types.next_number++;
        enter_type_number(record->number, record);
    }
    // The old field or alternative chain of a redefined record is kept: a
    // tuple construction or membership test running while the type is
    // redefined may still be walking it.
    record->ctor = ctor;
    record->operand = operand;
    record->range = range;
    return record;
}

namespace {

// Floyd's walk: the trailing pointer moves every second step, so the leading
// one meets it exactly when the chain has closed on itself, and by then it has
// looked at every record of the chain.
TypeRecord* walk_eq(TypeRecord* start, bool stop_at_number, int32_t number) {
    TypeRecord* lead = start;
    TypeRecord* trail = start;
    bool move_trail = false;
    while (lead != nullptr && lead->ctor == CTOR_EQ && !(stop_at_number && lead->number == number)) {
        lead = aliased_type(lead);
        if (move_trail) trail = aliased_type(trail);
        move_trail = !move_trail;
        if (lead == trail) return nullptr;
    }
    return lead;
}

}  // namespace

TypeRecord* follow_eq(TypeRecord* start) { return walk_eq(start, false, 0); }

TypeRecord* follow_eq_to(TypeRecord* start, int32_t number) { return walk_eq(start, true, number); }

}  // namespace kx
