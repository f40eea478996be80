#include <gtest/gtest.h>

#include "KwThreadManager.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The test thread becomes the framework's main thread: the conferences, the provider and their timers live on it.
    CKwThreadManager::Instance();
    return RUN_ALL_TESTS();
}
