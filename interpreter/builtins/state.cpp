// state.cpp - SAVE and LOAD: the whole user state to a file and back.
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "state/state_file.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

Node* prim_save(Node* args) {
    ArgCursor arg(args);
    Protected name(arg.eval(STR));
    arg.end();
    save_state(name->second.text);
    return nullptr;
}

// Never returns: once the state is read, the running entry point restarts.
Node* prim_load(Node* args) {
    ArgCursor arg(args);
    Protected name(arg.eval(STR));
    arg.end();
    load_state(name->second.text);
    restart_after_state_load();
}

const PrimitiveRow kState[] = {
    {"SAVE", prim_save, {1, 1}},
    {"LOAD", prim_load, {1, 1}},
};

}  // namespace

void register_state() { register_rows(kState); }

}  // namespace kx
