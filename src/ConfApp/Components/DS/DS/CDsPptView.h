#pragma once
// The view of presentation documents: it turns their commands into calls of the engine host.
#include "CDsViewBase.h"

class CDsApplication;
class CDsPptProvider;

class CDsPptView : public CDsViewBase
{
public:
    CDsPptView(CDsApplication* aOwner, CDsPptProvider* aProvider) : m_pOwner(aOwner), m_pProvider(aProvider) {}
    void OnCmdMessage(CDsDocCmd& aCmd) override;
    void OnDocNotify(CDsDocCmd& aCmd) override;

    virtual int HandleDocStart(CDsDocCmd& aCmd);
    virtual int HandleNewPage(CDsDocCmd& aCmd);
    virtual int HandleDocClosed(CDsDocCmd& aCmd);
    virtual int HandleDocChange(CDsDocCmd& aCmd);
    virtual int HandleDocClose(CDsDocCmd& aCmd);
    virtual int HandlePageSwitch(CDsDocCmd& aCmd);
    virtual int HandlePduDocStart(CDsDocCmd& aCmd);
    virtual int HandlePduDocSwitch(CDsDocCmd& aCmd);
    virtual int HandlePduNewPage(CDsDocCmd& aCmd);
    virtual int HandlePduPageSwitch(CDsDocCmd& aCmd);
    virtual int HandleViewSync(CDsDocCmd& aCmd);

private:
    CDsApplication* m_pOwner;
    CDsPptProvider* m_pProvider;
};
