#pragma once

// The whole-column loop is built twice, for processors with AVX2 and for the others, and a
// machine runs only the one its processor picks: the suites of whole-column results run on each
// copy in turn, so that a fault in either is found on any machine that can run it.

#include "platform/dataview/expression_tree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace platform::dataview::expr {
inline void PrintTo(ChunkCopy copy, std::ostream *out)
{
    *out << (copy == ChunkCopy::Avx2 ? "the AVX2 copy" : copy == ChunkCopy::Baseline ? "the baseline copy" : "the processor's");
}
} // namespace platform::dataview::expr

namespace chunk_copies {

using platform::dataview::expr::ChunkCopy;

class OnEachCopy : public ::testing::TestWithParam<ChunkCopy> {
protected:
    void SetUp() override
    {
        if (!platform::dataview::expr::useChunkCopy(GetParam()))
            GTEST_SKIP() << "this processor has no AVX2: only the copy for the others runs here";
    }
    void TearDown() override { platform::dataview::expr::useChunkCopy(ChunkCopy::ByProcessor); }
};

inline const auto kCopies = ::testing::Values(ChunkCopy::Avx2, ChunkCopy::Baseline);

inline std::string copyName(const ::testing::TestParamInfo<ChunkCopy> &info)
{
    return info.param == ChunkCopy::Avx2 ? "avx2" : "baseline";
}

} // namespace chunk_copies
