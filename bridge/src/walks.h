// walks.h - the walks of kxtList and kxtPair: one cursor each.
#pragma once

#include <kowlix.h>

namespace vel {

// A walk over the cells of a chain. The value walked is held (kxKeep) from
// the first element to the end of the walk.
class Walk {
public:
    // Begins at value's first cell; false (and no walk) for the empty value.
    bool begin(Node* value);
    // Steps to the next cell; false when there is none (the walk is over).
    bool next();
    Node* element() const;
    // Ends the walk in progress, if any.
    void end();
    // Forgets the walk without releasing: its store is gone.
    void forget();
private:
    Node* held_ = nullptr;
    Node* cell_ = nullptr;
};

// Forgets both walks: velInit starts a new store.
void forget_walks();

}  // namespace vel
