// texts.cpp - fitting texts to the caller's buffers.
#include "texts.h"

#include <velapi.h>

#include <cstring>
#include <vector>

namespace vel {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of a lead byte's UTF-8 sequence, 1 for anything else.
std::size_t sequence_length(unsigned char byte) {
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 1;
}

// The length of the first length bytes of text without a UTF-8 sequence
// that they cut short; texts that are not UTF-8 lose at most three bytes.
std::size_t complete_prefix(const char* text, std::size_t length) {
    std::size_t lead = length;
    while (lead > 0 && length - lead < 3 && is_continuation(static_cast<unsigned char>(text[lead - 1]))) --lead;
    if (lead == 0 || is_continuation(static_cast<unsigned char>(text[lead - 1]))) return length;
    const std::size_t start = lead - 1;
    return start + sequence_length(static_cast<unsigned char>(text[start])) > length ? start : length;
}

}  // namespace

void put_text(char* out, const char* text) {
    if (out == nullptr) return;
    std::size_t length = std::strlen(text);
    if (length > VEL_TEXT_SIZE - 1) length = complete_prefix(text, VEL_TEXT_SIZE - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

std::string notation_text(Node* value) {
    std::vector<char> buffer(VEL_TEXT_SIZE, '\0');
    sexp2vel(buffer.data(), value);
    std::size_t length = std::strlen(buffer.data());
    // A text that filled the buffer was cut there, maybe inside a character.
    if (length == VEL_TEXT_SIZE - 1) length = complete_prefix(buffer.data(), length);
    return std::string(buffer.data(), length);
}

std::string element_text(Node* element) {
    if (element != nullptr && element != KX_NONE && element->kind == KX_STR) return element->second.text;
    if (element == KX_NONE) return std::string();
    std::string text = notation_text(element);
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \n");
    return text.substr(first, last - first + 1);
}

}  // namespace vel
