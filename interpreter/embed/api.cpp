// api.cpp - every exported function of the library, each a door to the
// internal routine that does its work. No error ever leaves through here:
// the entry points catch what evaluation raises.
#include "embed/entry.h"
#include "embed/host_nodes.h"
#include "embed/host_text.h"
#include "embed/lint.h"
#include "embed/startup.h"
#include "eval/args.h"
#include "io/loader.h"
#include "io/notation.h"
#include "kowlix.h"
#include "store/store.h"

namespace {

// A null pointer where a text or a buffer must be: the export's failure,
// reported as any error of its kind is.
Node* refuse_null() {
    return kx::outside_evaluation([]() -> Node* { kx::raise_error("bad argument type"); }, KX_NONE);
}

}  // namespace

extern "C" {

KX_API int libkxinit(int count, char** vector) {
    if (vector == nullptr) count = 0;
    return kx::start_up(count, vector);
}
KX_API Node* libkxevalstr(const char* text) {
    if (text == nullptr) return kx::run_entry([]() -> Node* { kx::raise_error("bad argument type"); });
    return kx::eval_text(text);
}
KX_API Node* libkxeval(Node* node) {
    if (node == KX_NONE) return kx::run_entry([]() -> Node* { kx::raise_error("bad argument type"); });
    return kx::eval_node(node);
}
KX_API int kxInit(const char* filename) {
    if (filename == nullptr) return kx::start_up(0, nullptr) != 0 ? 1 : 0;
    return kx::start_up_on(filename);
}
KX_API int kxEval(const char* text, char* out) {
    if (text == nullptr) {
        if (out != nullptr) out[0] = '\0';
        refuse_null();
        return 1;
    }
    return kx::eval_to_text(text, out);
}

KX_API void kxConsoleSource(KxConsoleLineFn source, void* context) {
    kx::set_console_line_source(source, context);
}
KX_API int kxLoadLocation(const char** file, int* line) {
    const kx::LoaderState& l = kx::loader_state;
    if (!l.failed_in_load) return 0;
    if (file != nullptr) *file = l.failure_place.name.c_str();
    if (line != nullptr) *line = l.failure_place.start_line;
    return 1;
}

KX_API int kxStoreGrowth(int policy) {
    const int previous = kx::growth_policy == kx::GrowthPolicy::Roomy ? KX_GROWTH_ROOMY : KX_GROWTH_STRICT;
    if (policy == KX_GROWTH_ROOMY) kx::growth_policy = kx::GrowthPolicy::Roomy;
    if (policy == KX_GROWTH_STRICT) kx::growth_policy = kx::GrowthPolicy::Strict;
    return previous;
}

KX_API Node* xlenter(const char* name) {
    if (name == nullptr) return refuse_null();
    return kx::outside_evaluation([name] { return kx::intern(name); }, KX_NONE);
}
KX_API Node* xlsubr(const char* name, KxSubr routine) {
    if (name == nullptr || routine == nullptr) return refuse_null();
    return kx::outside_evaluation([=] { return kx::define_primitive(name, routine); }, KX_NONE);
}

KX_API int arg_number(Node* args) { return kx::host_arg_count(args); }
// Called outside any host primitive, an error has nowhere to unwind to: it is
// reported and answered with KX_NONE.
KX_API Node* arg_n(int n, Node* args, int kind) {
    return kx::outside_evaluation([=] { return kx::host_arg(n, args, kind); }, KX_NONE);
}
KX_API Node* arg_n_opt(int n, Node* args, int kind) {
    return kx::outside_evaluation([=] { return kx::host_arg_opt(n, args, kind); }, KX_NONE);
}

KX_API Node* conssexp(Node* first, Node* rest) { return kx::host_cons(first, rest); }
KX_API Node* l1sexp(Node* x1) {
    Node* elements[] = {x1};
    return kx::host_list(elements, 1);
}
KX_API Node* l2sexp(Node* x1, Node* x2) {
    Node* elements[] = {x1, x2};
    return kx::host_list(elements, 2);
}
KX_API Node* l3sexp(Node* x1, Node* x2, Node* x3) {
    Node* elements[] = {x1, x2, x3};
    return kx::host_list(elements, 3);
}
KX_API Node* l4sexp(Node* x1, Node* x2, Node* x3, Node* x4) {
    Node* elements[] = {x1, x2, x3, x4};
    return kx::host_list(elements, 4);
}
KX_API Node* l5sexp(Node* x1, Node* x2, Node* x3, Node* x4, Node* x5) {
    Node* elements[] = {x1, x2, x3, x4, x5};
    return kx::host_list(elements, 5);
}
KX_API Node* intsexp(int32_t value) { return kx::host_int(value); }
KX_API Node* strsexp(const char* text) { return kx::host_string(text); }
KX_API Node* fpsexp(FILE* stream) { return kx::host_file(stream); }
KX_API Node* getele(int n, Node* list) { return kx::host_element(n, list); }
KX_API int kxKeep(Node* node) { return kx::host_hold(node) ? 1 : 0; }
KX_API int kxRelease(Node* node) { return kx::host_release(node) ? 1 : 0; }

// The text is cut at kNotationBufferSize bytes, zero-terminated. Outside any
// evaluation an error ends the call with the text written up to the fault.
KX_API int sexp2vel(char* buffer, Node* node) {
    if (buffer == nullptr) return 0;
    return kx::outside_evaluation(
        [=] {
            kx::notation_to_buffer(buffer, kx::kNotationBufferSize, node);
            return 0;
        },
        0);
}

KX_API int sexp2str(char* buffer, Node* node) {
    if (buffer == nullptr) return 0;
    return kx::evaluable_text(buffer, node);
}
KX_API Node* str2sexp(const char* text) {
    if (text == nullptr) return refuse_null();
    return kx::eval_evaluable_text(text);
}

KX_API int kxLint(int count, const char* const* paths, KxLintReport report, void* ctx) {
    return kx::lint_files(count, paths, report, ctx);
}

}  // extern "C"
