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
    uint8_t flags; /* internal: bits 0 and 1 the collector's, bits 2 and 3 mark kinds of symbols, bit 4 late primitives */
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

/* Null pointers. A null node is the empty collection, a value like any
   other. A null text or buffer is answered as follows, never with a crash;
   "reported" means the error report "\nerror: bad argument type\n" on
   standard error, as for any error of the export:
     libkxinit    a null vector loads nothing (count taken as 0); a null
                  name in the vector is skipped
     kxInit       null: starts loading nothing
     libkxevalstr null: reported, KX_NONE   (libkxeval: KX_NONE as the node)
     kxEval       null text: reported, out made empty; null out: the text is
                  evaluated and nothing written; always 1
     xlenter      null: reported, KX_NONE
     xlsubr       null name or routine: reported, KX_NONE
     strsexp      null: reported, KX_NONE (see the constructors)
     sexp2vel, sexp2str
                  null buffer: nothing written, 0
     str2sexp     null: reported, KX_NONE
   The exports that take nodes only (arg_n, getele, conssexp, kxKeep, ...)
   say below what they do with KX_NONE. */

/* Start-up and evaluation entry points. */
KX_API int libkxinit(int count, char **vector);
KX_API Node *libkxevalstr(const char *text);
KX_API Node *libkxeval(Node *node);
KX_API int kxInit(const char *filename);
KX_API int kxEval(const char *text, char *out);

/* The console's lines from the host. Where the console would write its
   prompt ("> ", or "%d> " inside an unfinished expression; also in quiet
   mode) and read standard input, and where an undefined function asks for
   its result (prompt "result for NAME : ", after the lines that show the
   arguments and a newline on standard output; "%d> " for more lines of an
   unfinished answer), the library flushes standard output and calls
   source(prompt, context); the prompt text is the library's, valid during
   the call. The source answers one line, with or without its newline, in a
   block from malloc that the library takes over and frees; or null for end
   of input: at the console between expressions the session then ends as at
   the end of standard input, inside an expression the read fails with
   "input aborted", at the undefined-function prompt with "end of file". An
   interrupt that arrives while the source waits is raised when it returns,
   whatever it answers (the line is dropped): a source should return when
   its read is broken by the signal. A null source puts back standard input
   and the written prompts. A setting of the process, kept across
   start-ups; installing one drops what is left of a line given earlier. */
typedef char *(*KxConsoleLineFn)(const char *prompt, void *context);
KX_API void kxConsoleSource(KxConsoleLineFn source, void *context);

/* Where the last failure came, when it came while a file was loading: the
   name of the innermost file being loaded (as given to load) into *file and
   the line (from 1) on which its expression being read or evaluated began
   into *line; either pointer may be null. Answers 1, or 0 with nothing
   written when the last failure reported came during no load, when none
   has been reported since start-up, or when a state LOAD has ended an
   evaluation since. The text is the library's, kept until the next failure
   or start-up. */
KX_API int kxLoadLocation(const char **file, int *line);

/* How the store grows. KX_GROWTH_STRICT, the default: a collection adds a
   segment only when it freed no cell, so a store whose live part nearly
   fills it collects again after a few allocations. KX_GROWTH_ROOMY: a
   collection that leaves less than half the store free (or fewer than
   65,536 cells) also adds a segment that makes it so (when the heap
   allows), so that the time spent collecting stays proportional to what a
   program allocates; (mem) then shows more cells and segments. A segment
   the heap refuses is asked for again at half the size, down to the usual
   one; when none is granted and less than 1/64 of the store is free, the
   allocation fails with "insufficient node space" at once, the free cells
   left to the next evaluation. A setting of the process, kept across
   start-ups; call it before or after libkxinit. Answers the setting it
   replaces; any other value than the two leaves the setting as it is. */
#define KX_GROWTH_STRICT 0
#define KX_GROWTH_ROOMY 1
KX_API int kxStoreGrowth(int policy);

/* Symbols and host primitives. */
KX_API Node *xlenter(const char *name);
KX_API Node *xlsubr(const char *name, KxSubr routine);

