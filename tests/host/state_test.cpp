// state_test.cpp - SAVE and LOAD as a host uses them: the bytes of the state
// file, LOAD's restart through the entry points, round trips within one
// process and into a new one, and the refusal of malformed files.
//
// A state file holds every symbol made since start-up, so no two cases may
// share an interpreter: each runs in a child process that starts one of its
// own, and this process starts none. A child's failed expectations are
// reported by the child and fail the case through its exit status.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

const char kLoaded[] = "\nload process completed, state reinitialized\n";

// --- Children with an interpreter of their own ------------------------------

// Runs body in a child process after start makes its interpreter; the
// child's failures (or its death) fail the calling case.
template <class Start, class Body>
void in_child_started(Start start, Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (start()) body();
        std::fflush(nullptr);
        // exit, not _exit: the leak check of an instrumented build runs then.
        std::exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed: its report is above";
}

template <class Body>
void in_fresh_interpreter(Body body) {
    in_child_started(
        [] {
            const int started = libkxinit(0, nullptr);
            EXPECT_EQ(started, 1) << "start-up failed";
            return started == 1;
        },
        body);
}

// --- Files -------------------------------------------------------------------

// A fresh directory for the files a case writes, removed with them.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char name[] = "/tmp/kx-state-XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path_ = name;
    }
    ~ScratchDirectory() { std::system(("rm -rf " + path_).c_str()); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

constexpr const char* kAbsent = "(absent)";

std::string file_bytes(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return kAbsent;
    std::string bytes = host::read_all(file);
    std::fclose(file);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
}

// The names in a directory, sorted: what a SAVE left behind.
std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return {kAbsent};
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// --- The format, written by hand ---------------------------------------------

std::string word(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                           static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
    return std::string(bytes, 4);
}
std::string line(const std::string& name) { return name + "\n"; }
// Bytes written as hexadecimal pairs separated by blanks: "03 00 0A".
std::string hex(const char* pairs) {
    std::string bytes;
    for (const char* p = pairs; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes += static_cast<char>(std::strtol(std::string(p, 2).c_str(), nullptr, 16));
        p += 2;
    }
    return bytes;
}

constexpr int32_t kEnd = 128;
constexpr int32_t kElement = 129;
constexpr int32_t kEmpty = 254;

std::string symbol_record(const std::string& name, const std::string& value) {
    return word(KX_SYM) + line(name) + value;
}
std::string int_record(int32_t v) { return word(KX_INT) + word(v); }

// --- A reader of the format of its own ---------------------------------------

// One value record: the kind word and what follows it. A chain's elements
// are its parts (a pair chain's left and right values one after the other),
// as is the one value under a tag or a macro.
struct Value {
    int32_t kind = 0;
    int32_t number = 0;  // INT
    std::string text;    // SYM: the name; STR: the text
    std::vector<Value> parts;
};

struct SymbolRecord {
    std::string name;
    Value value;
    std::string bytes;  // the whole record as it stands in the file
};

struct TypeRecordText {
    int32_t ctor = 0;
    std::string name;
    int32_t number = 0;
    std::string body;   // references as "Name" or "#code[operands]"
    std::string bytes;  // the whole record
};

struct StateFile {
    std::vector<SymbolRecord> symbols;
    std::vector<TypeRecordText> types;
};

struct Malformed {
    std::string what;
    std::size_t at;
};

class Cursor {
public:
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
    int32_t word() {
        if (pos_ + 4 > bytes_.size()) throw Malformed{"a word cut short", pos_};
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes_[pos_ + i]);
        pos_ += 4;
        return static_cast<int32_t>(bits);
    }
    int32_t peek_word() {
        const std::size_t at = pos_;
        const int32_t w = word();
        pos_ = at;
        return w;
    }
    std::string line() {
        std::string name = until('\n', "a line without its newline");
        if (name.find('\0') != std::string::npos) throw Malformed{"a zero byte in a line", pos_};
        return name;
    }
    std::string text() { return until('\0', "a text without its zero byte"); }
    std::size_t pos() const { return pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }
    std::string since(std::size_t start) const { return bytes_.substr(start, pos_ - start); }

private:
    std::string until(char end, const char* what) {
        const std::size_t found = bytes_.find(end, pos_);
        if (found == std::string::npos) throw Malformed{what, pos_};
        std::string s = bytes_.substr(pos_, found - pos_);
        pos_ = found + 1;
        return s;
    }
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

Value read_value(Cursor& in) {
    Value v;
    v.kind = in.word();
    switch (v.kind) {
    case kEmpty:
    case KX_FPTR:
    case KX_LABEL:
    case KX_TYPE:
        return v;
    case KX_LIST:
    case KX_SET:
    case KX_FUN:
    case KX_REL:
    case KX_FF:
        while (in.peek_word() != kEnd) {
            v.parts.push_back(read_value(in));
            if (v.kind == KX_REL || v.kind == KX_FF) v.parts.push_back(read_value(in));
        }
        in.word();
        return v;
    case KX_SYM:
        v.text = in.line();
        return v;
    case KX_INT:
        v.number = in.word();
        return v;
    case KX_STR:
        v.text = in.text();
        return v;
    default:
        if (v.kind != KX_MACTYPE && (v.kind < KX_TAGGED_FIRST || v.kind >= KX_TAGGED_LIMIT))
            throw Malformed{"no value kind: " + std::to_string(v.kind), in.pos() - 4};
        v.parts.push_back(read_value(in));
        return v;
    }
}

std::string read_reference(Cursor& in) {
    const std::string name = in.line();
    if (!name.empty()) return name;
    const int32_t code = in.word();
    const std::string head = "#" + std::to_string(code);
    switch (code) {
    case 1: case 2: case 3: case 4: case 6: case 14:
        return head;
    case 7: case 8:
        return head + "[" + read_reference(in) + "]";
    case 10: case 11: {
        const std::string left = read_reference(in);
        return head + "[" + left + "," + read_reference(in) + "]";
    }
    default:
        throw Malformed{"no anonymous type code: " + std::to_string(code), in.pos() - 4};
    }
}

TypeRecordText read_type_record(Cursor& in, int32_t ctor) {
    const std::size_t start = in.pos() - 4;
    TypeRecordText t;
    t.ctor = ctor;
    t.name = in.line();
    t.number = in.word();
    switch (ctor) {
    case 7: case 8:
        t.body = read_reference(in);
        break;
    case 9:
        t.body = "=" + in.line();
        break;
    case 10: case 11:
        t.body = read_reference(in);
        t.body += "," + read_reference(in);
        break;
    case 12: case 13: {
        int32_t mark;
        while ((mark = in.word()) == kElement) {
            if (!t.body.empty()) t.body += " ";
            if (ctor == 12) t.body += in.line() + ":";
            t.body += read_reference(in);
        }
        if (mark != kEnd) throw Malformed{"an element list not ended by 128", in.pos() - 4};
        break;
    }
    default:
        if (ctor < 0 || ctor > 14) throw Malformed{"no constructor code: " + std::to_string(ctor), start};
        break;
    }
    t.bytes = in.since(start);
    return t;
}

StateFile parse_state(const std::string& bytes) {
    Cursor in(bytes);
    StateFile file;
    if (in.word() != kEnd) throw Malformed{"no start mark", 0};
    for (int32_t w = in.word(); w != kEnd; w = in.word()) {
        if (w != KX_SYM) throw Malformed{"a symbol record without word 3", in.pos() - 4};
        const std::size_t start = in.pos() - 4;
        SymbolRecord r;
        r.name = in.line();
        r.value = read_value(in);
        r.bytes = in.since(start);
        file.symbols.push_back(r);
    }
    for (int32_t ctor = in.word(); ctor != kEnd; ctor = in.word()) file.types.push_back(read_type_record(in, ctor));
    if (!in.at_end()) throw Malformed{"bytes after the type section", in.pos()};
    return file;
}

StateFile parsed(const std::string& path) {
    try {
        return parse_state(file_bytes(path));
    } catch (const Malformed& m) {
        ADD_FAILURE() << path << ": " << m.what << " at byte " << m.at;
        return {};
    }
}

const SymbolRecord* record_of(const StateFile& file, const std::string& name) {
    for (const SymbolRecord& r : file.symbols)
        if (r.name == name) return &r;
    return nullptr;
}

// --- Values as text, from a record or from a node -----------------------------
// Kind codes and contents, cell by cell, so that a set is told from a list
// and the order of elements shows: "7(#3 #1)" is the set of 3 and 1 in that
// order, "9(#1:'a)" the mapping of 1 to a, "1000{#7}" 7 tagged with type 1000.

std::string dump(const Value& v) {
    const std::string kind = std::to_string(v.kind);
    switch (v.kind) {
    case kEmpty: return "()";
    case KX_SYM: return "'" + v.text;
    case KX_INT: return "#" + std::to_string(v.number);
    case KX_STR: return "\"" + v.text + "\"";
    case KX_FPTR: return "fptr";
    case KX_LABEL: return "label";
    case KX_TYPE: return "type";
    case KX_LIST:
    case KX_SET:
    case KX_FUN:
    case KX_REL:
    case KX_FF: {
        const bool pairs = v.kind == KX_REL || v.kind == KX_FF;
        std::string s = kind + "(";
        for (std::size_t i = 0; i < v.parts.size(); ++i) {
            s += i == 0 ? "" : pairs && i % 2 == 1 ? ":" : " ";
            s += dump(v.parts[i]);
        }
        return s + ")";
    }
    default:
        return kind + "{" + dump(v.parts.at(0)) + "}";
    }
}

std::string dump(const Node* n) {
    if (n == nullptr) return "()";
    const std::string kind = std::to_string(n->kind);
    switch (n->kind) {
    case KX_SYM: return std::string("'") + n->first.text;
    case KX_INT: return "#" + std::to_string(n->first.value);
    case KX_STR: return std::string("\"") + (n->second.text != nullptr ? n->second.text : "") + "\"";
    case KX_FPTR: return "fptr";
    case KX_LABEL: return "label";
    case KX_TYPE: return "type";
    case KX_SUBR: return "subr";
    case KX_LIST:
    case KX_SET:
    case KX_FUN:  // its formal list, then its body: the elements of a two-cell chain
    case KX_REL:
    case KX_FF: {
        const bool pairs = n->kind == KX_REL || n->kind == KX_FF;
        std::string s = kind + "(";
        for (const Node* c = n; c != nullptr; c = c->second.node) {
            if (c != n) s += " ";
            const Node* e = c->first.node;
            s += pairs ? dump(e->first.node) + ":" + dump(e->second.node->first.node) : dump(e);
        }
        return s + ")";
    }
    default:
        if (n->kind == KX_MACTYPE || (n->kind >= KX_TAGGED_FIRST && n->kind < KX_TAGGED_LIMIT))
            return kind + "{" + dump(n->second.node) + "}";
        return "?" + kind;
    }
}

// --- Evaluating ------------------------------------------------------------------

struct Evaluated {
    Node* value = KX_NONE;
    host::Output output;
};

Evaluated evaluate(const std::string& text) {
    Evaluated e;
    e.output = host::capture([&] { e.value = libkxevalstr(text.c_str()); });
    return e;
}

// The dump of the value of text, "NONE" when it fails, with what it wrote.
std::string dump_of(const std::string& text) {
    const Evaluated e = evaluate(text);
    EXPECT_EQ(e.output.err, "") << text;
    return e.value == KX_NONE ? "NONE" : dump(e.value);
}

void define(const std::string& text) {
    const Evaluated e = evaluate(text);
    EXPECT_NE(e.value, KX_NONE) << text << "\n" << e.output.err;
    EXPECT_EQ(e.output.out + e.output.err, "") << text;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }
std::string save_form(const std::string& path) { return "(SAVE " + quoted(path) + ")"; }
std::string load_form(const std::string& path) { return "(LOAD " + quoted(path) + ")"; }

void save(const std::string& path) {
    const Evaluated e = evaluate(save_form(path));
    EXPECT_EQ(e.value, nullptr) << "SAVE gives the empty collection";
    EXPECT_EQ(e.output.out + e.output.err, "");
}

// A LOAD that succeeds: the entry point fails, the announcement is the only output.
void load(const std::string& path) {
    const Evaluated e = evaluate(load_form(path));
    EXPECT_EQ(e.value, KX_NONE) << "LOAD never returns to its caller";
    EXPECT_EQ(e.output.out, kLoaded);
    EXPECT_EQ(e.output.err, "");
}

// The report of an error raised by the form evaluated at the top.
std::string report(const std::string& message, const std::string& form) {
    return "\nerror: " + message + "\n0 - " + form + "\n";
}

void expect_failure(const std::string& form, const std::string& message) {
    const Evaluated e = evaluate(form);
    EXPECT_EQ(e.value, KX_NONE) << form;
    EXPECT_EQ(e.output.out, "") << form;
    EXPECT_EQ(e.output.err, report(message, form)) << form;
}

// The symbol of that name on the symbol list, looked up without interning.
const Node* listed_symbol(const char* name) {
    for (const Node* c = xlenter("oblist")->second.node; c != nullptr; c = c->second.node)
        if (std::strcmp(c->first.node->first.text, name) == 0) return c->first.node;
    return nullptr;
}

// The names made since start-up, front of the symbol list first: everything
// before plus, the last name that start-up registration enters.
std::vector<const Node*> user_symbols() {
    std::vector<const Node*> symbols;
    for (const Node* c = xlenter("oblist")->second.node; c != nullptr; c = c->second.node) {
        if (std::strcmp(c->first.node->first.text, "plus") == 0) return symbols;
        symbols.push_back(c->first.node);
    }
    ADD_FAILURE() << "plus is not on the symbol list";
    return symbols;
}

bool is_primitive(const Node* symbol) {
    return symbol->second.node != nullptr && symbol->second.node->kind == KX_SUBR;
}

void expect_usable() { EXPECT_EQ(dump_of("(add 1 2)"), "#3"); }

// --- The bytes of the file ---------------------------------------------------------

TEST(StateFile, RecordsByteForByte) {
    const ScratchDirectory dir;
    in_fresh_interpreter([&] {
        define("(def x 5)");
        define("(def s \"ab\")");
        define("(def l (list 1 ()))");
        save(dir.file("values"));
        const StateFile values = parsed(dir.file("values"));
        ASSERT_NE(record_of(values, "x"), nullptr);
        ASSERT_NE(record_of(values, "s"), nullptr);
        ASSERT_NE(record_of(values, "l"), nullptr);
        EXPECT_EQ(record_of(values, "x")->bytes, hex("03 00 00 00 78 0A 04 00 00 00 05 00 00 00"));
        EXPECT_EQ(record_of(values, "s")->bytes, hex("03 00 00 00 73 0A 05 00 00 00 61 62 00"));
        EXPECT_EQ(record_of(values, "l")->bytes,
                  word(KX_SYM) + line("l") + hex("02 00 00 00 04 00 00 00 01 00 00 00 FE 00 00 00 80 00 00 00"));
        EXPECT_TRUE(values.types.empty());

        define("(deftype Pt TUP (x INT) (y INT))");
        save(dir.file("types"));
        const StateFile types = parsed(dir.file("types"));
        ASSERT_EQ(types.types.size(), 1u);
        EXPECT_EQ(types.types[0].bytes, hex("0C 00 00 00 50 74 0A E8 03 00 00"
                                            " 81 00 00 00 78 0A 0A 03 00 00 00"
                                            " 81 00 00 00 79 0A 0A 03 00 00 00"
                                            " 80 00 00 00"));
        // The type's name and its labels have records of their own, with no contents.
        ASSERT_NE(record_of(types, "Pt"), nullptr);
        ASSERT_NE(record_of(types, "x"), nullptr);
        EXPECT_EQ(record_of(types, "Pt")->bytes, word(KX_SYM) + line("Pt") + word(KX_TYPE));
        EXPECT_EQ(record_of(types, "x")->bytes, word(KX_SYM) + line("x") + word(KX_LABEL));
        // The type section ends the file.
        const std::string bytes = file_bytes(dir.file("types"));
        EXPECT_EQ(bytes.substr(bytes.size() - types.types[0].bytes.size() - 4),
                  types.types[0].bytes + word(kEnd));
    });
}

// Every kind of type record and reference, read back by the test's own reader.
TEST(StateFile, TypeRecordsOfEveryConstructor) {
    const ScratchDirectory dir;
    in_fresh_interpreter([&] {
        for (const char* definition :
             {"(deftype A INT)", "(deftype B LIST SET ANY)", "(deftype C EQ A)", "(deftype D FF SYM REL STR Later)",
              "(deftype E ALT NIL A FPTR)", "(deftype F SET NIL)"})
            define(definition);
        save(dir.file("state"));
        const StateFile file = parsed(dir.file("state"));
        std::vector<std::string> seen;
        for (const TypeRecordText& t : file.types)
            seen.push_back(std::to_string(t.ctor) + " " + t.name + " " +
                           (t.ctor == 0 ? "-" : std::to_string(t.number)) + " " + t.body);
        // Newest first; Later is named before it is defined: a placeholder.
        const std::vector<std::string> expected = {
            "8 F 1005 #14",    "13 E 1004 #14 A #4", "11 D 1003 #1,#10[#2,Later]", "0 Later - ",
            "9 C 1002 =A",     "7 B 1001 #8[#6]",    "3 A 1000 ",
        };
        EXPECT_EQ(seen, expected);

        // LOAD enters the records in the order read, so they come out again in
        // another order, but each as it was.
        load(dir.file("state"));
        EXPECT_EQ(dump_of("(is B (list (makeset 1 \"a\")))"), "'true");
        EXPECT_EQ(dump_of("(list (C 5))"), "2(1002{#5})");
        save(dir.file("again"));
        std::vector<std::string> before;
        std::vector<std::string> again;
        for (const TypeRecordText& t : file.types) before.push_back(t.bytes);
        for (const TypeRecordText& t : parsed(dir.file("again")).types) again.push_back(t.bytes);
        std::sort(before.begin(), before.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, before);
    });
}

TEST(StateFile, RightAfterStartUp) {
    const ScratchDirectory dir;
    in_fresh_interpreter([&] {
        save(dir.file("start"));
        const std::string bytes = file_bytes(dir.file("start"));
        const StateFile file = parsed(dir.file("start"));
        EXPECT_EQ(bytes.substr(0, 4), word(kEnd));
        EXPECT_EQ(bytes.substr(bytes.size() - 8), word(kEnd) + word(kEnd)) << "the prelude defines no type";
        EXPECT_TRUE(file.types.empty());

        // One record for each name the prelude made, newest first, with its
        // value; primitives (bless) have none. Then ops and obs.
        std::vector<std::string> expected;
        std::vector<std::string> expected_values;
        bool primitive_left_out = false;
        for (const Node* symbol : user_symbols()) {
            if (is_primitive(symbol)) {
                primitive_left_out = true;
                continue;
            }
            expected.push_back(symbol->first.text);
            expected_values.push_back(dump(symbol->second.node));
        }
        EXPECT_TRUE(primitive_left_out) << "bless is registered after start-up";
        for (const char* name : {"ops", "obs"}) {
            expected.push_back(name);
            expected_values.push_back(dump(xlenter(name)->second.node));
        }
        std::vector<std::string> names;
        std::vector<std::string> values;
        std::vector<std::string> records;
        for (const SymbolRecord& r : file.symbols) {
            names.push_back(r.name);
            values.push_back(dump(r.value));
            records.push_back(r.bytes);
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(values, expected_values);
        EXPECT_NE(std::find(names.begin(), names.end(), "sort"), names.end());

        // LOAD of it gives the same names and values back, the primitive kept;
        // saved again, it makes the same records (their order aside: LOAD
        // enters the names in the order met).
        load(dir.file("start"));
        std::vector<std::string> loaded_names;
        for (const Node* symbol : user_symbols()) {
            if (is_primitive(symbol)) {
                EXPECT_STREQ(symbol->first.text, "bless");
                continue;
            }
            loaded_names.push_back(symbol->first.text);
            const SymbolRecord* r = record_of(file, symbol->first.text);
            ASSERT_NE(r, nullptr) << symbol->first.text;
            EXPECT_EQ(dump(symbol->second.node), dump(r->value)) << symbol->first.text;
        }
        std::vector<std::string> saved_names(names.begin(), names.end() - 2);
        std::sort(saved_names.begin(), saved_names.end());
        std::sort(loaded_names.begin(), loaded_names.end());
        EXPECT_EQ(loaded_names, saved_names);
        EXPECT_TRUE(is_primitive(xlenter("bless")));

        save(dir.file("again"));
        std::vector<std::string> again;
        for (const SymbolRecord& r : parsed(dir.file("again")).symbols) again.push_back(r.bytes);
        std::sort(records.begin(), records.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, records);
        EXPECT_EQ(dump_of("(sort (list 3 1 2))"), "2(#1 #2 #3)");
    });
}

// --- Round trips ---------------------------------------------------------------------

// A program that makes every kind of value a state holds. The fopen names a
// file that the case writes.
std::vector<std::string> program(const std::string& handle_file) {
    return {
        "(def ints (list 128 -1 2147483647 -2147483648 0))",
        "(def strs (list \"\" \"a\\nb\" \"x\"))",
        "(def sy (quote q))",
        "(def nest (list 1 () (list 2 (list 3))))",
        "(def st (makeset 3 1 2))",
        "(def mp (makeff (3 (quote c)) (1 (quote a))))",
        "(def rl (makerel (1 (quote a)) (1 (quote b)) (2 (quote a))))",
        "(def inc lambda (n) (add n 1))",
        "(def mk lambda (n) (lambda (x) (add x n)))",
        "(def add5 (mk 5))",
        "(deftype Age INT)",
        "(def age (Age 7))",
        "(deftype Pt TUP (px INT) (py INT))",
        "(def pt (Pt 1 2))",
        "(mactype Ints SET INT)",
        "(deftype Outer LIST Inner)",  // Inner is defined after it is named
        "(deftype Inner SET INT)",
        "(deftype Later LIST Undefined)",  // and Undefined never is
        "(def fh (fopen " + quoted(handle_file) + " \"r\"))",
    };
}

// Expressions over the program's values; expected is the dump of the value,
// or null where only sameness before SAVE and after LOAD is asked.
struct Probe {
    const char* expression;
    const char* expected;
};

const Probe kProbes[] = {
    {"ints", "2(#128 #-1 #2147483647 #-2147483648 #0)"},
    {"strs", "2(\"\" \"a\nb\" \"x\")"},
    {"sy", "'q"},
    {"nest", "2(#1 () 2(#2 2(#3)))"},
    {"st", "7(#3 #1 #2)"},
    {"mp", "9(#3:'c #1:'a)"},
    {"rl", "8(#1:'a #1:'b #2:'a)"},
    {"inc", "10(2(' n) 2('add ' n #1))"},
    {"(inc 2)", "#3"},
    {"add5", "10(2(' x) 2('add ' x #5))"},  // n captured as 5
    {"(add5 1)", "#6"},
    {"(list age)", "2(1000{#7})"},
    {"(is Age age)", "'true"},
    {"(list pt)", "2(1001{2(#1 #2)})"},
    {"(py pt)", "#2"},
    {"(list (tplus pt px 9))", "2(1001{2(#9 #2)})"},
    {"Ints", "260{2('SET 'INT)}"},
    {"(is Ints (makeset 1 2))", "'true"},
    {"(is Ints (list 1))", "'false"},
    {"(list (Outer (list (makeset 1))))", "2(1002{2(7(#1))})"},
    {"(is Outer (list (list 1)))", "'false"},
    {"(gettype (quote Outer))", "2('LIST 'Inner)"},
    {"fh", "fptr"},
    {"(hd ops)", "'mk"},
    {"ops", nullptr},
    {"obs", nullptr},
};

std::vector<std::string> probe_all() {
    std::vector<std::string> dumps;
    for (const Probe& p : kProbes) {
        dumps.push_back(dump_of(p.expression));
        if (p.expected != nullptr) {
            EXPECT_EQ(dumps.back(), p.expected) << p.expression;
        }
    }
    return dumps;
}

void write_handle_file(const ScratchDirectory& dir) { write_file(dir.file("handle"), "first line\n"); }

void define_program(const ScratchDirectory& dir) {
    for (const std::string& definition : program(dir.file("handle"))) define(definition);
    EXPECT_EQ(dump_of("(fgets fh)"), "\"first line\n\"");
}

// What holds after LOAD, in this process or another.
void check_loaded_program(const std::vector<std::string>& before, const std::string& state) {
    ASSERT_EQ(before.size(), std::size(kProbes));
    const std::vector<std::string> after = probe_all();
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << kProbes[i].expression;

    // The labels select and replace fields; the handle comes back closed.
    EXPECT_EQ(dump_of("(px (deffield pt px 9))"), "#9");
    EXPECT_EQ(dump_of("(list pt)"), "2(1001{2(#9 #2)})");
    expect_failure("(fgets fh)", "file not open");

    // A new type is numbered above every loaded one; the placeholder loaded
    // is the record that Later refers to.
    int32_t highest = 0;
    for (const TypeRecordText& t : parsed(state).types)
        if (t.ctor != 0) highest = std::max(highest, t.number);
    EXPECT_EQ(highest, 1004);
    define("(deftype Fresh INT)");
    EXPECT_EQ(dump_of("(list (Fresh 1))"), "2(" + std::to_string(highest + 1) + "{#1})");
    define("(deftype Undefined INT)");
    EXPECT_EQ(dump_of("(is Later (list (Undefined 1)))"), "'true");
}

TEST(StateRoundTrip, WithinOneProcess) {
    const ScratchDirectory dir;
    write_handle_file(dir);
    in_fresh_interpreter([&] {
        define_program(dir);
        const std::vector<std::string> before = probe_all();
        save(dir.file("state"));
        // Everything changed or added after SAVE.
        for (const char* name : {"ints", "strs", "sy", "nest", "st", "mp", "rl", "inc", "mk", "add5", "age", "pt", "fh"})
            define(std::string("(def ") + name + " 0)");
        for (const char* definition :
             {"(deftype Pt INT)", "(mactype Ints LIST STR)", "(def made-after-save 1)", "(deftype TypeAfterSave INT)"})
            define(definition);

        load(dir.file("state"));
        EXPECT_EQ(listed_symbol("made-after-save"), nullptr);
        EXPECT_EQ(listed_symbol("TypeAfterSave"), nullptr);
        expect_failure("(gettype (quote TypeAfterSave))", "Not a defined type!");
        check_loaded_program(before, dir.file("state"));
    });
}

TEST(StateRoundTrip, IntoANewProcess) {
    const ScratchDirectory dir;
    write_handle_file(dir);
    const std::string before_file = dir.file("before");
    in_fresh_interpreter([&] {
        define_program(dir);
        std::string dumps;
        for (const std::string& d : probe_all()) dumps += d + '\0';
        write_file(before_file, dumps);
        save(dir.file("state"));
    });
    in_fresh_interpreter([&] {
        std::vector<std::string> before;
        const std::string dumps = file_bytes(before_file);
        for (std::size_t at = 0, end; (end = dumps.find('\0', at)) != std::string::npos; at = end + 1)
            before.push_back(dumps.substr(at, end - at));
        load(dir.file("state"));
        check_loaded_program(before, dir.file("state"));
    });
}

// --- LOAD's restart --------------------------------------------------------------------

// The state every LOAD case loads: x is 5, g loads the same file from
// inside a function call.
void save_small_state(const ScratchDirectory& dir) {
    in_fresh_interpreter([&] {
        define("(def x 5)");
        define("(def g lambda (n) (LOAD " + quoted(dir.file("state")) + "))");
        save(dir.file("state"));
    });
}

TEST(StateLoad, RestartThroughTheEntryPoint) {
    const ScratchDirectory dir;
    save_small_state(dir);
    in_fresh_interpreter([&] {
        define("(def x 6)");
        load(dir.file("state"));
        EXPECT_EQ(dump_of("x"), "#5");
        // From inside a call: the call-form stack is empty again afterwards.
        const Evaluated e = evaluate("(g 1)");
        EXPECT_EQ(e.value, KX_NONE);
        EXPECT_EQ(e.output.out, kLoaded);
        EXPECT_EQ(e.output.err, "");
        expect_failure("(div 1 0)", "division by zero");
    });
}

// A LOAD in a file being loaded abandons that load and every one around it.
TEST(StateLoad, InsideLoadedFiles) {
    const ScratchDirectory dir;
    save_small_state(dir);
    write_file(dir.file("inner.src"), "(def inner-before 1)\n" + load_form(dir.file("state")) +
                                          "\n(def inner-after 1)\n");
    write_file(dir.file("outer.src"), "(def outer-before 1)\n(load " + quoted(dir.file("inner.src")) +
                                          ")\n(def outer-after 1)\n");
    write_file(dir.file("later.src"), "(def later-loaded 1)\n");
    in_fresh_interpreter([&] {
        const Evaluated e = evaluate("(load " + quoted(dir.file("outer.src")) + ")");
        EXPECT_EQ(e.value, KX_NONE);
        EXPECT_EQ(e.output.out, kLoaded);
        EXPECT_EQ(e.output.err, "");
        for (const char* name : {"outer-before", "inner-before", "inner-after", "outer-after"})
            EXPECT_EQ(listed_symbol(name), nullptr) << name;
        EXPECT_EQ(dump_of("x"), "#5");
        define("(load " + quoted(dir.file("later.src")) + ")");
        EXPECT_EQ(dump_of("later-loaded"), "#1");
    });
    // A file loaded at start-up: libkxinit reports the failure of its load.
    write_file(dir.file("start.src"), load_form(dir.file("state")) + "\n(def after-start 1)\n");
    host::Output start_output;
    in_child_started(
        [&] {
            std::string name = dir.file("start.src");
            char* vector[] = {name.data()};
            int result = 0;
            start_output = host::capture([&] { result = libkxinit(1, vector); });
            EXPECT_EQ(result, 0);
            EXPECT_EQ(start_output.out, kLoaded);
            EXPECT_EQ(start_output.err, "");
            return true;
        },
        [&] {
            EXPECT_EQ(dump_of("x"), "#5");
            EXPECT_EQ(listed_symbol("after-start"), nullptr);
        });
}

// (host-eval TEXT): TEXT evaluated by a nested entry point; 1 when it failed.
Node* host_eval(Node* args) {
    Node* result = libkxevalstr(arg_n(1, args, KX_STR)->second.text);
    return intsexp(result == KX_NONE ? 1 : 0);
}

// LOAD in a nested evaluation unwinds what that evaluation bound, as an
// error does there; the outer evaluation goes on with its own bindings.
TEST(StateLoad, RestartInsideANestedEvaluation) {
    const ScratchDirectory dir;
    save_small_state(dir);
    in_fresh_interpreter([&] {
        xlsubr("host-eval", host_eval);
        const std::string inner = "(let ((inner 2)) (LOAD \\\"" + dir.file("state") + "\\\"))";
        const Evaluated e = evaluate("(let ((outer 7)) (list (host-eval \"" + inner + "\") outer))");
        EXPECT_EQ(dump(e.value), "2(#1 #7)");
        EXPECT_EQ(e.output.out, kLoaded);
        EXPECT_EQ(e.output.err, "");
        EXPECT_EQ(dump_of("x"), "#5");
    });
}

// str2sexp evaluates outside any entry point: LOAD there ends the call as an
// error does, answered with KX_NONE.
TEST(StateLoad, ThroughStr2sexpOutsideAnyEvaluation) {
    const ScratchDirectory dir;
    save_small_state(dir);
    in_fresh_interpreter([&] {
        define("(def x 6)");
        Node* value = nullptr;
        const host::Output o = host::capture([&] { value = str2sexp(load_form(dir.file("state")).c_str()); });
        EXPECT_EQ(value, KX_NONE);
        EXPECT_EQ(o.out, kLoaded);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(dump_of("x"), "#5");
    });
}

// --- Primitives -------------------------------------------------------------------------

Node* host_twice(Node* args) { return intsexp(2 * arg_n(1, args, KX_INT)->first.value); }

// A symbol whose value is a primitive has no record and stays through LOAD;
// a primitive inside a value cannot be saved.
TEST(StateSave, PrimitivesAreLeftOutAndKept) {
    const ScratchDirectory dir;
    in_fresh_interpreter([&] {
        xlsubr("host-twice", host_twice);
        define("(def alias add)");
        define("(def x 5)");
        save(dir.file("state"));
        const StateFile file = parsed(dir.file("state"));
        for (const char* name : {"bless", "host-twice", "alias"}) EXPECT_EQ(record_of(file, name), nullptr) << name;
        ASSERT_NE(record_of(file, "x"), nullptr);

        define("(def x 6)");
        load(dir.file("state"));
        EXPECT_EQ(dump_of("x"), "#5");
        EXPECT_EQ(dump_of("(host-twice 4)"), "#8");
        EXPECT_EQ(dump_of("(alias 1 2)"), "#3");
        EXPECT_TRUE(is_primitive(xlenter("bless")));
    });
    in_fresh_interpreter([&] {
        load(dir.file("state"));
        EXPECT_EQ(dump_of("x"), "#5");
        EXPECT_EQ(listed_symbol("host-twice"), nullptr);
        // obs names alias, but nothing gave it a value.
        const Node* alias = listed_symbol("alias");
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->second.node, nullptr);
    });
}

// --- Failed SAVEs -----------------------------------------------------------------------

// Two targets: one holding the state saved before the fault, one absent.
struct SaveTargets {
    std::string directory;
    std::string earlier;
    std::string absent;
};

SaveTargets save_targets(const ScratchDirectory& dir, const char* label) {
    SaveTargets t{dir.file(label), dir.file(label) + "/earlier", dir.file(label) + "/absent"};
    mkdir(t.directory.c_str(), 0755);
    return t;
}

// A SAVE that fails leaves the earlier file as it was and makes no other.
void expect_failed_saves(const SaveTargets& t, const std::string& earlier_bytes, const std::string& message) {
    expect_failure(save_form(t.earlier), message);
    expect_failure(save_form(t.absent), message);
    EXPECT_EQ(file_bytes(t.earlier), earlier_bytes);
    EXPECT_EQ(entries(t.directory), std::vector<std::string>{"earlier"});
    expect_usable();
}

TEST(StateSave, FailuresLeaveTheEarlierFile) {
    const struct {
        const char* label;
        std::vector<const char*> definitions;
        const char* message;
        const char* host_name;  // a name only a host can make, interned before the SAVE
    } cases[] = {
        {"primitive-in-a-list", {"(def bad (list 1 add))"}, "bad argument type", nullptr},
        {"primitive-in-a-mapping", {"(def bad (makeff (1 hd)))"}, "bad argument type", nullptr},
        {"primitive-in-a-tuple", {"(deftype Box TUP (b ANY))", "(def bad (Box add))"}, "bad argument type", nullptr},
        {"primitive-captured", {"(def bad (tup (list hd tl)))"}, "bad argument type", nullptr},
        {"newline-in-a-name", {}, "bad argument type", "a\nb"},
        {"value-holding-itself", {"(deftype C TUP (c ANY))", "(def bad (C 1))", "(deffield bad c bad)"},
         "evaluation too deep", nullptr},
    };
    const ScratchDirectory dir;
    for (const auto& c : cases) {
        const SaveTargets t = save_targets(dir, c.label);
        in_fresh_interpreter([&] {
            save(t.earlier);
            const std::string earlier = file_bytes(t.earlier);
            for (const char* definition : c.definitions) define(definition);
            if (c.host_name != nullptr) xlenter(c.host_name);
            expect_failed_saves(t, earlier, c.message);
        });
    }
}

// A write that fails at the file system: a limit on the size of files.
TEST(StateSave, WriteErrorLeavesTheEarlierFile) {
    const ScratchDirectory dir;
    const SaveTargets t = save_targets(dir, "limited");
    in_fresh_interpreter([&] {
        save(t.earlier);
        const std::string earlier = file_bytes(t.earlier);
        // Some times the stream's buffer: the failure comes while writing, not
        // when the file is closed.
        define("(def big (seq i (from i (inseg 2000))))");
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Evaluated to_earlier = evaluate(save_form(t.earlier));
        Evaluated to_absent = evaluate(save_form(t.absent));
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(to_earlier.value, KX_NONE);
        EXPECT_EQ(to_earlier.output.err, report("write error", save_form(t.earlier)));
        EXPECT_EQ(to_absent.value, KX_NONE);
        EXPECT_EQ(to_absent.output.err, report("write error", save_form(t.absent)));
        EXPECT_EQ(file_bytes(t.earlier), earlier);
        EXPECT_EQ(entries(t.directory), std::vector<std::string>{"earlier"});
    });
}

TEST(StateSave, TargetsThatCannotBeOpened) {
    const ScratchDirectory dir;
    chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.file("locked");
    mkdir(locked.c_str(), 0755);
    write_file(locked + "/earlier", "earlier bytes");
    chmod((locked + "/earlier").c_str(), 0666);
    chmod(locked.c_str(), 0555);
    in_fresh_interpreter([&] {
        // Root writes into any directory: the locked one is tried as nobody.
        if (geteuid() == 0) {
            ASSERT_EQ(setgid(65534) | setuid(65534), 0);
        }
        for (const std::string& target :
             {dir.path(), dir.file("missing/state"), locked + "/state", locked + "/earlier"})
            expect_failure(save_form(target), "cannot open file for output");
        EXPECT_EQ(entries(locked), std::vector<std::string>{"earlier"});
        EXPECT_EQ(file_bytes(locked + "/earlier"), "earlier bytes");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"locked"});
        expect_usable();
    });
}

