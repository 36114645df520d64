// bridge.cpp - start-up and the two evaluating exports.
#include "bridge.h"

#include <velapi.h>
#include <veltra.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "texts.h"
#include "walks.h"

namespace vel {

namespace {

// 1 while loaded, 2 once velInit has run.
int init_state = 1;
char input_buffer[VEL_INPUT_SIZE];
char translated[VEL_TEXT_SIZE];

// Copies text into the input buffer; false when it does not fit whole.
bool take_input(const char* text) {
    if (text == nullptr) return false;
    const std::size_t length = strnlen(text, VEL_INPUT_SIZE);
    if (length == VEL_INPUT_SIZE) return false;
    std::memcpy(input_buffer, text, length + 1);
    return true;
}

}  // namespace

bool initialised() { return init_state == 2; }

namespace {

bool strict_store_asked() {
    const char* setting = std::getenv("KOWLIX_STRICT_STORE");
    return setting != nullptr && setting[0] != '\0' && std::strcmp(setting, "0") != 0;
}

}  // namespace

Node* evaluate(const char* text) {
    if (!take_input(text)) return KX_NONE;
    return libkxevalstr(input_buffer);
}

namespace {

// The result of an evaluation as the text for the caller.
void put_value(char* out, Node* value) {
    if (value == KX_NONE) {
        put_text(out, VEL_EVALUATION_FAILED);
        return;
    }
    put_text(out, notation_text(value).c_str());
}

}  // namespace

}  // namespace vel

extern "C" {

VEL_API int velInit(const char* filename) {
    vel::init_state = 2;
    // The walks belong to the store that the new start-up replaces.
    vel::forget_walks();
    // A private copy of the name, kept: the interpreter may keep the vector.
    static std::string name;
    if (filename == nullptr) {
        libkxinit(0, nullptr);
    } else {
        name = filename;
        char* vector[1] = {name.data()};
        libkxinit(1, vector);
    }
    // A model's table fills the store: room to grow keeps collections from
    // running every few allocations (KOWLIX_STRICT_STORE keeps the rule of
    // the library's own).
    kxStoreGrowth(vel::strict_store_asked() ? KX_GROWTH_STRICT : KX_GROWTH_ROOMY);
    return VEL_DONE;
}

VEL_API int velEval(const char* text, char* out) {
    if (!vel::initialised()) return VEL_NOT_INITIALISED;
    clear_owlixbuf();
    if (!vel::take_input(text) || seca(vel::input_buffer, vel::translated) != 0) {
        vel::put_text(out, VEL_TRANSLATION_REFUSED);
        return VEL_DONE;
    }
    vel::put_value(out, libkxevalstr(vel::translated));
    return VEL_DONE;
}

VEL_API int kxtEval(const char* text, char* out) {
    if (!vel::initialised()) return VEL_NOT_INITIALISED;
    clear_owlixbuf();
    vel::put_value(out, vel::evaluate(text));
    return VEL_DONE;
}

}  // extern "C"
