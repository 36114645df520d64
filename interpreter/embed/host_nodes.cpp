// host_nodes.cpp - construction and access for hosts.
#include "embed/host_nodes.h"

#include "embed/entry.h"
#include "store/host_roots.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

template <class Body>
Node* construct(Body body) {
    return outside_evaluation([&] { return keep_for_host(body()); }, KX_NONE);
}

// KX_NONE is an answer, never a value: stored in a cell it would send the
// collector and every walker to the address of all ones.
void refuse_none(Node* value) {
    if (value == KX_NONE) raise_error("bad argument type");
}

}  // namespace

Node* host_cons(Node* first, Node* rest) {
    return construct([=] {
        refuse_none(first);
        // Every walker follows second fields to the end of a chain: a rest
        // that is not a chain would be walked into as if it were one.
        if (rest == KX_NONE || !is_collection(rest)) raise_error("bad argument type");
        return cons(first, rest);
    });
}

Node* host_list(Node* const* elements, int count) {
    return construct([=] {
        // Every element is protected while the chain is built front to back.
        Protected slots[5];
        for (int i = 0; i < count; ++i) {
            refuse_none(elements[i]);
            slots[i] = elements[i];
        }
        ChainBuilder chain;
        for (int i = 0; i < count; ++i) chain.append(slots[i].get());
        return chain.head();
    });
}

Node* host_int(int32_t value) {
    return construct([=] { return make_int(value); });
}

Node* host_string(const char* text) {
    return construct([=] {
        if (text == nullptr) raise_error("bad argument type");
        return make_string(text);
    });
}

Node* host_file(FILE* stream) {
    return construct([=] {
        Node* n = newnode(FPTR);
        n->first.file = stream;
        return n;
    });
}

Node* host_element(int n, Node* list) {
    if (list == KX_NONE || n <= 0) return KX_NONE;
    int i = 1;
    // Only chain cells are walked: an atom has no elements.
    for (Node* c = untag(list); c != nullptr && is_collection(c); c = c->second.node, ++i) {
        if (i == n) return untag(c->first.node);
    }
    return KX_NONE;
}

bool host_hold(Node* node) {
    if (node == KX_NONE) return false;
    if (node == nullptr) return true;  // the empty collection needs no keeping
    return hold_root(node);
}

bool host_release(Node* node) {
    if (node == nullptr) return true;
    if (node == KX_NONE) return false;
    return release_root(node);
}

}  // namespace kx
