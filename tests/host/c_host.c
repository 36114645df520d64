/* c_host.c - the public header as a C host sees it: it compiles as C, it
   leaves a host's own short names free, and a primitive written in C works. */
#include <kowlix.h>

#include "c_host.h"

#if defined(KOWLIX_BUILDING)
#error "a host compiles without KOWLIX_BUILDING"
#endif

/* Names a host may well have of its own, at global scope: any of them
   defined by the header would make this declaration fail to compile. */
enum { SET, LIST, SYM, INT, STR, FREE, SUBR, FPTR, REL, FF, FUN, LABEL, TYPE, MACTYPE, NodeKind, Subr };

int cspan_returns = 0;

/* An error raised by arg_n unwinds through this frame: what follows the
   failing call never runs. */
static Node *cspan(Node *args) {
    int32_t low = arg_n(1, args, KX_INT)->first.value;
    int32_t high = arg_n(2, args, KX_INT)->first.value;
    ++cspan_returns;
    return intsexp(high - low);
}

void register_c_host(void) {
    KxSubr routine = cspan;
    xlsubr("cspan", routine);
}
