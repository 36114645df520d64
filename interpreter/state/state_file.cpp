// state_file.cpp - SAVE's writer and LOAD's reader of the state file.
#include "state/state_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/define.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {
namespace {

constexpr int32_t kEndMark = 128;
constexpr int32_t kElementMark = 129;
constexpr int32_t kEmptyMark = 254;

// --- Writing ---------------------------------------------------------------

class StateWriter {
public:
    explicit StateWriter(FILE* file) : file_(file) {}

    void word(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                        static_cast<unsigned char>(bits >> 16),
                                        static_cast<unsigned char>(bits >> 24)};
        put(bytes, 4);
    }
    // A name with a newline in it would read back as another name.
    void line(const char* name) {
        if (std::strchr(name, '\n') != nullptr) raise_error("bad argument type");
        put(name, std::strlen(name));
        put("\n", 1);
    }
    void text(const char* text) { put(text, std::strlen(text) + 1); }

private:
    void put(const void* bytes, std::size_t count) {
        if (std::fwrite(bytes, 1, count, file_) != count || std::ferror(file_)) raise_error("write error");
    }
    FILE* file_;
};

bool is_pair_cell(const Node* pair) {
    return pair != nullptr && pair->kind == LIST && cdr(pair) != nullptr && cdr(pair)->kind == LIST;
}

void write_value(StateWriter& out, Node* value) {
    check_stack();
    if (value == nullptr) {
        out.word(kEmptyMark);
        return;
    }
    const int32_t kind = value->kind;
    switch (kind) {
    case LIST:
    case SET:
    case FUN:
        out.word(kind);
        for (Node* c = value; c != nullptr; c = cdr(c)) write_value(out, car(c));
        out.word(kEndMark);
        return;
    case REL:
    case FF:
        out.word(kind);
        for (Node* c = value; c != nullptr; c = cdr(c)) {
            if (!is_pair_cell(car(c))) raise_error("bad argument type");
            write_value(out, car(car(c)));
            write_value(out, car(cdr(car(c))));
        }
        out.word(kEndMark);
        return;
    case SYM:
        out.word(SYM);
        out.line(symbol_name(value));
        return;
    case INT:
        out.word(INT);
        out.word(value->first.value);
        return;
    case STR:
        out.word(STR);
        out.text(value->second.text != nullptr ? value->second.text : "");
        return;
    case FPTR:
    case LABEL:
    case TYPE:
        out.word(kind);
        return;
    case MACTYPE:
        out.word(MACTYPE);
        write_value(out, value->second.node);
        return;
    default:
        if (kind < TAGGED_FIRST || kind >= TAGGED_LIMIT) raise_error("bad argument type");
        out.word(kind);
        write_value(out, value->second.node);
        return;
    }
}

void write_symbol_record(StateWriter& out, Node* symbol) {
    out.word(SYM);
    out.line(symbol_name(symbol));
    write_value(out, symbol_value(symbol));
}

// A named record by its name; an anonymous one by an empty line and its
// structure.
void write_reference(StateWriter& out, const TypeRecord* type);

// The operands of a collection type, each as a reference; false for any
// other constructor.
bool write_collection_operands(StateWriter& out, const TypeRecord* type) {
    switch (type->ctor) {
    case CTOR_LIST:
    case CTOR_SET:
        write_reference(out, element_type(type));
        return true;
    case CTOR_REL:
    case CTOR_FF:
        write_reference(out, domain_type(type));
        write_reference(out, type->range);
        return true;
    default:
        return false;
    }
}

void write_reference(StateWriter& out, const TypeRecord* type) {
    check_stack();
    if (!is_anonymous_type(type)) {
        out.line(type->name);
        return;
    }
    out.line("");
    out.word(type->ctor);
    write_collection_operands(out, type);
}

void write_type_record(StateWriter& out, const TypeRecord* type) {
    out.word(type->ctor);
    out.line(type->name);
    out.word(type->number);
    if (write_collection_operands(out, type)) return;
    switch (type->ctor) {
    case CTOR_EQ:
        out.line(aliased_type(type)->name);
        return;
    case CTOR_TUP:
        for (const FieldEntry* f = first_field(type); f != nullptr; f = f->next) {
            out.word(kElementMark);
            out.line(f->label);
            write_reference(out, f->type);
        }
        out.word(kEndMark);
        return;
    case CTOR_ALT:
        for (const AltEntry* a = first_alternative(type); a != nullptr; a = a->next) {
            out.word(kElementMark);
            write_reference(out, a->type);
        }
        out.word(kEndMark);
        return;
    default:
        return;
    }
}

