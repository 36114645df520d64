// startup.cpp - start-up: registration, the prelude, the start-up loads.
#include "embed/startup.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "builtins/modules.h"
#include "embed/entry.h"
#include "embed/prelude.h"
#include "io/loader.h"
#include "io/streams.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

// The handler only raises a flag; the evaluator polls it in its loops and as
// functions return, and raises the error from ordinary code. Without
// SA_RESTART a console read waiting for a line returns at once, so that the
// interrupt reaches the idle prompt too.
void on_interrupt(int) { interrupt_pending = 1; }

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    // A program writing into a pipe whose reader has gone must get a write
    // error, not end the host's process. A host's own choice is kept.
    struct sigaction pipe_action {};
    if (sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && pipe_action.sa_handler == SIG_DFL) {
        pipe_action.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &pipe_action, nullptr);
    }
}

// The one list of modules, in the order that makes the symbol list.
void register_all() {
    register_memory();
    register_io();
    register_eval();
    register_printer();
    register_state();
    register_definitions();
    register_types();
    register_control();
    register_logic();
    register_arith();
    register_strings();
    register_files();
    register_sequences();
    register_sets();
    register_relations();
    register_mappings();
}

void load_prelude() {
    register_bless();
    for (const std::string& text : prelude_texts()) {
        if (eval_text(text.c_str()) == KX_NONE) std::printf("error\n");
    }
}

}  // namespace

int start_up(int count, char** vector) {
    int start = 0;
    if (count > 1 && vector[1] != nullptr && std::strcmp(vector[1], "-n") == 0) {
        static char stdout_buffer[512];
        std::setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
        loader_state.quiet = true;
        start = 2;
    }
    // Streams a program of an earlier start-up left open belong to a store
    // that is gone: nothing can close them later.
    close_open_streams();
    oblist_symbol = nullptr;
    forget_system_snapshot();
    // Registration runs before any recovery point exists; an allocation
    // failure this early is reported like any error and start-up fails.
    Node* status = run_entry([] {
        register_all();
        take_system_snapshot();
        return static_cast<Node*>(nullptr);
    });
    if (status == KX_NONE) return 0;
    reset_console_input(false);
    load_prelude();
    install_interrupt_handler();
    status = run_entry([count, vector, start] {
        for (int i = start; i < count; ++i) {
            if (vector[i] == nullptr) continue;  // no name, no file
            Protected name(make_string(vector[i]));
            Protected arglist(cons(name.get(), nullptr));
            prim_load(arglist.get());
        }
        return static_cast<Node*>(nullptr);
    });
    return status == KX_NONE ? 0 : 1;
}

int start_up_on(const char* filename) {
    // The copy lives as long as the process: the vector may be kept.
    char* copy = strdup(filename);
    char* vector[1] = {copy};
    return start_up(1, vector) != 0 ? 1 : 0;
}

}  // namespace kx
