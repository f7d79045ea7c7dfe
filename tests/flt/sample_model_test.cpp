#include <gtest/gtest.h>

#include "flt/sample_model.h"
#include "support/temp_dir.h"

// The committed sample is the recipe's output; after changing the recipe,
// rebuild it with: make_flt_sample samples/flt/sample.flt
TEST(SampleModel, MatchesTheCommittedSample)
{
    EXPECT_TRUE(ReadBytes(GF_SOURCE_DIR "/samples/flt/sample.flt") == SampleModel());
}
