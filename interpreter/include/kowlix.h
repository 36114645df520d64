/* kowlix.h - the public C interface of the kowlix interpreter library. */
#ifndef KOWLIX_H
#define KOWLIX_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KOWLIX_BUILDING)
#define KX_API __attribute__((visibility("default")))
#else
#define KX_API
#endif

/* Node kind codes. The empty collection is the null reference, not a node.
   Every name this header defines carries the KX_ or Kx prefix (but for Node
   and the exported functions), so that a host's own names never collide. */
enum KxKind {
    KX_FREE = 0,
    KX_SUBR = 1,
    KX_LIST = 2,
    KX_SYM = 3,
    KX_INT = 4,
    KX_STR = 5,
    KX_FPTR = 6,
    KX_SET = 7,
    KX_REL = 8,
    KX_FF = 9,
    KX_FUN = 10,
    KX_LABEL = 258,
    KX_TYPE = 259,
    KX_MACTYPE = 260,
    KX_TAGGED_FIRST = 1000, /* values tagged with a user type: 1000..1499 */
    KX_TAGGED_LIMIT = 1500,
    KX_PARAM_FRAME = -1,    /* parameter-frame marker (internal) */
    KX_PARAM_RECORD = -2    /* parameter record (internal) */
};

typedef struct Node Node;

/* A primitive: receives its call's argument list unevaluated, returns a value. */
typedef Node *(*KxSubr)(Node *args);

/* One cell of the node store. Which member of each field is live depends on
   the kind: first.node is the element of a chain cell (LIST, SET, REL, FF)
   and the formal list of a FUN, first.value the number of an INT, first.text
   the name of a SYM or LABEL; second.node links a chain, holds the value of a
   SYM or of a tagged value, and the body of a FUN; second.text is the text of
   a STR. A host reads nodes; it never writes one. */
struct Node {
    int32_t kind;
    uint8_t flags; /* collector bits only: bit 0 marked, bit 1 went down first */
    union {
        Node *node;     /* LIST, SET, REL, FF: element; FUN: formal list */
        int32_t value;  /* INT */
        char *text;     /* SYM: name; LABEL, PARAM_RECORD: name text */
        KxSubr subr;    /* SUBR */
        FILE *file;     /* FPTR */
        void *type;     /* TYPE: the type record */
        uintptr_t bits;
    } first;
    union {
        Node *node;     /* chains: next cell; SYM: value; FUN: body cell; tags: value */
        char *text;     /* STR: the text */
        uintptr_t bits;
    } second;
};

/* The reference whose bits are all ones: "no such element" / failure. */
#define KX_NONE ((Node *)(intptr_t)-1)

/* Start-up and evaluation entry points. */
KX_API int libkxinit(int count, char **vector);
KX_API Node *libkxevalstr(const char *text);
KX_API Node *libkxeval(Node *node);
KX_API int kxInit(const char *filename);
KX_API int kxEval(const char *text, char *out);

/* Symbols and host primitives. */
KX_API Node *xlenter(const char *name);
KX_API Node *xlsubr(const char *name, KxSubr routine);

/* Argument access for host primitives. Errors unwind through the caller's
   frames to the running entry point: host code must let them pass. */
KX_API int arg_number(Node *args);
KX_API Node *arg_n(int n, Node *args, int kind);
KX_API Node *arg_n_opt(int n, Node *args, int kind);

/* Construction and access. A node made by these constructors stays alive
   (whatever collections run) until the host primitive that made it returns,
   or, when made outside any evaluation, until the next evaluation entry point
   returns; a host that keeps a node longer makes it reachable from a symbol.
   A failure outside any evaluation is reported and answered with KX_NONE. */
KX_API Node *conssexp(Node *first, Node *rest);
KX_API Node *l1sexp(Node *x1);
KX_API Node *l2sexp(Node *x1, Node *x2);
KX_API Node *l3sexp(Node *x1, Node *x2, Node *x3);
KX_API Node *l4sexp(Node *x1, Node *x2, Node *x3, Node *x4);
KX_API Node *l5sexp(Node *x1, Node *x2, Node *x3, Node *x4, Node *x5);
KX_API Node *intsexp(int32_t value);
KX_API Node *strsexp(const char *text);
KX_API Node *fpsexp(FILE *stream);
KX_API Node *getele(int n, Node *list);

/* The notation of a value, written into a caller's buffer, then a newline;
   always 0. The buffer must hold 10000 bytes: a longer text is cut there and
   stays zero-terminated. Called while no evaluation runs, an error (reported
   on standard error) ends the call, leaving the text written before it. */
KX_API int sexp2vel(char *buffer, Node *node);

/* The evaluable text of a value (symbols quoted, collections as calls of
   their constructors: "(makeset 1  2 )\n"), written into a caller's buffer
   of at least 10000 bytes: a longer text is cut there and stays
   zero-terminated. Returns the position of the terminating zero. An error
   (a value with no such text: a function, a file handle, ...) ends the text
   where it stands; outside any evaluation it is reported on standard error. */
KX_API int sexp2str(char *buffer, Node *node);
/* Reads one expression from the text exactly as given and evaluates it. The
   text must end after a complete expression (a closing parenthesis or quote,
   or a blank after a name or number): "42" alone fails with "string input
   aborted", "42 " gives 42. Errors inside an evaluation go to that
   evaluation's entry point; outside any, they are reported and KX_NONE is
   the answer. The value lives as a constructor's result does. */
KX_API Node *str2sexp(const char *text);

#ifdef __cplusplus
}
#endif

#endif
