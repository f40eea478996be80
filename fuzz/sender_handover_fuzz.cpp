// Hand-overs of any bytes: the platform's head and the sender's payload either decode into texts without control
// characters that build the same payload again, or are refused.
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "KwPlatformCopyData.h"
#include "SenderArguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CKwCopyDataHead head{};
    if (KwPlatformCopyDataDecode(aData, aSize, head))
        KwFuzzCheck(head.m_Length <= KwPlatformCopyDataMax && head.m_Message == WM_COPYDATA);
    CSenderArguments arguments;
    if (!CSenderArguments::FromHandOver(aData, aSize, arguments))
        return 0;
    for (const std::string* text : {&arguments.m_Url, &arguments.m_Location, &arguments.m_LogFile}) {
        for (unsigned char c : *text)
            KwFuzzCheck(c >= 0x20 && c != 0x7F);
    }
    std::vector<unsigned char> again = arguments.HandOver();
    CSenderArguments twice;
    KwFuzzCheck(CSenderArguments::FromHandOver(again.data(), again.size(), twice));
    KwFuzzCheck(twice.m_Url == arguments.m_Url && twice.m_Location == arguments.m_Location &&
                twice.m_LogFile == arguments.m_LogFile && twice.m_bHasLogFile == arguments.m_bHasLogFile);
    return 0;
}