void write_state(FILE* file) {
    StateWriter out(file);
    out.word(kEndMark);
    for (Node* c = oblist_symbol->second.node; c != nullptr && c != system_symbols; c = cdr(c)) {
        Node* symbol = car(c);
        // A primitive has no record: bless and a host's primitives stay with
        // the interpreter, which keeps them across LOAD.
        Node* value = symbol_value(symbol);
        if (value != nullptr && value->kind == SUBR) continue;
        write_symbol_record(out, symbol);
    }
    write_symbol_record(out, intern("ops"));
    write_symbol_record(out, intern("obs"));
    out.word(kEndMark);
    for (const TypeRecord* t = type_list_head(); t != nullptr && t != type_list_end(); t = t->next)
        write_type_record(out, t);
    out.word(kEndMark);
}

// The new file under a temporary name beside the target: removed unless it
// is renamed into place, and the target too when the save made it.
class TemporaryFile {
public:
    TemporaryFile(const char* target, bool target_made, mode_t mode)
        : target_(target), target_made_(target_made) {
        path_ = std::string(target) + ".XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) return;
        // mkstemp creates the file for its owner alone; give it the target's modes.
        ::fchmod(fd, mode);
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) ::close(fd);
    }
    ~TemporaryFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!placed_) {
            ::unlink(path_.c_str());
            if (target_made_) ::unlink(target_);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    FILE* file() const { return file_; }
    // Closes the file and renames it into place; false when either fails.
    bool place() {
        FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0) return false;
        if (std::rename(path_.c_str(), target_) != 0) return false;
        placed_ = true;
        return true;
    }

private:
    const char* target_;
    bool target_made_;
    std::string path_;
    FILE* file_ = nullptr;
    bool placed_ = false;
};

// --- Reading ---------------------------------------------------------------

class StateReader {
public:
    explicit StateReader(FILE* file) : file_(file) {}

    // The next word; false at the end of the file.
    bool try_word(int32_t* value) {
        if (has_pushed_back_) {
            has_pushed_back_ = false;
            *value = pushed_back_;
            return true;
        }
        unsigned char bytes[4];
        if (std::fread(bytes, 1, 4, file_) != 4) return false;
        *value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                      static_cast<uint32_t>(bytes[2]) << 16 |
                                      static_cast<uint32_t>(bytes[3]) << 24);
        return true;
    }
    int32_t word() {
        int32_t value;
        if (!try_word(&value)) raise_error("read error");
        return value;
    }
    // The word is read again by the next word().
    void step_back(int32_t value) {
        pushed_back_ = value;
        has_pushed_back_ = true;
    }
    // The bytes up to a newline (dropped), or up to a zero byte (dropped).
    std::string line() { return until('\n'); }
    std::string text() { return until('\0'); }

private:
    std::string until(int end) {
        std::string bytes;
        for (;;) {
            const int c = std::getc(file_);
            if (c == EOF) raise_error("read error");
            if (c == end) return bytes;
            bytes.push_back(static_cast<char>(c));
        }
    }
    FILE* file_;
    int32_t pushed_back_ = 0;
    bool has_pushed_back_ = false;
};

// A name read from the file as its symbol; names that no such symbol can
// have ("nil", one holding a zero byte, an empty one where a type or label
// is named) are refused with message.
Node* named_symbol(const std::string& name, const char* message, bool empty_allowed = false) {
    if ((name.empty() && !empty_allowed) || name.size() != std::strlen(name.c_str())) raise_error(message);
    Node* symbol = intern(name.c_str());
    if (symbol == nullptr) raise_error(message);
    return symbol;
}

// A function is its formal list (symbols) and one body expression.
bool is_function_shape(const Node* fun) {
    const Node* body = cdr(fun);
    if (body == nullptr || cdr(body) != nullptr) return false;
    const Node* formals = car(fun);
    if (formals != nullptr && formals->kind != LIST) return false;
    for (const Node* f = formals; f != nullptr; f = cdr(f))
        if (car(f) == nullptr || car(f)->kind != SYM) return false;
    return true;
}

// A list of symbols (or nil): the words of a macro type, which is what
// mactype makes, and the registers ops and obs, onto which def conses names.
bool is_symbol_list(const Node* list) {
    if (list != nullptr && list->kind != LIST) return false;
    for (const Node* c = list; c != nullptr; c = cdr(c))
        if (car(c) == nullptr || car(c)->kind != SYM) return false;
    return true;
}

