/* veltra.h - the notation translator: a text in the language's mathematical
   notation in, the S-expression text the interpreter reads out. The grammar
   is in docs/notation.md. */
#ifndef VELTRA_H
#define VELTRA_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELTRA_BUILDING)
#define VELTRA_API __attribute__((visibility("default")))
#else
#define VELTRA_API
#endif

/* The size of the output buffer that seca fills, terminating zero included. */
#define VELTRA_OUTPUT_SIZE 10000

/* Translates one statement (an expression, or a def) of notation text into
   one S-expression text in output, which must hold VELTRA_OUTPUT_SIZE bytes.
   Returns 0 when the text was translated; any other value when it was not
   (a text that is not in the notation, nested too deeply, or whose
   translation does not fit the buffer), and then output holds an empty text.
   A text is translated whole or not at all. Any bytes are safe; a null input
   is refused, a null output is refused without writing. */
VELTRA_API int seca(const char *input, char *output);

/* Releases what the translator keeps between calls (the working storage of
   the last translation and the description of its last refusal). Always 0. */
VELTRA_API int clear_owlixbuf(void);

#ifdef __cplusplus
}
#endif

#endif
