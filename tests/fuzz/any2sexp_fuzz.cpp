// any2sexp_fuzz.cpp - libFuzzer target: any input, cut anywhere, converts to text that reads back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "converter.h"
#include "sexp_text.h"

namespace {

// What the output reads as, by the reader's rules for lists, strings and integers.
struct Value {
    // Integers are held in 64 bits though only 32-bit values are accepted, so one outside the
    // range can be seen and refused, and the lowest one can be negated without overflow.
    std::variant<std::string, std::int64_t, std::vector<Value>> data;
};

// Aborting is how a broken rule reaches libFuzzer, which keeps the input that led to it.
[[noreturn]] void fault() { std::abort(); }

// Reads the text once from front to back, with at_ on the next unread character. It only views the
// text, which must outlive it, while the values it returns own their strings.
class Decoder {
public:
    explicit Decoder(std::string_view text) : text_(text) {}

    Value whole() {
        Value value = read();
        if (text_.substr(at_) != "\n") fault();  // one value, then a newline
        return value;
    }

private:
    char next() {
        if (at_ >= text_.size()) fault();
        return text_[at_++];
    }

    Value read() {
        const char c = next();
        if (c == '(') {
            std::vector<Value> items;
            for (;;) {
                const std::size_t blanks = text_.find_first_not_of(" \n", at_) - at_;
                at_ += blanks;
                if (text_.substr(at_, 1) == ")") break;
                // The first item may follow the parenthesis directly, but "(1 2)" needs its blank:
                // two strings written back to back are a fault.
                if (!items.empty() && blanks == 0) fault();  // items are kept apart
                items.push_back(read());
            }
            ++at_;
            return Value{std::move(items)};
        }
        if (c == '"') return Value{read_string()};
        // The character just taken is the sign or first digit of the number, so it is given back
        // for read_integer() to see.
        --at_;
        return Value{read_integer()};
    }

    std::string read_string() {
        std::string text;
        // The loop tests only characters fresh from next(). An escaped quote is put into c inside
        // the body, appended, and replaced before the next test, so it does not end the string.
        for (char c = next(); c != '"'; c = next()) {
            if (static_cast<unsigned char>(c) < 32) fault();  // the writers escape these
            if (c == '\\') {
                const char e = next();
                if (e == 't') c = '\t';
                else if (e == 'n') c = '\n';
                else if (e == 'r') c = '\r';
                else if (e == 'e') c = 27;
                else if (e >= '0' && e <= '7') c = static_cast<char>(((e - '0') << 6) | ((next() - '0') << 3) | (next() - '0'));
                else c = e;
            }
            text += c;
        }
        if (text.size() > any2sexp::kMaxStringBytes || text.find('\0') != std::string::npos) fault();
        return text;
    }