/* Host primitives. A routine registered with xlsubr receives its call's
   argument list unevaluated; arg_n evaluates the n-th argument (from 1) each
   time it is asked and checks its kind (0: any kind; KX_SET and the other
   collection kinds also accept the empty collection), arg_n_opt answers
   KX_NONE where arg_number says there is no such argument.

   Errors. A failure inside a host primitive (a bad argument, a constructor out
   of memory, an error in an evaluation it starts) does not return: it unwinds
   the primitive's frames to the evaluation entry point that is running, which
   reports it and answers KX_NONE. So a host primitive must hold nothing that
   needs releasing (heap blocks, locks, open files of its own) across a call
   of arg_n, arg_n_opt, a constructor or an entry point, unless it is C++ and
   releases them in destructors. The unwinding is a C++ exception passing
   through the host's frames: C code must be compiled with unwind tables (the
   default of GCC and clang on x86-64 Linux; otherwise -fexceptions), and C++
   code must not catch (...) around these calls. Called outside any host
   primitive, arg_n and arg_n_opt evaluate as inside one, but an error is
   reported on standard error and answered with KX_NONE. arg_number counts
   the cells of a chain (0 for anything else, KX_NONE included). */
KX_API int arg_number(Node *args);
KX_API Node *arg_n(int n, Node *args, int kind);
KX_API Node *arg_n_opt(int n, Node *args, int kind);

/* Construction and access.

   What a host may hold, and for how long. Every node is owned by the
   interpreter's store and reclaimed by its collector once nothing reaches
   it; a host never frees one. A node that the constructors, arg_n, arg_n_opt,
   libkxevalstr, libkxeval or str2sexp hand to the host stays alive:
   - inside a host primitive: until that primitive returns;
   - outside any evaluation: until the next evaluation entry point
     (libkxevalstr, libkxeval, kxEval, libkxinit) returns, so it may be
     passed to that entry point.
   Anything reachable from such a node lives as long. A host that keeps a node
   longer (between evaluations, in a structure of its own) holds it with
   kxKeep and lets it go with kxRelease. Nodes reached through getele or the
   fields of a Node live as long as the node they were reached from. A new
   libkxinit starts a new store: every node of the earlier one, held or not,
   is dead.

   The constructors share their arguments (no copy but for strsexp's text).
   They refuse KX_NONE as an element, a rest of conssexp that is not null or
   a chain (LIST, SET, REL, FF), and a null text: "bad argument type". A
   failure inside a host primitive unwinds as above; outside any evaluation it
   is reported on standard error and answered with KX_NONE. */
KX_API Node *conssexp(Node *first, Node *rest);
KX_API Node *l1sexp(Node *x1);
KX_API Node *l2sexp(Node *x1, Node *x2);
KX_API Node *l3sexp(Node *x1, Node *x2, Node *x3);
KX_API Node *l4sexp(Node *x1, Node *x2, Node *x3, Node *x4);
KX_API Node *l5sexp(Node *x1, Node *x2, Node *x3, Node *x4, Node *x5);
KX_API Node *intsexp(int32_t value);
KX_API Node *strsexp(const char *text);
KX_API Node *fpsexp(FILE *stream);
/* The n-th element (from 1) of a chain, tags stripped from the element (and
   from list itself); KX_NONE for list KX_NONE, n below 1, a chain with fewer
   than n cells, or a list that is not a chain. Never allocates. */
KX_API Node *getele(int n, Node *list);

/* kxKeep: one hold more on node, which stays alive (with all it reaches)
   whatever collections run, until as many kxRelease calls have let it go.
   Holds are counted per node, so independent parts of a host may hold the
   same value. Answers 1, or 0 for KX_NONE (or when the registry cannot
   grow); the empty collection (null) needs no hold and answers 1.
   kxRelease: one hold less; 1 when node was held (or is null), else 0. */
KX_API int kxKeep(Node *node);
KX_API int kxRelease(Node *node);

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

/* Static check of specification files, without evaluating them: names used
   as functions or variables that nothing defines (no primitive, no start-up
   value such as the prelude's, no def, defexp of a quoted name, deftype or
   mactype in any of the files, no enclosing lambda, let, comprehension,
   quantifier, ff or foreach), calls of primitives with a number of arguments
   they never accept, definitions of system symbols, and the error where
   loading would stop reading a file. The files are checked together, so a
   program may be split across them; files the program loads itself are not
   followed. Needs a started interpreter, whose symbols it reads and never
   changes. report is called once per finding, each file's in the order of
   their positions, with the file's name as given, its line and column (from
   1) and a message such as "undefined function 'ffz'". Answers the number of
   findings; -1 when no interpreter has been started or a file cannot be
   read, after one report per such file at line 0, column 0, with the
   reason, and with no other file checked. */
typedef void (*KxLintReport)(void *ctx, const char *file, int line, int column, const char *message);
KX_API int kxLint(int count, const char *const *paths, KxLintReport report, void *ctx);

#ifdef __cplusplus
}
#endif

#endif
