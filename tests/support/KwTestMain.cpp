// The one main of every test program. A program that needs set-up for all its tests registers a
// testing::Environment from a file of its own (AddGlobalTestEnvironment at static initialisation).
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
