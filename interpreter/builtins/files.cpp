// files.cpp - files and pipes: opening, closing, bytes and lines.
//
// An FPTR node holds its stream until it is closed; closing empties the node
// in place, so every symbol that shares the node sees it closed.
#include <cstdio>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "io/streams.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

constexpr int kLineBuffer = 100;  // fgets reads at most 99 bytes

Node* make_stream_node(FILE* stream) {
    Node* n = newnode(FPTR);
    n->first.file = stream;
    return n;
}

// The optional stream argument, after the arguments before it.
Node* optional_stream(ArgCursor& arg) { return arg.more() ? arg.eval(FPTR) : nullptr; }

template <FILE* (*Open)(const char*, const char*)>
Node* prim_open(Node* args) {
    ArgCursor arg(args);
    Protected name(arg.eval(STR));
    Protected mode(arg.eval(STR));
    arg.end();
    FILE* stream = Open(name->second.text, mode->second.text);
    if (stream == nullptr) return nullptr;
    return make_stream_node(stream);
}

// The node is emptied before a failure is raised: the platform has released
// the stream either way, and a handle kept in the node would be used again.
template <int (*Close)(FILE*)>
Node* close_stream_node(Node* args, const char* closed_message, const char* failed_message) {
    ArgCursor arg(args);
    Node* f = arg.eval(FPTR);
    arg.end();
    FILE* stream = open_stream(f, closed_message);
    f->first.file = nullptr;
    note_value_changed();
    if (Close(stream) != 0) raise_error(failed_message);
    return nullptr;
}

Node* prim_fclose(Node* args) {
    return close_stream_node<close_file>(args, "file not open", "error when closing file");
}

Node* prim_pclose(Node* args) {
    return close_stream_node<close_pipe>(args, "pipe not open", "error when closing pipe");
}

Node* prim_getc(Node* args) {
    ArgCursor arg(args);
    Node* f = optional_stream(arg);
    arg.end();
    FILE* stream = f != nullptr ? open_stream(f) : stdin;
    const int c = std::getc(stream);
    if (std::ferror(stream) && !std::feof(stream)) raise_error("read error");
    if (c == EOF) return nullptr;
    return make_int(c);
}

Node* prim_putc(Node* args) {
    ArgCursor arg(args);
    Node* n = arg.eval(INT);
    Protected kept(n);
    Node* f = optional_stream(arg);
    arg.end();
    FILE* stream = f != nullptr ? open_stream(f) : stdout;
    std::putc(static_cast<unsigned char>(n->first.value), stream);
    if (std::ferror(stream)) raise_error("write error");
    return n;
}

Node* prim_fgets(Node* args) {
    ArgCursor arg(args);
    Node* f = optional_stream(arg);
    arg.end();
    FILE* stream = f != nullptr ? open_stream(f) : stdin;
    char line[kLineBuffer];
    if (std::fgets(line, sizeof line, stream) == nullptr) return nullptr;
    return make_string(line);
}

Node* prim_fputs(Node* args) {
    ArgCursor arg(args);
    Protected s(arg.eval(STR));
    Node* f = optional_stream(arg);
    arg.end();
    FILE* stream = f != nullptr ? open_stream(f) : stdout;
    if (std::fputs(s->second.text, stream) == EOF) raise_error("write error");
    return s.get();
}

const PrimitiveRow kFiles[] = {
    {"fopen", prim_open<open_file>, {2, 2}},
    {"fclose", prim_fclose, {1, 1}},
    {"popen", prim_open<open_pipe>, {2, 2}},
    {"pclose", prim_pclose, {1, 1}},
    {"getc", prim_getc, {0, 1}},
    {"putc", prim_putc, {1, 2}},
    {"fgets", prim_fgets, {0, 1}},
    {"fputs", prim_fputs, {1, 2}},
};

// A symbol whose value is a new FPTR node holding a process stream.
void enter_stream_symbol(const char* name, FILE* stream) {
    Protected sym(intern(name));
    set_symbol_value(sym.get(), make_stream_node(stream));
}

}  // namespace

void register_files() {
    enter_stream_symbol("stdin", stdin);
    enter_stream_symbol("stdout", stdout);
    register_rows(kFiles);
}

}  // namespace kx
