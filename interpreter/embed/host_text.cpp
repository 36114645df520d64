// host_text.cpp - sexp2str and str2sexp: the evaluable form in memory.
#include "embed/host_text.h"

#include "embed/entry.h"
#include "embed/host_nodes.h"
#include "store/host_roots.h"
#include "eval/eval.h"
#include "io/data_forms.h"
#include "io/notation.h"
#include "io/reader.h"
#include "store/store.h"

namespace kx {

int evaluable_text(char* buffer, Node* node) {
    BufferSink sink(buffer, kNotationBufferSize);
    outside_evaluation(
        [&] {
            write_evaluable_to_buffer(node, sink);
            return 0;
        },
        0);
    return static_cast<int>(sink.length());
}

Node* eval_evaluable_text(const char* text) {
    return outside_evaluation(
        [text] {
            Node* expr;
            {
                // No blank is appended: the text must end after an expression.
                const char* cursor = text;
                SourceSwitch source(text_source(&cursor));
                expr = read_expr(nullptr);
            }
            Protected kept(expr);
            return keep_for_host(eval_plain(expr));
        },
        KX_NONE);
}

}  // namespace kx
