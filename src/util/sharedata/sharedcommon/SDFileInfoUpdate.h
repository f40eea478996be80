#pragma once
// File information update (type 23), and CSDSvrFileInfoUpdate (type 24), the same unit sent by the server: the
// type, the node whose files are listed (12), the count (4) and that many entries. An entry: the sender's file
// handle (4), the file's id (Data1 4, Data2 2, Data3 2, the 8 bytes of Data4 as stored), a text (string) and the
// entry's flags (4); 26 bytes plus the text. The unit is 18 bytes plus its entries.
//
// The unit keeps its own copy of the list. Decoding refuses a count that the rest of the message cannot hold
// before reading any entry, and appends the entries in wire order. Thread: the unit's (see CSDPduBase).
#include <list>

#include "FMFileID.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

struct tagFileInfo
{
    DWORD fileHandle = 0;
    FMFileID fileID = FMFileID_None;
    CKwString fileText; // carried as it is (the client sends it empty)
    DWORD fileParam = 0; // bit 0: the serving group removes the file from the store when it goes
};
typedef std::list<tagFileInfo> SDFileInfoList;

// Wire size of one entry without its text.
constexpr DWORD SD_FILE_INFO_MIN_LENGTH = 26;

class SD_EXPORT CSDFileInfoUpdate : public CSDPduBase
{
public:
    CSDFileInfoUpdate();
    CSDFileInfoUpdate(const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos);
    ~CSDFileInfoUpdate() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetNodeID() const { return m_nodeID; }
    SDFileInfoList& GetFileInfos() { return m_fileInfos; }
    const SDFileInfoList& GetFileInfos() const { return m_fileInfos; }

protected:
    explicit CSDFileInfoUpdate(WORD aType);
    CSDFileInfoUpdate(WORD aType, const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos);

private:
    CQuenSID m_nodeID;
    SDFileInfoList m_fileInfos;
};

class SD_EXPORT CSDSvrFileInfoUpdate : public CSDFileInfoUpdate
{
public:
    CSDSvrFileInfoUpdate();
    CSDSvrFileInfoUpdate(const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos);
    ~CSDSvrFileInfoUpdate() override;
};
