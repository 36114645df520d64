// equality.cpp - identity-level and structural equality of nodes.
//
// node_equal is the one equality of sets, mappings and relations, so it is
// on every hot path: it allocates nothing and touches no protection stack.
// Unordered chains are matched by writing the match mark (kind -2) into the
// cells of the second chain; a MatchFrame guard puts the kinds back on every
// exit, including an error raised by check_stack in a nested comparison.
// Long chains find each element's match through an index of hashes (memory
// outside the store, never a cell), short ones by walking.
#include "store/equality.h"

#include <cstring>
#include <new>
#include <vector>

#include "store/element_index.h"
#include "store/node_hash.h"
#include "store/raise.h"

namespace kx {

namespace {

constexpr int32_t kMatchMark = PARAM_RECORD;

// One unordered match in progress: the chain carrying the marks and its
// head kind, put back by restore() or, on an error, by the destructor.
struct MatchFrame {
    Node* chain;
    int32_t head_kind;
    bool restored = false;

    explicit MatchFrame(Node* b) : chain(b), head_kind(b->kind) {}
    ~MatchFrame() {
        if (!restored) restore();
    }
    MatchFrame(const MatchFrame&) = delete;
    MatchFrame& operator=(const MatchFrame&) = delete;

    // Clears every mark; true when every cell had been marked.
    bool restore() {
        bool all_marked = true;
        for (Node* c = chain; c != nullptr; c = c->second.node) {
            if (c->kind != kMatchMark) all_marked = false;
            c->kind = LIST;
        }
        chain->kind = head_kind;
        restored = true;
        return all_marked;
    }
};

// The kinds whose nodes are equal by content under both equalities: INT,
// STR, FPTR and SUBR. Sets *decided when the kind is one of them.
inline int scalar_equal(const Node* a, const Node* b, bool* decided) {
    *decided = true;
    switch (a->kind) {
    case INT:
        return a->first.value == b->first.value;
    case STR: {
        const char* x = a->second.text;
        const char* y = b->second.text;
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    case FPTR:
        return a->first.file == b->first.file;
    case SUBR:
        return a->first.subr == b->first.subr;
    default:
        *decided = false;
        return 0;
    }
}

int equal_rec(Node* a, Node* b);

// From this length on, hashing both chains costs less than the walk, which
// compares every pair of elements in the worst case.
constexpr int64_t kHashedMatchLength = 16;

int64_t chain_cells(const Node* c) {
    int64_t n = 0;
    for (; c != nullptr; c = c->second.node) ++n;
    return n;
}

// The matching below through an index of b's elements: -1 (nothing marked)
// when an element has no hash or the index gets no memory, so that the walk
// decides. Each element takes some unmatched equal element; which one does
// not change the outcome, equality being an equivalence.
int match_hashed(Node* a, Node* b, int64_t length) {
    ElementIndex index;
    std::vector<uint64_t> hashes;
    try {
        // Every hash is taken before the first mark is written.
        index.reserve(static_cast<std::size_t>(length));
        for (Node* c = b; c != nullptr; c = c->second.node) {
            const std::optional<uint64_t> h = node_hash(c->first.node);
            if (!h) return -1;
            index.add(*h, c->first.node, c);
        }
        hashes.reserve(static_cast<std::size_t>(length));
        for (Node* x = a; x != nullptr; x = x->second.node) {
            const std::optional<uint64_t> h = node_hash(x->first.node);
            if (!h) return -1;
            hashes.push_back(*h);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    MatchFrame frame(b);
    const auto unmatched = [](const ElementIndex::Entry& e) { return e.item->kind != kMatchMark; };
    std::size_t i = 0;
    for (Node* x = a; x != nullptr; x = x->second.node, ++i) {
        const ElementIndex::Entry* e = index.find_where(hashes[i], x->first.node, unmatched);
        if (e == nullptr) {
            frame.restore();
            return 0;
        }
        e->item->kind = kMatchMark;
    }
    return frame.restore() ? 1 : 0;
}

// Multiset matching of chain a against chain b (both non-empty, same kind).
int match_unordered(Node* a, Node* b) {
    // Every element of a takes a different one of b, and b must have none left.
    const int64_t length = chain_cells(b);
    if (chain_cells(a) != length) return 0;
    if (length >= kHashedMatchLength) {
        const int hashed = match_hashed(a, b, length);
        if (hashed >= 0) return hashed;
    }
    MatchFrame frame(b);
    for (Node* x = a; x != nullptr; x = x->second.node) {
        Node* element = x->first.node;
        Node* c = b;
        while (c != nullptr && (c->kind == kMatchMark || !equal_rec(c->first.node, element)))
            c = c->second.node;
        if (c == nullptr) {
            frame.restore();
            return 0;
        }
        c->kind = kMatchMark;
    }
    return frame.restore() ? 1 : 0;
}

// Structural equality; kinds are compared once, then the per-kind rule.
int equal_rec(Node* a, Node* b) {
    for (;;) {
        if (a == b) return 1;
        if (a == nullptr || b == nullptr) return 0;
        const int32_t kind = a->kind;
        if (kind != b->kind) return 0;
        bool decided;
        const int scalar = scalar_equal(a, b, &decided);
        if (decided) return scalar;
        switch (kind) {
        case LIST:
            check_stack();
            for (;;) {
                if (!equal_rec(a->first.node, b->first.node)) return 0;
                a = a->second.node;
                b = b->second.node;
                if (a == nullptr || b == nullptr) return a == b;
            }
        case SET:
        case REL:
        case FF:
            check_stack();
            return match_unordered(a, b);
        case FUN:
            check_stack();
            if (!equal_rec(a->first.node, b->first.node)) return 0;
            a = a->second.node;
            b = b->second.node;
            continue;
        default:
            if (kind < TAGGED_FIRST) return 0;
            a = a->second.node;
            b = b->second.node;
            continue;
        }
    }
}

}  // namespace

int node_eq(Node* a, Node* b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr || a->kind != b->kind) return 0;
    bool decided;
    return scalar_equal(a, b, &decided);
}

int node_equal_walk(Node* a, Node* b) { return equal_rec(a, b); }

int compare_ordered(const Node* a, const Node* b) {
    if (a->kind == INT) {
        const int32_t x = a->first.value;
        const int32_t y = b->first.value;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // strcmp compares as unsigned char; a string without a text reads as "".
    const int c = std::strcmp(a->second.text ? a->second.text : "", b->second.text ? b->second.text : "");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace kx
