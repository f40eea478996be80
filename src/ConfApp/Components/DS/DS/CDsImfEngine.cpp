#include "CDsImfEngine.h"

#include "KwLog.h"

int CDsImfEngine::ConvertToEmf(CDsMemArchive& aIn, CDsMemArchive& aOut)
{
    if (m_pPage == nullptr) {
        KW_ERROR_TRACE("CDsImfEngine::ConvertToEmf. ResetEngine must call first");
        return -1;
    }
    // The records themselves are enhanced ones once the header carries the signature.
    aOut.Write(aIn.Current(), aIn.Remaining());
    aIn.Skip(aIn.Remaining());
    return 0;
}
