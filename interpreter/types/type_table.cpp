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

// Every record and entry block is chained from here, so that none is lost
// to the heap's accounting. The entries and anonymous records of a
// definition that a redefinition replaced move to the retired chain: an
// evaluation running at that moment (a tuple construction whose argument
// redefines the type, a membership test) may still be walking them, so they
// are released only once no evaluation runs.
enum class BlockKind : int32_t { Record, Field, Alternative };
struct alignas(std::max_align_t) BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
    BlockKind kind;
};
BlockHeader* all_blocks = nullptr;
BlockHeader* retired_blocks = nullptr;
std::size_t block_count = 0;

void* heap_block(std::size_t size, BlockKind kind) {
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (header == nullptr) raise_error("out of heap space");
    header->kind = kind;
    header->next = all_blocks;
    if (all_blocks != nullptr) all_blocks->previous = header;
    all_blocks = header;
    ++block_count;
    return header + 1;
}

BlockHeader* header_of(void* block) { return static_cast<BlockHeader*>(block) - 1; }

void retire_block(void* block) {
    BlockHeader* h = header_of(block);
    if (h->previous != nullptr) h->previous->next = h->next;
    else all_blocks = h->next;
    if (h->next != nullptr) h->next->previous = h->previous;
    h->previous = nullptr;
    h->next = retired_blocks;
    retired_blocks = h;
}

// An operand record that belongs to its definition alone: the anonymous
// records made for it. Named records and the built-in ones are shared.
void retire_if_owned(TypeRecord* t) {
    if (t != nullptr && is_anonymous_type(t) && builtin_type(t->ctor) != t) retire_block(t);
}

void retire_operand_of(int32_t ctor, void* operand, TypeRecord* range) {
    switch (ctor) {
        case CTOR_LIST: case CTOR_SET: case CTOR_REL: case CTOR_FF:
            retire_if_owned(static_cast<TypeRecord*>(operand));
            retire_if_owned(range);
            break;
        case CTOR_TUP:
            for (auto* f = static_cast<FieldEntry*>(operand); f != nullptr; f = f->next) retire_block(f);
            break;
        case CTOR_ALT:
            for (auto* e = static_cast<AltEntry*>(operand); e != nullptr; e = e->next) retire_block(e);
            break;
        default:
            break;
    }
}

// Retires a definition's operands and everything they own. Operand records
// nest as deeply as the words that made them: each pass looks at the blocks
// the pass before retired, with no recursion.
void retire_definition(int32_t ctor, void* operand, TypeRecord* range) {
    BlockHeader* seen = retired_blocks;
    retire_operand_of(ctor, operand, range);
    while (retired_blocks != seen) {
        BlockHeader* newest = retired_blocks;
        for (BlockHeader* h = newest; h != seen; h = h->next) {
            void* block = h + 1;
            switch (h->kind) {
                case BlockKind::Record: {
                    auto* t = static_cast<TypeRecord*>(block);
                    retire_operand_of(t->ctor, t->operand, t->range);
                    break;
                }
                case BlockKind::Field:
                    retire_if_owned(static_cast<FieldEntry*>(block)->type);
                    break;
                case BlockKind::Alternative:
                    retire_if_owned(static_cast<AltEntry*>(block)->type);
                    break;
            }
        }
        seen = newest;
    }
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
    auto* record = static_cast<TypeRecord*>(heap_block(sizeof(TypeRecord), BlockKind::Record));
    record->name = name != nullptr ? name : kAnonymousTypeName;
    record->number = kNoTypeNumber;
    record->ctor = ctor;
    return record;
}

FieldEntry* new_field_entry(const char* label, TypeRecord* type) {
    auto* entry = static_cast<FieldEntry*>(heap_block(sizeof(FieldEntry), BlockKind::Field));
    entry->label = label;
    entry->type = type;
    return entry;
}

AltEntry* new_alt_entry(TypeRecord* type) {
    auto* entry = static_cast<AltEntry*>(heap_block(sizeof(AltEntry), BlockKind::Alternative));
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
        retire_definition(ctor, operand, range);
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
    const int32_t old_ctor = record->ctor;
    void* old_operand = record->operand;
    TypeRecord* old_range = record->range;
    record->ctor = ctor;
    record->operand = operand;
    record->range = range;
    retire_definition(old_ctor, old_operand, old_range);
    return record;
}

void release_retired_types() {
    while (retired_blocks != nullptr) {
        BlockHeader* h = retired_blocks;
        retired_blocks = h->next;
        --block_count;
        std::free(h);
    }
}

std::size_t type_block_count() { return block_count; }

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
