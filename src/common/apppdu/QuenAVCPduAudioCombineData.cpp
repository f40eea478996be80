/*
 * Packs several audio packets into one string and takes them out again. AddPacket appends a 2-byte
 * length and the bytes; GetPacket reads the same layout from the cursor on, and Decode puts the
 * cursor back to the start.
 */
#include "QuenAVCPduAudioCombineData.h"

#include <cstring>

#include "AppPduCodec.h"
#include "KwByteStream.h"
#include "KwError.h"

int CQuenAVCPduAudioCombineData::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    writer.Put(m_byPackNum).PutString(m_strPackData);
    return writer.Result();
}

int CQuenAVCPduAudioCombineData::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.Get(m_byPackNum).GetText(m_strPackData);
    m_dwCursor = 0;
    return reader.Result();
}

int CQuenAVCPduAudioCombineData::AddPacket(CKwString& aPacket)
{
    if (m_byPackNum == 0xFF || m_strPackData.size() + aPacket.size() + 2 > KW_BYTESTREAM_MAX_STRING) {
        KW_ERROR_TRACE_THIS("CQuenAVCPduAudioCombineData::AddPacket, no room for the packet, len="
                            << aPacket.size() << " packed=" << m_strPackData.size()
                            << " count=" << static_cast<unsigned int>(m_byPackNum));
        return KW_ERROR_FAILURE;
    }
    const WORD wLen = static_cast<WORD>(aPacket.size());
    // The length goes in as it lies in memory, in the machine's byte order, and GetPacket copies
    // it back the same way.
    m_strPackData.append(reinterpret_cast<const char*>(&wLen), sizeof(wLen));
    m_strPackData.append(aPacket);
    ++m_byPackNum;
    return KW_OK;
}

int CQuenAVCPduAudioCombineData::GetPacket(CKwString& aPacket, WORD& aLength)
{
    const size_t size = m_strPackData.size();
    // The first test keeps the unsigned subtraction from wrapping. The walk ends when the bytes
    // run out; the packet count is not consulted.
    if (m_dwCursor > size || size - m_dwCursor < 2) {
        return KW_ERROR_FAILURE;
    }
    WORD wLen = 0;
    std::memcpy(&wLen, m_strPackData.data() + m_dwCursor, sizeof(wLen));
    if (size - m_dwCursor - 2 < wLen) {
        return KW_ERROR_FAILURE;
    }
    aPacket.assign(m_strPackData, m_dwCursor + 2, wLen);
    aLength = wLen;
    // Packets of 3 and 5 bytes make 12 bytes of data: the cursor goes 0, 5, 12, and the next call
    // fails with nothing left. A failed call leaves the cursor where it was.
    m_dwCursor += 2 + wLen;
    return KW_OK;
}
