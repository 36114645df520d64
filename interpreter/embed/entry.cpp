// entry.cpp - the evaluation entry points, their recovery point, and the
// report of an error.
#include "embed/entry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "io/loader.h"
#include "io/printer.h"
#include "io/reader.h"
#include "store/heap_check.h"
#include "store/host_roots.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {

namespace {
int entry_depth = 0;
// Binding-stack entry below which an error does not unwind: null for the
// outermost entry point, the outer evaluation's top for a nested one.
BindingMark binding_floor = 0;

// Output already written by the program comes before the report.
void write_error_line(const char* message) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nerror: %s\n", message);
}

void write_form_line(int32_t number, Node* form) {
    std::fprintf(stderr, "%d - ", static_cast<int>(number));
    print_node(form, 1, stderr);
    std::fputc('\n', stderr);
}

void write_backtrace() {
    int32_t depth = call_forms.depth;
    if (depth >= kCallFormSlots) depth = kCallFormSlots - 1;
    for (int32_t d = depth; d >= 0; --d) write_form_line(d, call_forms.forms[d]);
}

}  // namespace

bool evaluation_active() { return entry_depth > 0; }

namespace {
int library_calls = 0;
}  // namespace

LibraryCall::LibraryCall() { ++library_calls; }

LibraryCall::~LibraryCall() {
    if (--library_calls == 0) release_retired_types();
}

namespace {

// What an error undoes: the bindings made since the running entry point
// began, console input and every load.
void reset_dynamic_state() {
    unwind_bindings(binding_floor);
    reset_console_input(true);
}

}  // namespace

void restart_dynamic_state() {
    std::fputs("\nload process completed, state reinitialized\n", stdout);
    // The entry point answers failure, but nothing failed where a host
    // could look for it.
    loader_state.failed_in_load = false;
    reset_dynamic_state();
    call_forms.depth = -1;
}

void report_error(const RaisedError& error) {
    write_error_line(error.message);
    note_failure_place();
    reset_dynamic_state();
    // A fault met while the report is written (a form that cannot be shown,
    // the stack running out) ends the report with its own message line.
    try {
        StackReserve reserve;
        if (error.has_form) write_form_line(0, error.form);
        write_backtrace();
    } catch (const RaisedError& fault) {
        write_error_line(fault.message);
    }
    call_forms.depth = -1;
}

EntryScope::EntryScope()
    : saved_protect_(protect_top),
      saved_bindings_(binding_mark()),
      saved_floor_(binding_floor),
      saved_params_(param_stack().size()),
      saved_depth_(call_forms.depth),
      nested_(entry_depth > 0) {
    if (nested_) {
        // A host primitive evaluating again from inside a running evaluation:
        // the outer evaluation's protected locals, bindings and parameter
        // frames stay in force, and an error here unwinds only what this
        // entry point bound.
        binding_floor = binding_mark();
    } else {
        note_stack_base();
        protect_top = nullptr;
        binding_stack().clear();
        binding_floor = 0;
        // Frames left behind by an abandoned evaluation must not be seen by
        // a lambda evaluated now.
        param_stack().clear();
        call_forms.depth = -1;
        // An interrupt that arrived while nothing was running has nothing to
        // abandon; it must not abandon the next evaluation instead.
        interrupt_pending = 0;
    }
    ++entry_depth;
}

EntryScope::~EntryScope() {
    --entry_depth;
    if (nested_) {
        protect_top = saved_protect_;
        unwind_bindings(saved_bindings_);
        binding_floor = saved_floor_;
        param_stack().resize(saved_params_);
        call_forms.depth = saved_depth_;
    } else {
        if (heap_check_enabled) check_stacks_between_evaluations();
        protect_top = nullptr;
        host_nursery = nullptr;
        host_result = nullptr;
    }
}

namespace {

// The host holds a result in a local while it goes on building and asking:
// the result lives as a constructor's does. The outermost result takes a slot
// of its own rather than a cell, so that a host's evaluations leave the
// store's figures as they were.
Node* kept_result(Node* value) {
    if (value == KX_NONE || value == nullptr) return value;
    if (!evaluation_active()) {
        host_result = value;
        return value;
    }
    return keep_for_host(value);
}

}  // namespace

Node* eval_text(const char* text) {
    return kept_result(run_entry([text] {
        Protected expr(read_text(text));
        return eval_plain(expr.get());
    }));
}

Node* eval_node(Node* node) {
    return kept_result(run_entry([node] {
        Protected expr(node);
        return eval_plain(expr.get());
    }));
}

namespace {

// The result text of kxEval, written without recursion so that a deeply
// nested value cannot exhaust the stack of the host.
void append_result_text(std::string& out, Node* value) {
    struct Pending {
        Node* cell;  // next cell of an open chain, or null when the chain ends
        bool first;
    };
    std::vector<Pending> open;
    auto write_atom = [&out](Node* v) -> bool {  // true when v opens a chain
        if (v == nullptr) {
            out += "()";
            return false;
        }
        switch (v->kind) {
            case LIST: case SET: case REL: case FF: case FUN:
                out += '(';
                return true;
            case SYM:
                out += v->first.text;
                out += ' ';
                return false;
            case INT:
                out += std::to_string(v->first.value);
                out += ' ';
                return false;
            default:
                out += "erro";
                return false;
        }
    };
    if (write_atom(value)) open.push_back({value, true});
    while (!open.empty()) {
        Pending& top = open.back();
        if (top.cell == nullptr) {
            out += ')';
            open.pop_back();
            continue;
        }
        if (!top.first) out += ' ';
        top.first = false;
        Node* element = untag(top.cell->first.node);
        top.cell = top.cell->second.node;
        if (write_atom(element)) open.push_back({element, true});
    }
}

}  // namespace

int eval_to_text(const char* text, char* out) {
    if (out != nullptr) out[0] = '\0';
    Node* value = eval_text(text);
    if (value == KX_NONE || out == nullptr) return 1;
    std::string result;
    append_result_text(result, value);
    result.copy(out, result.size());
    out[result.size()] = '\0';
    return 1;
}

}  // namespace kx
