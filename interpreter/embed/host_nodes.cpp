// host_nodes.cpp - construction and access for hosts.
#include "embed/host_nodes.h"

#include "embed/entry.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

Node* keep_for_host(Node* node) {
    Protected kept(node);
    Node* cell = newnode(LIST);
    cell->first.node = kept.get();
    cell->second.node = host_nursery;
    host_nursery = cell;
    return kept.get();
}

namespace {

template <class Body>
Node* construct(Body body) {
    return outside_evaluation([&] { return keep_for_host(body()); }, KX_NONE);
}

}  // namespace

Node* host_cons(Node* first, Node* rest) {
    return construct([=] { return cons(first, rest); });
}

Node* host_list(Node* const* elements, int count) {
    return construct([=] {
        // Every element is protected while the chain is built front to back.
        Protected slots[5];
        for (int i = 0; i < count; ++i) slots[i] = elements[i];
        ChainBuilder chain;
        for (int i = 0; i < count; ++i) chain.append(slots[i].get());
        return chain.head();
    });
}

Node* host_int(int32_t value) {
    return construct([=] { return make_int(value); });
}

Node* host_string(const char* text) {
    return construct([=] { return make_string(text); });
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
    for (Node* c = list; c != nullptr; c = c->second.node, ++i) {
        if (i == n) return untag(c->first.node);
    }
    return KX_NONE;
}

}  // namespace kx
