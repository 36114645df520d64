/* host.c - a small host of the kowlix interpreter: it starts the library,
   adds a primitive of its own, evaluates texts that use it, and walks a
   result through the bridge velapi. */
#include <kowlix.h>
#include <velapi.h>

#include <stdint.h>
#include <stdio.h>

/* (span LOW HIGH): the list of the integers from LOW to HIGH. A bad argument
   raises the error inside arg_n, which unwinds past this frame, so nothing
   here needs releasing. The nodes made here live until the primitive returns. */
static Node *span(Node *args) {
    int32_t low = arg_n(1, args, KX_INT)->first.value;
    int32_t high = arg_n(2, args, KX_INT)->first.value;
    Node *list = NULL;
    for (int64_t i = high; i >= low; --i) list = conssexp(intsexp((int32_t)i), list);
    return list;
}

int main(void) {
    /* The interpreter alone: start it, register span, evaluate. */
    libkxinit(0, NULL);
    xlsubr("span", span);
    Node *value = libkxevalstr("(span 1 5)");
    if (value == KX_NONE) return 1;
    int32_t sum = 0;
    for (int n = 1; getele(n, value) != KX_NONE; ++n) sum += getele(n, value)->first.value;
    char text[10000];
    sexp2vel(text, value);
    printf("span 1 5: %s", text);
    printf("sum: %d\n", (int)sum);

    /* A failing evaluation answers KX_NONE (its report goes to stderr). */
    if (libkxevalstr("(span 1 \"x\")") != KX_NONE) return 1;

    /* The bridge: velInit starts the interpreter anew (no model file here),
       so span is registered again; then text in, notation text out. */
    velInit(NULL);
    xlsubr("span", span);
    char out[VEL_TEXT_SIZE];
    kxtEval("(makeset (span 1 3) (span 1 3))", out);
    printf("set: %s", out);
    for (int status = kxtList("(span 7 9)", out, VEL_FIRST); status == VEL_DONE;
         status = kxtList(NULL, out, VEL_NEXT))
        printf("element: %s\n", out);
    return 0;
}