Node* read_value(StateReader& in);

// Elements up to the end mark; each a value (or, for pairs, two).
Node* read_chain(StateReader& in, int32_t kind) {
    ChainBuilder chain;
    for (;;) {
        const int32_t next = in.word();
        if (next == kEndMark) break;
        in.step_back(next);
        if (kind == REL || kind == FF) {
            Protected left(read_value(in));
            Protected right(read_value(in));
            Protected tail(cons(right.get(), nullptr));
            chain.append(cons(left.get(), tail.get()));
        } else {
            Protected element(read_value(in));
            chain.append(element.get());
        }
    }
    // A chain with no elements is never written (the empty collection has a
    // word of its own); it reads as the empty collection.
    Node* head = chain.head();
    if (head == nullptr) {
        if (kind == FUN) raise_error("read error");
        return nullptr;
    }
    head->kind = kind;
    if (kind == FUN && !is_function_shape(head)) raise_error("read error");
    return head;
}

Node* read_value(StateReader& in) {
    check_stack();
    const int32_t kind = in.word();
    switch (kind) {
    case kEmptyMark:
        return nullptr;
    case LIST:
    case SET:
    case FUN:
    case REL:
    case FF:
        return read_chain(in, kind);
    case SYM: {
        const std::string name = in.line();
        if (name.size() != std::strlen(name.c_str())) raise_error("read error");
        return intern(name.c_str());
    }
    case INT:
        return make_int(in.word());
    case STR: {
        const std::string text = in.text();
        return make_string(text.c_str());
    }
    case FPTR:  // a closed handle: the stream itself is never saved
    case LABEL:
    case TYPE:  // relinked from the type section
        return newnode(kind);
    case MACTYPE:
    default: {
        if (kind != MACTYPE && (kind < TAGGED_FIRST || kind >= TAGGED_LIMIT)) raise_error("read error");
        Protected node(newnode(kind));
        Node* value = read_value(in);
        if (kind == MACTYPE && (value == nullptr || !is_symbol_list(value))) raise_error("read error");
        node->second.node = value;
        return node.get();
    }
    }
}

// A type or label name from the file as its symbol. Like a definition, a file
// may not name a type or a label by a system symbol.
Node* type_symbol(const std::string& name) {
    Node* symbol = named_symbol(name, "corrupted file");
    if (is_system_symbol(symbol_name(symbol))) raise_error("corrupted file");
    return symbol;
}

// A type name from the file: the text of its symbol, which lives as long as
// the symbol list holds the symbol.
const char* type_name(const std::string& name) { return symbol_name(type_symbol(name)); }

TypeRecord* read_reference(StateReader& in) {
    check_stack();
    const std::string name = in.line();
    if (!name.empty()) return find_or_add_placeholder(type_name(name));
    const int32_t code = in.word();
    if (TypeRecord* builtin = builtin_type(code)) return builtin;
    switch (code) {
    case CTOR_LIST:
    case CTOR_SET: {
        TypeRecord* element = read_reference(in);
        TypeRecord* record = new_type_record(kAnonymousTypeName, code);
        record->operand = element;
        return record;
    }
    case CTOR_REL:
    case CTOR_FF: {
        TypeRecord* domain = read_reference(in);
        TypeRecord* range = read_reference(in);
        TypeRecord* record = new_type_record(kAnonymousTypeName, code);
        record->operand = domain;
        record->range = range;
        return record;
    }
    default:
        raise_error("corrupted file");
    }
}

// The operands of a record, read whole before the record takes them, so that
// a record cut short by a failure keeps the form it had.
struct Body {
    void* operand = nullptr;
    TypeRecord* range = nullptr;
};

Body read_body(StateReader& in, int32_t ctor) {
    Body body;
    switch (ctor) {
    case CTOR_LIST:
    case CTOR_SET:
        body.operand = read_reference(in);
        break;
    case CTOR_EQ:
        body.operand = find_or_add_placeholder(type_name(in.line()));
        break;
    case CTOR_REL:
    case CTOR_FF:
        body.operand = read_reference(in);
        body.range = read_reference(in);
        break;
    case CTOR_TUP: {
        FieldEntry** tail = reinterpret_cast<FieldEntry**>(&body.operand);
        while (in.word() == kElementMark) {
            Node* label = type_symbol(in.line());
            Node* label_value = symbol_value(label);
            if (label_value != nullptr && label_value->kind == LABEL)
                label_value->first.text = const_cast<char*>(symbol_name(label));
            *tail = new_field_entry(symbol_name(label), read_reference(in));
            tail = &(*tail)->next;
        }
        if (body.operand == nullptr) raise_error("corrupted file");  // a tuple has a field
        break;
    }
    case CTOR_ALT: {
        AltEntry** tail = reinterpret_cast<AltEntry**>(&body.operand);
        while (in.word() == kElementMark) {
            *tail = new_alt_entry(read_reference(in));
            tail = &(*tail)->next;
        }
        if (body.operand == nullptr) raise_error("corrupted file");  // a union has a member
        break;
    }
    default:
        break;
    }
    return body;
}

