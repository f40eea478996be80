#pragma once
// The engine's link to the other participants: turns its documents' commands into units for the sink, and the
// units given to PduProcess into document actions. One per engine; user-interface thread only.
#include <string>

#include "engine/QDXViewBase.h"

class CQDXApp;
class CQDXPduBase;
class CQDXPduNewDoc;
class CQDXPduNewPage;
class CQDXPduEndDoc;
class CQDXPduTypeDocument;
class CQDXPduPageChange;
class CQDXPduGetCurrentPageInfo;
class IQDXProviderSink;

class CQDXRemoteView : public CQDXViewBase
{
public:
    explicit CQDXRemoteView(CQDXApp* aEngine) : m_pEngine(aEngine) {}

    void HandleCmdMessage(CQDXCmdBase* aCmd) override;
    bool Notify(CQDXCmdBase* aCmd) override
    {
        HandleCmdMessage(aCmd);
        return true;
    }
    void SetSink(IQDXProviderSink* aSink) { m_pSink = aSink; }

    // -1 for null data, else 0; a unit that is not whole is dropped with one log line.
    int ProcessUnit(int aFlag, int aLength, const void* aData);

    void HandleNewDocPdu(CQDXPduNewDoc& aUnit);
    void HandleNewPagePdu(CQDXPduNewPage& aUnit);
    void HandleEndDocPdu(CQDXPduEndDoc& aUnit);
    void HandleTypeDocumentPdu(CQDXPduTypeDocument& aUnit);
    void HandlePageChangePdu(CQDXPduPageChange& aUnit);
    void HandleGetCurrentPageInfoPdu(CQDXPduGetCurrentPageInfo& aUnit);

private:
    void SendUnit(CQDXPduBase& aUnit, bool aLoopBack);

    IQDXProviderSink* m_pSink = nullptr;
    CQDXApp* m_pEngine;
};

// The base name a unit's document name becomes: the last path part, without control characters, "..", drive
// colons or separators, cut at a character boundary to leave room for ".qdx" in 260 characters.
std::string QDXSanitiseDocumentName(const std::string& aName);
