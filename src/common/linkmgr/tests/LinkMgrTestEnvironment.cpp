#include <gtest/gtest.h>

#include "KwThreadManager.h"

namespace {

// The test thread becomes the framework's main thread before any test: the provider and its timers live on it.
class CLinkMgrEnvironment : public testing::Environment
{
public:
    void SetUp() override { CKwThreadManager::Instance(); }
};

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new CLinkMgrEnvironment);

} // namespace
