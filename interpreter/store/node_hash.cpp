// node_hash.cpp - the hash that agrees with node_equal, kind by kind.
//
// The walk mirrors equal_rec: it recurses where equal_rec recurses (list and
// set elements, a function's formals) and loops where equal_rec loops (along
// a chain, through tags, into a function's body), so equal values are
// walked alike and fold to the same number.
#include "store/node_hash.h"

#include "store/raise.h"

namespace kx {

namespace {

using hashing::fold;
using hashing::kind_seed;
using hashing::mix;

constexpr uint64_t kEmptyCollection = 0x6a09e667f3bcc909ULL;

// FNV-1a over the bytes up to the terminating zero.
uint64_t text_hash(const char* text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    if (text != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
            h ^= *p;
            h *= 0x100000001b3ULL;
        }
    }
    return h;
}

inline bool is_chain_kind(int32_t kind) { return kind == LIST || kind == SET || kind == REL || kind == FF; }

// One hash in progress: the node budget left, and whether a bound was hit.
class Hasher {
public:
    std::optional<uint64_t> run(Node* value) {
        const uint64_t h = hash(value, 0);
        if (failed_) return std::nullopt;
        return h;
    }

private:
    int32_t budget_ = kHashNodeBudget;
    bool failed_ = false;

    bool spend() {
        if (--budget_ < 0) failed_ = true;
        return !failed_;
    }

    // One level deeper, as equal_rec goes one level deeper.
    bool descend(int depth) {
        if (depth >= kHashDepthLimit) failed_ = true;
        if (failed_) return false;
        check_stack();
        return true;
    }

    uint64_t hash(Node* n, int depth);
    uint64_t ordered_chain(Node* head, int depth);
    uint64_t unordered_chain(Node* head, int depth);
};

uint64_t Hasher::hash(Node* n, int depth) {
    // Tags and function formals met on the way to the value, folded in order.
    uint64_t prefix = 0;
    for (;;) {
        if (n == nullptr) return fold(prefix, kEmptyCollection);
        if (!spend()) return 0;
        const int32_t kind = n->kind;
        switch (kind) {
        case INT:
            return fold(prefix, fold(kind_seed(INT), static_cast<uint32_t>(n->first.value)));
        case STR:
            return fold(prefix, fold(kind_seed(STR), text_hash(n->second.text)));
        case FPTR:
        case SUBR:
            return fold(prefix, fold(kind_seed(kind), n->first.bits));
        case LIST:
            if (!descend(depth)) return 0;
            return fold(prefix, ordered_chain(n, depth + 1));
        case SET:
        case REL:
        case FF:
            if (!descend(depth)) return 0;
            return fold(prefix, unordered_chain(n, depth + 1));
        case FUN:
            if (!descend(depth)) return 0;
            prefix = fold(prefix, fold(kind_seed(FUN), hash(n->first.node, depth + 1)));
            n = n->second.node;
            continue;
        default:
            if (kind >= TAGGED_FIRST) {
                prefix = fold(prefix, kind_seed(kind));
                n = n->second.node;
                continue;
            }
            return fold(prefix, fold(kind_seed(kind), reinterpret_cast<uintptr_t>(n)));
        }
    }
}

// A LIST: its elements in order, along the chain whatever the later cells'
// kinds (equal_rec walks a list's tail without looking at them either).
uint64_t Hasher::ordered_chain(Node* head, int depth) {
    uint64_t h = kind_seed(LIST);
    for (Node* c = head; c != nullptr && !failed_; c = c->second.node) {
        if (c != head && (!is_chain_kind(c->kind) || !spend())) {
            failed_ = true;
            break;
        }
        h = fold(h, hash(c->first.node, depth));
    }
    return h;
}

// A SET, REL or FF: the sum of the element hashes and their number, the
// same for every order of the chain (equal chains have equal lengths).
uint64_t Hasher::unordered_chain(Node* head, int depth) {
    uint64_t sum = 0;
    uint64_t count = 0;
    for (Node* c = head; c != nullptr && !failed_; c = c->second.node) {
        if (c != head && (!is_chain_kind(c->kind) || !spend())) {
            failed_ = true;
            break;
        }
        sum += mix(hash(c->first.node, depth));
        ++count;
    }
    return fold(fold(kind_seed(head->kind), sum), count);
}

}  // namespace

std::optional<uint64_t> node_hash_walk(Node* value) { return Hasher().run(value); }

}  // namespace kx
