/*
 * Encodes and decodes a node's list of file entries, each with a handle, an id, a text and flags.
 * The base class does all the work, and the server's variant only supplies another type number.
 * Encode, Decode and GetLength each walk the entry layout on their own, so a new entry field has
 * to be added to all three and to SD_FILE_INFO_MIN_LENGTH.
 */
#include "SDFileInfoUpdate.h"

#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDFileInfoUpdate::CSDFileInfoUpdate() : CSDPduBase(SD_PDU_FILE_INFO_UPDATE) {}

CSDFileInfoUpdate::CSDFileInfoUpdate(const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos)
    : CSDPduBase(SD_PDU_FILE_INFO_UPDATE), m_nodeID(aNodeID), m_fileInfos(aFileInfos)
{}

CSDFileInfoUpdate::CSDFileInfoUpdate(WORD aType) : CSDPduBase(aType) {}

CSDFileInfoUpdate::CSDFileInfoUpdate(WORD aType, const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos)
    : CSDPduBase(aType), m_nodeID(aNodeID), m_fileInfos(aFileInfos)
{}

CSDFileInfoUpdate::~CSDFileInfoUpdate() {}

int CSDFileInfoUpdate::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_nodeID);
    writer.Put(static_cast<DWORD>(m_fileInfos.size()));
    for (const tagFileInfo& info : m_fileInfos) {
        writer.Put(info.fileHandle);
        // The id is written part by part, each at its own width, so the wire layout doesn't depend
        // on how the struct is laid out in memory.
        writer.Put(info.fileID.Data1);
        writer.Put(info.fileID.Data2);
        writer.Put(info.fileID.Data3);
        for (BYTE b : info.fileID.Data4) {
            writer.Put(b);
        }
        writer.PutString(info.fileText);
        writer.Put(info.fileParam);
    }
    return writer.Result();
}

int CSDFileInfoUpdate::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_nodeID);
    DWORD count = 0;
    reader.Get(count);
    // Checks the count against the smallest possible entry: 3 entries need at least 78 bytes.
    // Texts can make entries longer, so this can pass and an entry may still run short in the
    // loop.
    if (!reader.IsGood() || !reader.CheckCount(count, SD_FILE_INFO_MIN_LENGTH, "CSDFileInfoUpdate::Decode",
                                               static_cast<const void*>(this))) {
        return reader.Result();
    }
    for (DWORD i = 0; i < count; ++i) {
        tagFileInfo info;
        reader.Get(info.fileHandle);
        reader.Get(info.fileID.Data1);
        reader.Get(info.fileID.Data2);
        reader.Get(info.fileID.Data3);
        for (BYTE& b : info.fileID.Data4) {
            reader.Get(b);
        }
        reader.GetString(info.fileText);
        reader.Get(info.fileParam);
        // An entry is added only when it was read whole. Entries before a broken one stay in the
        // list although the result reports failure.
        if (!reader.IsGood()) {
            break;
        }
        m_fileInfos.push_back(info);
    }
    return reader.Result();
}

DWORD CSDFileInfoUpdate::GetLength() const
{
    DWORD len = CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4;
    for (const tagFileInfo& info : m_fileInfos) {
        // Two entries with texts of 0 and 5 characters give 18 + 26 + 31 = 75 bytes.
        len += SD_FILE_INFO_MIN_LENGTH + static_cast<DWORD>(info.fileText.length());
    }
    return len;
}

CSDSvrFileInfoUpdate::CSDSvrFileInfoUpdate() : CSDFileInfoUpdate(SD_PDU_SVR_FILE_INFO_UPDATE) {}

CSDSvrFileInfoUpdate::CSDSvrFileInfoUpdate(const CQuenSID& aNodeID, const SDFileInfoList& aFileInfos)
    : CSDFileInfoUpdate(SD_PDU_SVR_FILE_INFO_UPDATE, aNodeID, aFileInfos)
{}

CSDSvrFileInfoUpdate::~CSDSvrFileInfoUpdate() {}