    std::int64_t read_integer() {
        const std::size_t start = at_;
        if (text_.substr(at_, 1) == "-") ++at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        const std::string digits(text_.substr(start, at_ - start));
        // A number must have a digit and end at a blank, a closing parenthesis or the end of the
        // text, so "12a" is a fault and is not read as 12.
        if (digits.empty() || digits == "-" || (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != ')')) fault();
        // strtoll stops at the limits of 64 bits when there are too many digits, and such a value
        // still fails the range check below.
        const std::int64_t value = std::strtoll(digits.c_str(), nullptr, 10);
        if (value < INT32_MIN || value > INT32_MAX) fault();
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A text comes back whole: one string, or the list of its full pieces and the rest.
std::string joined(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value.data)) return *text;
    const auto& pieces = std::get<std::vector<Value>>(value.data);
    std::string whole;
    for (const Value& piece : pieces) {
        const std::string& text = std::get<std::string>(piece.data);
        // Before each piece the length so far must be a multiple of the limit, so a partly filled
        // piece can only be the last. With a limit of M, a text of 2M + 5 bytes comes as M, M and
        // 5.
        if (whole.size() % any2sexp::kMaxStringBytes != 0) fault();
        whole += text;
    }
    // A text that fits in one string must not be written as a list.
    if (whole.size() <= any2sexp::kMaxStringBytes) fault();
    return whole;
}

// The converter's idea of a line, worked out separately: "a\r\nb\n" gives a and b, with no empty
// line after the last newline. A carriage return is dropped only before a newline, so one at the
// very end of the input stays.
std::vector<std::string> lines_of(std::string_view input) {
    std::vector<std::string> lines;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string line(input.substr(0, end));
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return lines;
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Going one step past the end closes the last field as a separator would: "a," gives a and an
    // empty field, and an empty line gives one empty field.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// A field reads back as its text, or as the integer whose decimal it is.
void check_field(const Value& value, std::string_view field) {
    if (const auto* number = std::get_if<std::int64_t>(&value.data)) {
        // The field "-007" may come back as -7: its zeros are stripped to 7, which equals the
        // magnitude, and the signs agree. Zero may carry either sign. A field such as "+3" can
        // only match as a string, because the plus is not removed.
        const bool negative = !field.empty() && field[0] == '-';
        std::string_view digits = field.substr(negative ? 1 : 0);
        while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
        const std::string magnitude = std::to_string(*number < 0 ? -*number : *number);
        const bool sign_matches = *number == 0 || (*number < 0) == negative;
        if (digits != magnitude || !sign_matches) fault();
    } else if (joined(value) != field) {
        fault();
    }
}

}  // namespace

// Byte 0 picks the mode, byte 1 the separator, byte 2 where the input is cut in two.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The three control bytes must be there, and a newline cannot separate fields since it already
    // ends lines.
    if (size < 3 || data[1] == '\n') return 0;
    any2sexp::Options options;
    // Remainder 0 takes each line as one text, 1 splits it into fields, and 2 also takes names
    // from the first line. A header thus always comes with a separator, which lets the code below
    // read the separator without a test.
    if (data[0] % 3 != 0) options.separator = static_cast<char>(data[1]);
    options.header = data[0] % 3 == 2;
    const std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
    // The cut can fall anywhere from before the first byte to after the last; five bytes and a
    // control byte of 17 give 17 % 6 = 5, so the second part is empty. Adding 1 also avoids
    // dividing by zero for an empty input.
    const std::size_t cut = data[2] % (input.size() + 1);

    std::string out;
    try {
        any2sexp::Converter converter(options);
        converter.feed(input.substr(0, cut));
        converter.feed(input.substr(cut));
        out = converter.finish();
    } catch (const any2sexp::InputError&) {
        return 0;
    }
    const Value value = Decoder(out).whole();
    // std::get throws when the value is of another kind, so output of the wrong shape fails here
    // without a check of its own.
    const auto& rows = std::get<std::vector<Value>>(value.data);
    // The lines are taken from the whole input, so a result that depended on where it was cut
    // would not match them.
    const std::vector<std::string> lines = lines_of(input);
    // The header line names the fields and gives no row. With empty input there is no header to
    // subtract, and no rows are expected.
    if (rows.size() != lines.size() - (options.header && !lines.empty() ? 1 : 0)) fault();
    std::vector<std::string_view> names;
    if (options.header && !lines.empty()) names = split(lines[0], *options.separator);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!options.separator) {
            if (joined(rows[i]) != lines[i]) fault();
            continue;
        }
        const auto fields = split(lines[options.header ? i + 1 : i], *options.separator);
        const auto& items = std::get<std::vector<Value>>(rows[i].data);
        if (items.size() != fields.size()) fault();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!options.header) {
                check_field(items[f], fields[f]);
                continue;
            }
            const auto& pair = std::get<std::vector<Value>>(items[f].data);
            // Each field is a pair of name and value. joined() accepts only text, so even a name
            // made of digits has to be written as a string, and at() throws when a row has more
            // fields than there are names.
            if (pair.size() != 2 || joined(pair[0]) != names.at(f)) fault();
            check_field(pair[1], fields[f]);
        }
    }
    return 0;
}
