#pragma once
// The base of the document views: it ignores every command. The page view gives the device context operations
// their work; the other views only the two command operations.
#include "CDsDocCmd.h"
#include "KwGdiTypes.h"

class CDsDocument;
class CDsMasterFrame;

class CDsViewBase
{
public:
    CDsViewBase() = default;
    virtual void OnCmdMessage(CDsDocCmd& aCmd);
    virtual ~CDsViewBase() = default;
    virtual void PrepareDC(HDC aDc);
    virtual void UpdateScrollBars(HDC aDc);
    virtual void UnprepareDC(HDC aDc);
    virtual void OnReserved1(void* aArgument);
    virtual void OnReserved2(void* aArgument);
    virtual void OnDocNotify(CDsDocCmd& aCmd);

    CDsDocument* m_pMasterDoc = nullptr;
    CDsMasterFrame* m_pFrame = nullptr;
};
