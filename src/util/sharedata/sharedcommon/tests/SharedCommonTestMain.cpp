#include <gtest/gtest.h>

// The library's test program links no gtest_main; this main is weak so that another one may take its place.
__attribute__((weak)) int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
