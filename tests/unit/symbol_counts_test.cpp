// The register index's address table against a plain map, through many
// additions and removals that force growth and backward-shift deletion.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "eval/symbol_counts.h"

namespace {

// Each step picks one of 700 node addresses and adds it about two times in three, otherwise
// removes one count, making the same change in the map. Membership must agree for every node at
// every 997th step and again at the end. The fixed seed makes a failing step repeatable.
TEST(SymbolCounts, AgreesWithAMapThroughGrowthAndRemoval) {
    std::vector<Node> nodes(700);
    kx::SymbolCounts counts;
    std::map<const Node*, int> model;
    std::mt19937 random(12345);
    for (int step = 0; step < 40000; ++step) {
        const Node* key = &nodes[random() % nodes.size()];
        if (random() % 3 != 0) {
            counts.add(key);
            model[key] += 1;
        } else {
            // The key may have no count here; the model then ignores the removal, so the table has
            // to as well.
            counts.remove_one(key);
            auto found = model.find(key);
            if (found != model.end() && --found->second == 0) model.erase(found);
        }
        if (step % 997 == 0) {
            for (const Node& n : nodes) ASSERT_EQ(counts.contains(&n), model.count(&n) != 0) << step;
        }
        if (step == 20000) {
            counts.clear();
            model.clear();
        }
    }
    for (const Node& n : nodes) EXPECT_EQ(counts.contains(&n), model.count(&n) != 0);
    EXPECT_FALSE(counts.contains(nullptr));
}

}  // namespace
