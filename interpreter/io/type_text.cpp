// type_text.cpp - the text of type expressions: in full for a definition, by
// name or structure where a type is the operand of another.
#include <cstdio>

#include "store/raise.h"
#include "io/notation.h"
#include "types/type_table.h"

namespace kx {

namespace {

// The text of the constructors that read the same in full and where an
// anonymous type is an operand. Returns false for the others.
bool write_structural(const TypeRecord* type, TextSink& sink) {
    switch (type->ctor) {
    case CTOR_SYM: sink.write_checked("SYM"); return true;
    case CTOR_STR: sink.write_checked("STR"); return true;
    case CTOR_INT: sink.write_checked("INT"); return true;
    case CTOR_FPTR: sink.write_checked("FPTR"); return true;
    case CTOR_ANY: sink.write_checked("ANY"); return true;
    case CTOR_NIL: sink.write_checked("NIL"); return true;
    case CTOR_LIST:
    case CTOR_SET:
        sink.write_checked(type->ctor == CTOR_LIST ? "LIST " : "SET ");
        write_type_reference(element_type(type), sink);
        return true;
    case CTOR_REL:
    case CTOR_FF:
        sink.write_checked(type->ctor == CTOR_REL ? "REL " : "FF ");
        write_type_reference(domain_type(type), sink);
        sink.write_checked(" ");
        write_type_reference(type->range, sink);
        return true;
    default:
        return false;
    }
}

}  // namespace

void write_type_text(const TypeRecord* type, TextSink& sink) {
    check_stack();
    if (type == nullptr) raise_error("bad type");
    if (write_structural(type, sink)) return;
    switch (type->ctor) {
    case CTOR_PLACEHOLDER:
        sink.write_checked("undefined_type");
        return;
    case CTOR_EQ: {
        const TypeRecord* target = aliased_type(type);
        if (target == nullptr || target->name == nullptr) raise_error("bad type");
        sink.write_checked("EQ ");
        sink.write_checked(target->name);
        return;
    }
    case CTOR_TUP:
        sink.write_checked("TUP");
        for (const FieldEntry* field = first_field(type); field != nullptr;
             field = field->next) {
            sink.write_checked(" (");
            sink.write_checked(field->label);
            sink.write_checked(" ");
            write_type_reference(field->type, sink);
            sink.write_checked(")");
        }
        return;
    case CTOR_ALT:
        sink.write_checked("ALT");
        for (const AltEntry* alt = first_alternative(type); alt != nullptr; alt = alt->next) {
            sink.write_checked(" ");
            write_type_reference(alt->type, sink);
        }
        return;
    default:
        raise_error("bad type");
    }
}

void write_type_reference(const TypeRecord* type, TextSink& sink) {
    check_stack();
    if (type == nullptr) raise_error("bad type");
    if (!is_anonymous_type(type)) {
        sink.write_checked(type->name);
        return;
    }
    // TUP, ALT, EQ and placeholders appear inside another expression only by name.
    if (!write_structural(type, sink)) raise_error("bad type");
}

}  // namespace kx
