// The Mozilla registry file reader over files a script lays out from the format (header, key and value
// descriptors): the current profile's folder, a stale end-of-data field, and the files it must refuse (version 2,
// missing standard keys, links that run in a circle, a current profile that is not text or not there).
#include "proxy/KwHttpMozillaProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KwTestFolders.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

TEST(CKwHttpMozillaProfileTest, RegistryFilesFromTheScript)
{
    KW_TEST_REQUIRE_TOOL("python3");
    std::string dir = KwTestMakeTempDir("kwmozreg-");
    ASSERT_FALSE(dir.empty());
    std::string strCommand = std::string("python3 ") + KwTestSourceDir() + "/make_mozilla_registry.py " + dir + " 2>&1";
    ASSERT_EQ(0, std::system(strCommand.c_str()));
    const struct
    {
        const char* m_szFile;
        int m_bOpens;
        const char* m_szDirectory; // NULL: the profile lookup fails
        const char* m_szLog; // the refusal's line, or NULL
    } cases[] = {
        {"good", 1, "C:\\Profiles\\default", NULL},
        {"stale_end", 1, "C:\\Profiles\\default", NULL},
        {"major2", 0, NULL, "CKwHttpMozillaProfile::OpenRegFile, verMajor=2"},
        {"no_std_keys", 0, NULL, "CKwHttpMozillaProfile::OpenRegFile, nr_InitStdRkeys"},
        {"circular", 0, NULL, "CKwHttpMozillaProfile::OpenRegFile, nr_InitStdRkeys"},
        {"current_not_text", 1, NULL, "CKwHttpMozillaProfile::GetCurrentProfileDirectory"},
        {"no_such_profile", 1, NULL, "CKwHttpMozillaProfile::GetCurrentProfileDirectory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szFile);
        CKwTestLogProbe log;
        CKwHttpMozillaProfile profile(2);
        ASSERT_EQ(c.m_bOpens, profile.OpenRegFile(dir + "/" + c.m_szFile + ".dat") ? 1 : 0);
        if (c.m_bOpens) {
            CKwString strDirectory;
            EXPECT_EQ(c.m_szDirectory ? 1 : 0, profile.GetCurrentProfileDirectory(strDirectory));
            if (c.m_szDirectory) {
                EXPECT_EQ(c.m_szDirectory, strDirectory);
            }
            profile.CloseRegFile();
        }
        if (c.m_szLog) {
            EXPECT_EQ(1u, log.CountContaining(c.m_szLog));
        }
    }
    KwTestRemoveTree(dir);
}
