// reader.h - the reader: characters from the current source to nodes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "store/store.h"

namespace kx {

// A character source: 0..255, -1 at end of input, -2 at the end of a text.
struct CharSource {
    int (*next)(void* context) = nullptr;
    void* context = nullptr;
    // Told when an expression's first character has been read (the source
    // of a load keeps the line on which each expression starts).
    void (*expression_start)(void* context) = nullptr;
};

struct ReaderState {
    CharSource char_source;
    int lookahead = -1;     // one character read but not consumed; -1 empty, -3 end of input
    int paren_depth = 0;    // lists and quoted forms open in the current read
    Node* eof_marker = nullptr;  // the symbol named by four blanks (kept alive by the oblist)
};
extern ReaderState reader_state;

// Reads one expression from the current source; pushes the character left
// in the lookahead back onto stream when one is given.
Node* read_expr(FILE* pushback);
// Reads the first expression of a text (a private copy with a blank appended).
Node* read_text(const char* text);
// Installs a text source on text for the caller (text must stay alive).
CharSource text_source(const char** cursor);
// Reads one expression from an open stream; end of file raises "end of file".
Node* read_from_stream(FILE* stream);

// Owns a text in string space and releases it on every exit path.
class OwnedText {
public:
    explicit OwnedText(char* text) : text_(text) {}
    ~OwnedText();
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    const char* get() const { return text_; }
private:
    char* text_;
};

// Installs a source for one read and reinstates the previous one when the
// scope ends. A switch only ever spans reading, never an evaluation, and the
// error path resets the console after the unwinding, so its reset stands.
class SourceSwitch {
public:
    explicit SourceSwitch(CharSource source) : saved_(reader_state.char_source) {
        reader_state.char_source = source;
    }
    ~SourceSwitch() { reader_state.char_source = saved_; }
    SourceSwitch(const SourceSwitch&) = delete;
    SourceSwitch& operator=(const SourceSwitch&) = delete;
private:
    CharSource saved_;
};

}  // namespace kx
