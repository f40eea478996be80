#pragma once
// What the client core uses of the document-sharing component: its list of open documents and the hand-over of
// chosen documents from a sub-conference to the main conference. UI thread.
#include <vector>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "SessionKey.h"

struct _TConInfo;

// One open document as the component lists it.
struct CDVDocumentRecord
{
    DWORD m_dwDocID = 0;
    DWORD m_dwKind = 0;
    DWORD m_dwOwner = 0;
    CKwString m_strName;
};

class IComponentDV
{
public:
    virtual ~IComponentDV() = default;
    // The documents in the component's order; empty when there are none.
    virtual void GetDocumentList(std::vector<CDVDocumentRecord>& aDocuments) = 0;
    // Hands aDocIDs to the main conference's document session; an empty list does nothing.
    virtual void TransferDocuments(const std::vector<DWORD>& aDocIDs, const _TConInfo& aMainConf,
                                   const CSessionKey& aMainKey, const _TConInfo& aSubConf,
                                   const CSessionKey& aSubKey) = 0;
    // The host's commands; a component that lacks one answers 0 and does nothing.
    virtual int OpenDocument(DWORD, DWORD) { return 0; }
    virtual int ShareWhiteboard() { return 0; }
    virtual int DocumentCommand(DWORD) { return 0; }
    virtual int SetSyncMode(DWORD, DWORD) { return 0; }
    virtual int CaptureScreen() { return 0; }
    virtual int SetCaptureWindow(HWND, DWORD*) { return 0; }
    virtual int SetFrameWindow(HWND) { return 0; }
};
