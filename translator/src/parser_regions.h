// parser_regions.h - the memory of trial readings. A bracketed region is read
// in a fresh context, so how it ends depends only on the text and, through
// the nesting bound, on the depth it starts at; its height settles the latter.
#pragma once

#include <algorithm>

#include "parser.h"

namespace veltra {

template <class Read>
void Parser::remembered(RegionKind kind, Read&& read) {
    if (out_.writing()) {
        read();  // the text must be written: nothing to skip
        return;
    }
    const std::size_t start = pos_;
    const Region known = region_at(start, kind);
    if (known.outcome != Region::Outcome::Unknown) {
        if (depth_ + known.height > kMaxNesting) {
            throw RefusalError("nesting too deep", current().where, true);
        }
        peak_ = std::max(peak_, depth_ + known.height);
        if (known.outcome == Region::Outcome::Refused) throw RefusalError("refused before", current().where);
        pos_ = known.end;
        return;
    }
    const int outer_peak = peak_;
    peak_ = depth_;
    try {
        read();
    } catch (const RefusalError& error) {
        if (!error.fatal) region_at(start, kind) = Region{Region::Outcome::Refused, 0, peak_ - depth_};
        peak_ = std::max(outer_peak, peak_);
        throw;
    }
    region_at(start, kind) = Region{Region::Outcome::Read, pos_, peak_ - depth_};
    peak_ = std::max(outer_peak, peak_);
}

}  // namespace veltra
