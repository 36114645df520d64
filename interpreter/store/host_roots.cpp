// host_roots.cpp - the registry of nodes held by a host: a count per node, so
// that two parts of a host may hold and release the same value independently.
#include "store/host_roots.h"

#include <new>
#include <unordered_map>

namespace kx {
namespace {

std::unordered_map<Node*, int>& holds() {
    static std::unordered_map<Node*, int> registry;
    return registry;
}

}  // namespace

Node* keep_for_host(Node* node) {
    if (node == nullptr) return node;
    Protected kept(node);
    Node* cell = newnode(LIST);
    cell->first.node = kept.get();
    cell->second.node = host_nursery;
    host_nursery = cell;
    return kept.get();
}

bool hold_root(Node* node) {
    try {
        holds()[node] += 1;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool release_root(Node* node) {
    auto found = holds().find(node);
    if (found == holds().end()) return false;
    if (--found->second == 0) holds().erase(found);
    return true;
}

void for_each_root(void (*mark)(Node*)) {
    for (const auto& entry : holds()) mark(entry.first);
}

void forget_roots() { holds().clear(); }

}  // namespace kx
