// walks.cpp - kxtList and kxtPair: a collection walked one element per call.
#include "walks.h"

#include <velapi.h>
#include <veltra.h>

#include "bridge.h"
#include "texts.h"

namespace vel {

// Keeps a cursor on one cell of an evaluated value and writes that cell's text to the caller's
// buffers, one element per exported call. A VEL_FIRST call evaluates text, holds the result and
// starts on its first cell; a VEL_NEXT call ignores text and moves on. The two exports have
// separate static cursors, so a list walk and a pair walk can be interleaved, while a second list
// walk replaces the first.
bool Walk::begin(Node* value) {
    end();
    if (value == nullptr || value == KX_NONE) return false;
    kxKeep(value);
    held_ = value;
    cell_ = value;
    return true;
}

// Running off the last cell ends the walk and releases the value, so a further call finds cell_
// null and answers false again.
bool Walk::next() {
    if (cell_ != nullptr) cell_ = cell_->second.node;
    if (cell_ == nullptr) end();
    return cell_ != nullptr;
}

Node* Walk::element() const { return getele(1, cell_); }

void Walk::end() {
    if (held_ != nullptr) kxRelease(held_);
    held_ = nullptr;
    cell_ = nullptr;
}

void Walk::forget() {
    held_ = nullptr;
    cell_ = nullptr;
}

namespace {

Walk list_walk;
Walk pair_walk;

bool walks_lists(Node* value) { return value->kind == KX_LIST || value->kind == KX_SET; }
bool walks_pairs(Node* value) { return value->kind == KX_FF || value->kind == KX_REL; }

// The protocol both exports share; put writes the current element's texts.
template <class Put>
int step(Walk& walk, const char* text, int mode, bool (*accepts)(Node*), Put put) {
    if (!initialised()) return VEL_NOT_INITIALISED;
    clear_owlixbuf();
    if (mode == VEL_FIRST) {
        Node* value = evaluate(text);
        // Null is tested before accepts runs, since accepts reads value->kind.
        if (value == KX_NONE) return VEL_FAILED;
        // A refused value leaves the walk in progress as it was.
        if (value == nullptr || !accepts(value)) return VEL_NO_ELEMENT;
        // Cannot answer false here: null and KX_NONE were turned away above.
        walk.begin(value);
    } else if (mode == VEL_NEXT) {
        if (!walk.next()) return VEL_NO_ELEMENT;
    } else {
        return VEL_DONE;
    }
    put(walk.element());
    return VEL_DONE;
}

}  // namespace

void forget_walks() {
    list_walk.forget();
    pair_walk.forget();
}

}  // namespace vel

extern "C" {

VEL_API int kxtList(const char* text, char* out, int mode) {
    return vel::step(vel::list_walk, text, mode, vel::walks_lists,
                     [out](Node* element) { vel::put_text(out, vel::element_text(element).c_str()); });
}

VEL_API int kxtPair(const char* text, char* out1, char* out2, int mode) {
    return vel::step(vel::pair_walk, text, mode, vel::walks_pairs, [out1, out2](Node* pair) {
        vel::put_text(out1, vel::element_text(getele(1, pair)).c_str());
        vel::put_text(out2, vel::element_text(getele(2, pair)).c_str());
    });
}

}  // extern "C"
