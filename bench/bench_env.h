// bench_env.h - the interpreter every benchmark case of kx_bench shares.
//
// One start-up serves all cases. A case whose figures depend on the size of
// the store or of the symbol list has a store of its own (OwnStore); the
// values and definitions other cases made before are gone then, so each file
// makes its own again through prepare_once, once per start-up.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kowlix.h"

namespace kxbench {

inline unsigned& startups() {
    static unsigned count = 0;
    return count;
}

// The first start-up sets the roomy growth rule, as kx and the bridge run
// the library; the store cases set the rule they measure themselves.
inline void start_fresh() {
    if (startups() == 0) kxStoreGrowth(KX_GROWTH_ROOMY);
    libkxinit(0, nullptr);
    ++startups();
}

inline void ensure_started() {
    if (startups() == 0) start_fresh();
}

// A store of one case's own, from a fresh start-up. The case after it gets a
// fresh one too, so that neither the size this store grew to nor the symbols
// entered in it reach that case's figures.
class OwnStore {
public:
    OwnStore() { start_fresh(); }
    ~OwnStore() { start_fresh(); }
    OwnStore(const OwnStore&) = delete;
    OwnStore& operator=(const OwnStore&) = delete;
};

// Runs prepare when the store is not the one it last ran in; seen is the
// caller's own record of that.
template <class Prepare>
void prepare_once(unsigned& seen, Prepare prepare) {
    ensure_started();
    if (seen == startups()) return;
    seen = startups();
    prepare();
}

// The value of an expression, held until the next start-up. A case must not
// time a failure, so a failing expression ends the program.
inline Node* held_value(const std::string& text) {
    Node* value = libkxevalstr(text.c_str());
    if (value == KX_NONE) {
        std::fprintf(stderr, "kx_bench: the expression failed: %s\n", text.c_str());
        std::abort();
    }
    kxKeep(value);
    return value;
}

// The store's growth rule for the extent of one case.
class GrowthRule {
public:
    explicit GrowthRule(int policy) : previous_(kxStoreGrowth(policy)) {}
    ~GrowthRule() { kxStoreGrowth(previous_); }
    GrowthRule(const GrowthRule&) = delete;
    GrowthRule& operator=(const GrowthRule&) = delete;

private:
    int previous_;
};

inline const char* growth_label(int policy) { return policy == KX_GROWTH_ROOMY ? "roomy" : "strict"; }

}  // namespace kxbench