void read_type_section(StateReader& in) {
    int32_t ctor = in.word();
    while (ctor != kEndMark) {
        // Codes and numbers index tables: anything out of range is refused first.
        if (ctor < CTOR_PLACEHOLDER || ctor > CTOR_NIL) raise_error("corrupted file");
        Node* name_symbol = type_symbol(in.line());
        TypeRecord* record = find_or_add_placeholder(symbol_name(name_symbol));
        const int32_t number = in.word();
        if (ctor != CTOR_PLACEHOLDER && (number < kFirstTypeNumber || number >= kTypeNumberLimit))
            raise_error("corrupted file");
        const Body body = read_body(in, ctor);
        record->ctor = ctor;
        record->operand = body.operand;
        record->range = body.range;
        if (ctor != CTOR_PLACEHOLDER) {
            record->number = number;
            enter_type_number(number, record);
            note_used_type_number(number);
            Node* value = symbol_value(name_symbol);
            if (value != nullptr && value->kind == TYPE) value->first.type = record;
        }
        ctor = in.word();
    }
}

struct OpenedFile {
    FILE* file;
    ~OpenedFile() {
        if (file != nullptr) std::fclose(file);
    }
};

}  // namespace

void save_state(const char* path) {
    // A name that cannot be written fails before anything is written; the
    // probe opens for appending, which creates but never empties.
    const bool existed = ::access(path, F_OK) == 0;
    OpenedFile probe{std::fopen(path, "a")};
    if (probe.file == nullptr) raise_error("cannot open file for output");
    struct stat info {};
    if (::fstat(::fileno(probe.file), &info) != 0) raise_error("cannot open file for output");
    if (!S_ISREG(info.st_mode)) {
        // A device or a pipe is written as it stands: a rename would replace it.
        write_state(probe.file);
        FILE* file = probe.file;
        probe.file = nullptr;
        if (std::fclose(file) != 0) raise_error("write error when closing file");
        return;
    }
    std::fclose(probe.file);
    probe.file = nullptr;
    // Through a symbolic link the file it names is replaced, not the link.
    char* resolved = ::realpath(path, nullptr);
    const std::string target = resolved != nullptr ? resolved : path;
    std::free(resolved);
    TemporaryFile temporary(target.c_str(), !existed, info.st_mode & 07777);
    if (temporary.file() == nullptr) raise_error("cannot open file for output");
    write_state(temporary.file());
    if (!temporary.place()) raise_error("write error when closing file");
}

void load_state(const char* path) {
    OpenedFile opened{std::fopen(path, "rb")};
    if (opened.file == nullptr) raise_error("cannot open file for input");
    StateReader in(opened.file);
    if (in.word() != kEndMark) raise_error("read error");
    int32_t word = 0;
    bool more = in.try_word(&word);

    // The type list goes with the symbol list: its names are the texts of
    // symbols that are no longer held once the list is cut.
    cut_back_symbol_list();
    reset_type_table();

    for (;;) {
        if (!more || (word != kEndMark && word != SYM)) raise_error("corrupted state file");
        if (word == kEndMark) break;
        Node* symbol = named_symbol(in.line(), "corrupted state file", true);
        // Only a state's own symbols, and the registers, have records.
        if (is_system_symbol(symbol_name(symbol)) && std::strcmp(symbol_name(symbol), "ops") != 0 &&
            std::strcmp(symbol_name(symbol), "obs") != 0)
            raise_error("corrupted state file");
        Node* value = read_value(in);
        if ((symbol == sym_ops || symbol == sym_obs) && !is_symbol_list(value))
            raise_error("corrupted state file");
        set_symbol_value(symbol, value);
        more = in.try_word(&word);
    }
    read_type_section(in);

    FILE* file = opened.file;
    opened.file = nullptr;
    if (std::fclose(file) != 0) raise_error("error when closing file");
}

}  // namespace kx
