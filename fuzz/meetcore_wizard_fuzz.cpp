// Settings files of any bytes, with a camera name of any bytes on the first line: the camera's section name keeps
// no bracket or line end, a stored size outside the table reads as the default one, and each property is enabled
// exactly when its value is not 0.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "KwFuzzCheck.h"
#include "KwPlatformFiles.h"
#include "WizardSettingsForTesting.h"
#include "WizardVideoPanel.h"
#include "WizardVideoParam.h"
#include "WizardVideoProperty.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const std::string folder = [] {
        char name[] = "/tmp/kwwizard-fuzz-XXXXXX";
        const std::string made = mkdtemp(name) != nullptr ? name : "/tmp";
        KwWizardSetHostFolderForTesting(made.c_str());
        return made + "/";
    }();
    const std::string input(reinterpret_cast<const char*>(aData), aSize);
    const size_t line = input.find('\n');
    const std::string camera = input.substr(0, line == std::string::npos ? 0 : line);
    const std::string file = line == std::string::npos ? input : input.substr(line + 1);
    FILE* out = KwPlatformFopen((folder + "quenav.ini").c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    const CKwString section = CWizardVideoPanel::SectionName(camera.c_str());
    KwFuzzCheck(section.find_first_of("]\r\n") == CKwString::npos);
    VIDEO_PARAMETER_SETTING record{};
    CWizardVideoParam::ReadStoredRecord(section.c_str(), record);
    KwFuzzCheck(CWizardVideoParam::SizeIndexOf(record.width, record.height) >= 1);
    CWizardVideoProperty::CRecord records[CWizardVideoProperty::kCount] = {};
    CWizardVideoProperty::ReadStoredRecords(section.c_str(), records);
    for (const CWizardVideoProperty::CRecord& r : records) {
        KwFuzzCheck(r.m_nEnable == (r.m_nValue != 0 ? 1 : 0));
    }
    return 0;
}
