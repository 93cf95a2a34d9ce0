// The process-wide values: one reset brings every one of them back to its start.
#include <gtest/gtest.h>

#include <iterator>

#include "core/globals.h"

namespace {

TEST(Globals, ResetBringsEveryValueBackToZero) {
    int* values[] = {&g_ModelVariant};
    int n = 1;
    for (int* value : values) *value = n++;
    ResetGlobals();
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(0, *values[i]) << "value " << i;
}

}  // namespace
