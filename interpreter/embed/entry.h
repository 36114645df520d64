// entry.h - the recovery point shared by every evaluation entry point, and
// the one catcher of raised errors.
#pragma once

#include <new>

#include "store/raise.h"
#include "store/store.h"

namespace kx {

// True while an evaluation entry point is running (errors have a place to go).
bool evaluation_active();

// The catcher's work, once an error has unwound to it: writes the report
// ("\nerror: %s\n", the offending form, the backtrace) to standard error
// after flushing standard output, unwinds the bindings made since the
// running entry point began, resets console input and abandons every load.
void report_error(const RaisedError& error);
// The catcher's work after a saved state was loaded: the announcement on
// standard output, then the same reset as after an error, with no report.
void restart_dynamic_state();
// The report of a heap block refused to the library's own working storage
// (a vector or text of a routine): an error like a refused text block.
inline RaisedError heap_refused() { return RaisedError{"insufficient string space", nullptr, false}; }

// Held by every call into the library that may evaluate (the entry points,
// and the exports run outside any evaluation). When the outermost one ends,
// nothing can hold a pointer into the store's side tables any more: what was
// set aside for release until then is released.
class LibraryCall {
public:
    LibraryCall();
    ~LibraryCall();
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;
};

// The dynamic state of one evaluation entry point: the stacks start empty
// (or, when an evaluation is already running, the outer evaluation's are
// kept safe and restored when this one ends).
class EntryScope {
public:
    EntryScope();
    ~EntryScope();
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
private:
    LibraryCall call_;
    Node* saved_protect_;
    BindingMark saved_bindings_;
    BindingMark saved_floor_;
    std::size_t saved_params_;
    int saved_depth_;
    bool nested_;
};

// Runs body as an evaluation entry point: an error is reported and answered
// with KX_NONE instead of unwinding further.
template <class Body>
Node* run_entry(Body body) {
    EntryScope scope;
    try {
        return body();
    } catch (const RaisedError& error) {
        report_error(error);
        return KX_NONE;
    } catch (const std::bad_alloc&) {
        report_error(heap_refused());
        return KX_NONE;
    } catch (const StateReloaded&) {
        restart_dynamic_state();
        return KX_NONE;
    }
}

// Runs body for an export that a host may call outside any evaluation: there
// the error has no entry point to go to, so it is reported here and answered
// with failure; inside an evaluation it goes on to that evaluation's.
template <class Body, class Result>
Result outside_evaluation(Body body, Result failure) {
    if (evaluation_active()) return body();
    LibraryCall call;
    try {
        return body();
    } catch (const RaisedError& error) {
        report_error(error);
        return failure;
    } catch (const std::bad_alloc&) {
        report_error(heap_refused());
        return failure;
    } catch (const StateReloaded&) {
        // str2sexp evaluates: a LOAD there ends the call as an error does.
        restart_dynamic_state();
        return failure;
    }
}

// The evaluation entry points behind the exports.
Node* eval_text(const char* text);
Node* eval_node(Node* node);
// The value of a text as the result text of kxEval, into out.
int eval_to_text(const char* text, char* out);

}  // namespace kx
