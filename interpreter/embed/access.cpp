// access.cpp - construction and access exports for hosts.
#include <initializer_list>

#include "embed/entry.h"
#include "eval/error.h"
#include "store/store.h"

namespace kx {
namespace {

// Keeps a node made for the host alive (see host_nursery).
Node* keep_for_host(Node* node) {
    Protected kept(node);
    Node* cell = newnode(LIST);
    cell->first.node = kept.get();
    cell->second.node = host_nursery;
    host_nursery = cell;
    return kept.get();
}

// A constructor called by a host outside any evaluation has no recovery
// point: its failure is reported and answered with KX_NONE instead.
template <class Body>
Node* construct(Body body) {
    if (evaluation_active()) return keep_for_host(body());
    try {
        return keep_for_host(body());
    } catch (const RaisedError&) {
        return KX_NONE;
    }
}

Node* list_of(std::initializer_list<Node*> elements) {
    // Every element is protected while the chain is built front to back.
    Protected a, b, c, d, e;
    Protected* slots[] = {&a, &b, &c, &d, &e};
    std::size_t n = 0;
    for (Node* x : elements) *slots[n++] = x;
    ChainBuilder chain;
    for (std::size_t i = 0; i < n; ++i) chain.append(slots[i]->get());
    return chain.head();
}

}  // namespace
}  // namespace kx

using namespace kx;

extern "C" KX_API Node* conssexp(Node* first, Node* rest) {
    return construct([=] { return cons(first, rest); });
}
extern "C" KX_API Node* l1sexp(Node* x1) {
    return construct([=] { return list_of({x1}); });
}
extern "C" KX_API Node* l2sexp(Node* x1, Node* x2) {
    return construct([=] { return list_of({x1, x2}); });
}
extern "C" KX_API Node* l3sexp(Node* x1, Node* x2, Node* x3) {
    return construct([=] { return list_of({x1, x2, x3}); });
}
extern "C" KX_API Node* l4sexp(Node* x1, Node* x2, Node* x3, Node* x4) {
    return construct([=] { return list_of({x1, x2, x3, x4}); });
}
extern "C" KX_API Node* l5sexp(Node* x1, Node* x2, Node* x3, Node* x4, Node* x5) {
    return construct([=] { return list_of({x1, x2, x3, x4, x5}); });
}
extern "C" KX_API Node* intsexp(int32_t value) {
    return construct([=] { return make_int(value); });
}
extern "C" KX_API Node* strsexp(const char* text) {
    return construct([=] { return make_string(text); });
}
extern "C" KX_API Node* fpsexp(FILE* stream) {
    return construct([=] {
        Node* n = newnode(FPTR);
        n->first.file = stream;
        return n;
    });
}

extern "C" KX_API Node* getele(int n, Node* list) {
    if (list == KX_NONE || n <= 0) return KX_NONE;
    int i = 1;
    for (Node* c = list; c != nullptr; c = c->second.node, ++i) {
        if (i == n) return untag(c->first.node);
    }
    return KX_NONE;
}
