// io.cpp - load, read, and the notation primitives pp, ppn, setpp.
#include <cstdio>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "io/loader.h"
#include "io/notation.h"
#include "io/reader.h"
#include "store/store.h"

namespace kx {

Node* prim_load(Node* args) {
    ArgCursor arg(args);
    Protected name(arg.eval(STR));
    arg.end();
    load_file(name.get());
    return name.get();
}

namespace {

Node* prim_read(Node* args) {
    ArgCursor arg(args);
    if (!arg.more()) return read_console_expr();
    Protected text(arg.eval(STR));
    arg.end();
    return read_text(text->second.text);
}

Node* write_to_stdout(Node* args, bool newline) {
    ArgCursor arg(args);
    Protected value(arg.eval());
    arg.end();
    StreamSink sink(stdout);
    write_notation(value.get(), 0, false, sink);
    if (newline) std::fputc('\n', stdout);
    return nullptr;
}

Node* prim_pp(Node* args) { return write_to_stdout(args, true); }
Node* prim_ppn(Node* args) { return write_to_stdout(args, false); }

// Kept for programs that call it; no writer has a setting it could change.
Node* prim_setpp(Node* args) {
    ArgCursor(args).end();
    return nullptr;
}

const PrimitiveRow kLoading[] = {
    {"load", prim_load},
    {"read", prim_read},
};

const PrimitiveRow kNotation[] = {
    {"pp", prim_pp},
    {"ppn", prim_ppn},
    {"setpp", prim_setpp},
};

}  // namespace

void register_io() {
    reset_loader();
    reader_state.eof_marker = intern("    ");
    register_rows(kLoading);
    // The data-file primitives register here, between loading and notation.
    register_rows(kNotation);
}

}  // namespace kx
