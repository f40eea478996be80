// Linked into test programs whose objects live on the framework's main thread (kwtestmainthread): the test
// thread becomes that thread before any test runs.
#include <gtest/gtest.h>

#include "KwThreadManager.h"

namespace {

class CKwTestMainThreadEnvironment : public testing::Environment
{
public:
    void SetUp() override { CKwThreadManager::Instance(); }
};

testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new CKwTestMainThreadEnvironment);

} // namespace
