// io.cpp - load and read, the data-file primitives, and pp, ppn, setpp.
#include <cstdio>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/eval.h"
#include "io/data_forms.h"
#include "io/loader.h"
#include "io/notation.h"
#include "io/reader.h"
#include "io/streams.h"
#include "store/raise.h"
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

// The file argument of a data-file primitive: an FPTR that is still open.
Node* data_file(ArgCursor& arg) {
    Node* f = arg.eval(FPTR);
    open_stream(f);
    return f;
}

Node* prim_readf(Node* args) {
    ArgCursor arg(args);
    Node* file = data_file(arg);
    arg.end();
    return read_from_stream(file->first.file);
}

Node* prim_m2read(Node* args) {
    ArgCursor arg(args);
    Node* file = data_file(arg);
    arg.end();
    Protected expr(read_from_stream(file->first.file));
    return evaluate(expr.get());
}

// The writers: the file, then the value (tags kept or not), then the form.
template <void (*Write)(Node*, TextSink&), bool Plain>
Node* prim_write_data(Node* args) {
    ArgCursor arg(args);
    Protected file(data_file(arg));
    Protected value(Plain ? arg.eval_plain() : arg.eval());
    arg.end();
    // Evaluating the value may have closed the file: its stream is taken now.
    StreamSink sink(open_stream(file.get()));
    Write(value.get(), sink);
    return nullptr;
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

const PrimitiveRow kReading[] = {
    {"load", prim_load, {1, 1}},
    {"read", prim_read, {0, 1}},
    {"readf", prim_readf, {1, 1}},
    {"writef", prim_write_data<write_plain, true>, {2, 2}},
    {"m2read", prim_m2read, {1, 1}},
    {"m2write", prim_write_data<write_evaluable, false>, {2, 2}},
    {"nwrite", prim_write_data<write_file_notation, false>, {2, 2}},
};

const PrimitiveRow kNotation[] = {
    {"pp", prim_pp, {1, 1}},
    {"ppn", prim_ppn, {1, 1}},
    {"setpp", prim_setpp, {0, 0}},
};

}  // namespace

void register_io() {
    reset_loader();
    reader_state.eof_marker = intern("    ");
    register_rows(kReading);
    register_rows(kNotation);
}

}  // namespace kx