// SAVE replaces the file a name stands for; the name itself stays what it was.
TEST(StateSave, WritesThroughLinksAndIntoDevices) {
    const ScratchDirectory dir;
    write_file(dir.file("real"), "earlier");
    chmod(dir.file("real").c_str(), 0600);
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
    // A null device of the case's own, where devices may be made and opened.
    bool device = geteuid() == 0 && mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (device) {
        FILE* opened = std::fopen(dir.file("null").c_str(), "a");
        device = opened != nullptr;
        if (opened != nullptr) std::fclose(opened);
        if (!device) unlink(dir.file("null").c_str());
    }
    in_fresh_interpreter([&] {
        define("(def x 5)");
        save(dir.file("link"));
        struct stat info {};
        ASSERT_EQ(lstat(dir.file("link").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        ASSERT_NE(record_of(parsed(dir.file("real")), "x"), nullptr);
        ASSERT_EQ(stat(dir.file("real").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "the file's modes are kept";
        if (device) {
            save(dir.file("null"));
            ASSERT_EQ(lstat(dir.file("null").c_str(), &info), 0);
            EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
        }
        const std::vector<std::string> expected =
            device ? std::vector<std::string>{"link", "null", "real"} : std::vector<std::string>{"link", "real"};
        EXPECT_EQ(entries(dir.path()), expected);
    });
}

// --- Failed LOADs -----------------------------------------------------------------------

// The cut comes right after the first two words: a LOAD that fails later
// leaves neither the old symbols nor the old types, only what it read.
TEST(StateLoad, FailureLeavesSymbolsAndTypesCutBack) {
    const ScratchDirectory dir;
    write_file(dir.file("state"), word(kEnd) + symbol_record("a", int_record(1)) + word(KX_INT));
    in_fresh_interpreter([&] {
        define("(deftype Old INT)");
        define("(def kept 1)");
        expect_failure(load_form(dir.file("state")), "corrupted state file");
        EXPECT_EQ(listed_symbol("kept"), nullptr);
        EXPECT_EQ(listed_symbol("Old"), nullptr);
        EXPECT_EQ(dump_of("a"), "#1");
        expect_failure("(gettype (quote Old))", "Not a defined type!");
        define("(deftype New INT)");
        EXPECT_EQ(dump_of("(list (New 1))"), "2(1000{#1})");
    });
}

// Files that LOAD refuses, and the message; the interpreter goes on after each.
TEST(StateLoad, MalformedFiles) {
    const std::string start = word(kEnd);
    const std::string ends = word(kEnd) + word(kEnd);  // of the symbol section, of the type section
    auto with_value = [&](const std::string& value) { return start + symbol_record("a", value) + ends; };
    auto with_type = [&](const std::string& record) { return start + word(kEnd) + record + word(kEnd); };
    auto tuple_with_label = [&](const std::string& label) {
        return with_type(word(12) + line("P") + word(1000) + word(kElement) + line(label) + line("") + word(3) +
                         word(kEnd));
    };
    struct Case {
        std::string label;
        std::string bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"an empty file", "", "read error"},
        {"the start word cut short", "\x80", "read error"},
        {"another start word", word(kElement) + ends, "read error"},
        {"nothing after the start word", start, "corrupted state file"},
        {"the file ends after a record", start + symbol_record("a", int_record(1)), "corrupted state file"},
        {"a record that is no symbol record", start + int_record(1) + ends, "corrupted state file"},
        {"a symbol record of nil", start + symbol_record("nil", int_record(1)) + ends, "corrupted state file"},
        {"a symbol record of a primitive", start + symbol_record("add", int_record(1)) + ends,
         "corrupted state file"},
        {"a symbol record of oblist", start + symbol_record("oblist", int_record(1)) + ends, "corrupted state file"},
        {"a zero byte in a record's name", start + symbol_record(std::string("a\0b", 3), int_record(1)) + ends,
         "corrupted state file"},
        {"cut in a name", start + word(KX_SYM) + "ab", "read error"},
        {"cut before a value", start + word(KX_SYM) + line("a"), "read error"},
        {"cut in an integer", start + word(KX_SYM) + line("a") + word(KX_INT) + "\x01", "read error"},
        {"cut in a text", start + word(KX_SYM) + line("a") + word(KX_STR) + "abc", "read error"},
        {"cut in a chain", start + word(KX_SYM) + line("a") + word(KX_LIST) + int_record(1), "read error"},
        {"cut in a pair", start + word(KX_SYM) + line("a") + word(KX_FF) + int_record(1), "read error"},
        {"no type section", start + symbol_record("a", int_record(1)) + word(kEnd), "read error"},
        {"cut in a type record", start + word(kEnd) + word(12) + line("P"), "read error"},
        {"cut before the end of the types", start + word(kEnd) + word(3) + line("A") + word(1000), "read error"},
        {"a zero byte in a symbol value", with_value(word(KX_SYM) + std::string("x\0y\n", 4)), "read error"},
        {"an end mark as a pair's right value", with_value(word(KX_FF) + int_record(1) + word(kEnd)), "read error"},
        {"a FUN of no elements", with_value(word(KX_FUN) + word(kEnd)), "read error"},
        {"a FUN whose formals are no list", with_value(word(KX_FUN) + int_record(1) + int_record(2) + word(kEnd)),
         "read error"},
        {"a FUN with a formal that is no symbol",
         with_value(word(KX_FUN) + word(KX_LIST) + int_record(1) + word(kEnd) + int_record(2) + word(kEnd)),
         "read error"},
        {"a FUN with two bodies", with_value(word(KX_FUN) + word(kEmpty) + int_record(1) + int_record(2) + word(kEnd)),
         "read error"},
        {"a FUN with no body", with_value(word(KX_FUN) + word(kEmpty) + word(kEnd)), "read error"},
        {"a macro over a number", with_value(word(KX_MACTYPE) + int_record(5)), "read error"},
        {"a macro over no words", with_value(word(KX_MACTYPE) + word(kEmpty)), "read error"},
        {"a macro over a word that is no symbol",
         with_value(word(KX_MACTYPE) + word(KX_LIST) + int_record(5) + word(kEnd)), "read error"},
        {"a constructor code above 14", with_type(word(15) + line("T") + word(1000)), "corrupted file"},
        {"a negative constructor code", with_type(word(-1) + line("T") + word(1000)), "corrupted file"},
        {"a type number below 1000", with_type(word(3) + line("T") + word(999)), "corrupted file"},
        {"a type number of 1500", with_type(word(3) + line("T") + word(1500)), "corrupted file"},
        {"an empty type name", with_type(word(3) + line("") + word(1000)), "corrupted file"},
        {"a type named nil", with_type(word(3) + line("nil") + word(1000)), "corrupted file"},
        {"a zero byte in a type name", with_type(word(3) + line(std::string("T\0U", 3)) + word(1000)),
         "corrupted file"},
        {"an EQ of no name", with_type(word(9) + line("E") + word(1000) + line("")), "corrupted file"},
        {"an empty label", tuple_with_label(""), "corrupted file"},
        {"a label named nil", tuple_with_label("nil"), "corrupted file"},
        {"a zero byte in a label", tuple_with_label(std::string("x\0y", 3)), "corrupted file"},
        {"a TUP of no field", with_type(word(12) + line("P") + word(1000) + word(kEnd)), "corrupted file"},
        {"an ALT of no member", with_type(word(13) + line("A") + word(1000) + word(kEnd)), "corrupted file"},
    };
    for (const int32_t kind : {-1, 0, 1, 11, 253, 255, 257, 261, 999, 1500})
        cases.push_back({"value kind " + std::to_string(kind), with_value(word(kind)), "read error"});
    for (const int32_t code : {-1, 0, 5, 9, 12, 13, 15})
        cases.push_back({"anonymous code " + std::to_string(code),
                         with_type(word(7) + line("L") + word(1000) + line("") + word(code)), "corrupted file"});

    const ScratchDirectory dir;
    for (std::size_t i = 0; i < cases.size(); ++i) write_file(dir.file("case-" + std::to_string(i)), cases[i].bytes);
    in_fresh_interpreter([&] {
        expect_failure(load_form(dir.file("absent")), "cannot open file for input");
        expect_failure(load_form(dir.path()), "read error");  // a directory opens, but reads nothing
        expect_usable();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label);
            expect_failure(load_form(dir.file("case-" + std::to_string(i))), cases[i].message);
            expect_usable();
        }
    });
}

// Records that SAVE never writes but LOAD takes.
TEST(StateLoad, UnusualRecordsThatLoad) {
    const ScratchDirectory dir;
    std::string bytes = word(kEnd);
    for (const int32_t kind : {KX_LIST, KX_SET, KX_REL, KX_FF})
        bytes += symbol_record("e" + std::to_string(kind), word(kind) + word(kEnd));
    bytes += symbol_record("f", word(KX_FUN) + word(kEmpty) + int_record(7) + word(kEnd));
    bytes += symbol_record("t", word(KX_TYPE)) + symbol_record("lb", word(KX_LABEL));
    bytes += word(kEnd);
    bytes += word(0) + line("Ph") + word(-7);  // a placeholder: its number means nothing
    bytes += word(kEnd);
    write_file(dir.file("state"), bytes);
    in_fresh_interpreter([&] {
        load(dir.file("state"));
        for (const char* name : {"e2", "e7", "e8", "e9"}) EXPECT_EQ(dump_of(name), "()") << name;
        EXPECT_EQ(dump_of("(f)"), "#7");
        // A TYPE or LABEL that no type record relinked names nothing.
        expect_failure("(t 1)", "bad function");
        expect_failure("(lb 1)", "label-tuple mismatch");
        for (const char* shown : {"t", "lb"}) {
            const Evaluated e = evaluate(std::string("(print ") + shown + ")");
            EXPECT_EQ(e.output.out, std::string(shown[0] == 't' ? "<Type: >" : "<Label>"));
            EXPECT_EQ(e.output.err, "");
        }
        expect_failure("(gettype (quote Ph))", "Not a defined type!");
        define("(deftype Ph INT)");
        EXPECT_EQ(dump_of("(list (Ph 1))"), "2(1000{#1})");
    });
}

}  // namespace
