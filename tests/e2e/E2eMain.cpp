/*
 * Runs the GoogleTest tests with a FailureCamera listening, which GoogleTest owns and deletes.
 */
#include "PlayThrough.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FailureCamera);
    return RUN_ALL_TESTS();
}
