/*
 * Run with no arguments, the cooling program must exit with status 255.
 */
#include "test_support.h"
#include <gtest/gtest.h>
TEST(Smoke, UsageExitStatus)
{
    TempDir dir;
    RunResult r = runProgram(OSTREL_FROID_EXE, {}, dir.path());
    EXPECT_EQ(r.status, 255);
}
