// notation.h - the mathematical notation of values (buffer and stream sinks),
// the display text and the text of type expressions.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kowlix.h"

namespace kx {

struct TypeRecord;

// Where the writers of values put their text. Every writer takes a sink so
// that one walk serves a caller's buffer and an output stream alike.
class TextSink {
public:
    virtual ~TextSink() = default;
    // An unverified write (a failing stream loses it silently).
    virtual void write(const char* text, std::size_t length) = 0;
    // A verified write: a stream sink raises "write error" when the stream
    // fails or takes fewer bytes than asked; a buffer sink cannot fail.
    virtual void write_checked(const char* text, std::size_t length) = 0;
    // Raises "write error" when the stream has failed (a buffer never does).
    virtual void verify() = 0;
    // Quoting flag of the display forms the notation embeds: the buffer
    // shows strings as stored, a stream shows them quoted.
    virtual int display_quoting() const = 0;

    void write(const char* text) { write(text, std::strlen(text)); }
    void write_checked(const char* text) { write_checked(text, std::strlen(text)); }
};

// A caller's buffer of a known capacity. The text is zero-terminated after
// every write and nothing is written at or past buffer[capacity]; what does
// not fit is dropped (the walk goes on, so errors are raised as usual).
class BufferSink final : public TextSink {
public:
    BufferSink(char* buffer, std::size_t capacity);
    void write(const char* text, std::size_t length) override;
    void write_checked(const char* text, std::size_t length) override { write(text, length); }
    void verify() override {}
    int display_quoting() const override { return 0; }
    using TextSink::write;
    using TextSink::write_checked;
    // Bytes stored so far (the position of the terminating zero).
    std::size_t length() const { return length_; }
private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// An output stream. Every write polls the interrupt, so that Ctrl-C stops a
// print that would run long (a value shared many times over, a ring); the
// report of an error, which may show such a value in its backtrace, ends at
// the interrupt as at any fault met while it is written.
class StreamSink final : public TextSink {
public:
    explicit StreamSink(FILE* stream) : stream_(stream) {}
    void write(const char* text, std::size_t length) override;
    void write_checked(const char* text, std::size_t length) override;
    void verify() override;
    int display_quoting() const override { return 1; }
    using TextSink::write;
    using TextSink::write_checked;
    FILE* stream() const { return stream_; }
private:
    FILE* stream_;
};

// A line break and the indentation of the next line, for the notation's
// writers; "evaluation too deep" past the deepest indentation they write.
void new_notation_line(int indent, TextSink& sink);

// The notation of a value, onto a sink. With line_start the value begins on
// a new line indented by indent blanks (a tagged value always does); the
// lines its brackets break onto are indented from indent.
void write_notation(Node* node, int indent, bool line_start, TextSink& sink);

// Writes the notation of node into buffer, then a newline: the text that
// sexp2vel hands out. At most capacity bytes are stored, the last of them the
// terminating zero (capacity 0 stores nothing). Returns the length written.
std::size_t notation_to_buffer(char* buffer, std::size_t capacity, Node* node);

// The capacity sexp2vel assumes for the buffer it is given: the bridge's
// result buffer. Callers must supply at least this many bytes.
constexpr std::size_t kNotationBufferSize = 10000;

// The display form of a node (quoting 1: strings quoted with escapes).
void write_display(Node* node, int quoting, TextSink& sink);

// The full text of a type expression, as its definition reads, and the text
// that stands for a type inside another one: a named type by its name, an
// anonymous one by its structure. Both raise "bad type" for constructors that
// have no text there. All writes are verified (a stream sink raises "write error").
void write_type_text(const TypeRecord* type, TextSink& sink);
void write_type_reference(const TypeRecord* type, TextSink& sink);

}  // namespace kx
