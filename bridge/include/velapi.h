/* velapi.h - the bridge: a text-in, text-out interface to one interpreter.
   Start it on a model file with velInit, then evaluate expressions written in
   the notation (velEval) or in the interpreter's own S-expression syntax
   (kxtEval) and get the value back as notation text, or walk the elements of
   a list or set (kxtList) or the pairs of a mapping or relation (kxtPair) one
   call at a time. One host thread drives the bridge. */
#ifndef VELAPI_H
#define VELAPI_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELAPI_BUILDING)
#define VEL_API __attribute__((visibility("default")))
#else
#define VEL_API
#endif

/* Statuses. */
#define VEL_DONE 0
#define VEL_NOT_INITIALISED 1 /* any export but velInit before velInit */
#define VEL_FAILED (-1)       /* kxtList, kxtPair: the evaluation failed */
#define VEL_NO_ELEMENT 5      /* no element, or no further element */

/* Modes of kxtList and kxtPair. */
#define VEL_FIRST 3
#define VEL_NEXT 4

/* Buffers. An input text must be shorter than VEL_INPUT_SIZE bytes (999
   characters at most): a longer one is refused whole, never cut and
   evaluated in part. Every out buffer must hold VEL_TEXT_SIZE bytes: no
   export writes more than that, terminating zero included; a longer text is
   cut at a character boundary (never inside a UTF-8 sequence) and stays
   zero-terminated. A null out buffer is left alone. */
#define VEL_INPUT_SIZE 1000
#define VEL_TEXT_SIZE 10000

/* Texts put into out when an evaluation does not give a value. */
#define VEL_TRANSLATION_REFUSED "c:syntax error!" /* velEval: the notation was refused */
#define VEL_EVALUATION_FAILED "x:syntax error!"   /* the interpreter reported an error */

/* Starts the interpreter (again, if it ran) and loads the model file named,
   as a source file; a null name starts it with no file. A walk in progress is
   abandoned. Always VEL_DONE, whatever the load gave: a load that fails keeps
   the definitions made before the failure. Once started, the interpreter's
   store grows roomily (kowlix.h, kxStoreGrowth) unless the environment
   variable KOWLIX_STRICT_STORE is set to anything but 0 or nothing. */
VEL_API int velInit(const char *filename);

/* The value of one statement of notation text, as notation text, in out
   (VEL_TRANSLATION_REFUSED when the text is refused, too long or null;
   VEL_EVALUATION_FAILED when evaluation fails, its report then on standard
   error). VEL_DONE, or VEL_NOT_INITIALISED with out untouched. */
VEL_API int velEval(const char *text, char *out);

/* As velEval for a text of one S-expression (only the first expression of the
   text is read); every refusal gives VEL_EVALUATION_FAILED. */
VEL_API int kxtEval(const char *text, char *out);

/* VEL_FIRST: evaluates text; when the value is a non-empty list or set, the
   walk begins at its first element, whose text goes into out (VEL_DONE);
   VEL_NO_ELEMENT for the empty collection or another kind of value;
   VEL_FAILED when the text is refused or the evaluation fails.
   VEL_NEXT: the text is not looked at; the next element's text goes into out
   (VEL_DONE), or VEL_NO_ELEMENT at the end of the walk or when no walk was
   begun. Any other mode does nothing and answers VEL_DONE.
   The text of an element is a string's own text; any other element comes as
   its notation text without the surrounding blanks and line end. The value
   walked stays alive between calls, whatever is evaluated in between, until
   the walk ends or a new one begins. */
VEL_API int kxtList(const char *text, char *out, int mode);

/* As kxtList over the pairs of a mapping or a relation (anything else gives
   VEL_NO_ELEMENT in mode VEL_FIRST), with a walk of its own: the text of the
   pair's left value goes into out1, of its right value into out2. */
VEL_API int kxtPair(const char *text, char *out1, char *out2, int mode);

#ifdef __cplusplus
}
#endif

#endif
