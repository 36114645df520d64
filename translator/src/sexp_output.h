// sexp_output.h - the S-expression text being written: items separated by
// single blanks, none after '(' or before ')'. An operator is known only
// after its left operand, so a prefix can be put in front of text already
// written (at a mark). While the parser only tries a reading out, writing is
// switched off.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra {

class SexpOutput {
public:
    explicit SexpOutput(std::string& text) : text_(text) { restart(); }

    // Empties the text for the next statement.
    void restart() {
        text_.clear();
        need_blank_ = false;
        expected_ = 0;
    }

    // "(" and the head word, if any: open("add") writes "(add".
    void open(std::string_view head = {});
    void close();
    void atom(std::string_view word);

    // Where the next item will begin (its separator is written now).
    std::size_t mark();
    // Puts prefix (ending in '(' or a blank) in front of the items written since the mark.
    void insert(std::size_t mark, std::string_view prefix);
    // Counts bytes that an insert will add later, for the length check; the
    // insert then says that they came.
    void expect(std::size_t bytes);
    void insert_expected(std::size_t mark, std::string_view prefix);

    // The length the text will have, counting the inserts still to come.
    std::size_t length() const { return text_.size() + expected_; }

    bool writing() const { return muted_ == 0; }
    void mute() { ++muted_; }
    void unmute() { --muted_; }

private:
    void separate();

    std::string& text_;
    bool need_blank_ = false;
    std::size_t expected_ = 0;
    int muted_ = 0;
};

}  // namespace veltra
