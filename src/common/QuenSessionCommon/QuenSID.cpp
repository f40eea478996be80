/*
 * Writes and reads the 12-byte form of a session identifier and renders it as log text. Encode and
 * Decode share one rule, that an identifier is either valid or wholly null. Encode checks it
 * before writing, Decode after reading, so a refused Decode may already have changed the object.
 */
#include "QuenSID.h"

#include <cstdio>

#include "KwDebug.h"
#include "KwError.h"
#include "VirtualIPParser.h"

int CQuenSID::Encode(CKwMessageBlock& aBlock) const
{
    if (!IsValid() && !IsNull()) {
        // The log line quotes the expression as written.
        // clang-format off
        KW_ASSERTE(IsValid() || ( m_dwBuffer == 0 && m_VirtualIP == 0 ));
        // clang-format on
        return KW_ERROR_FAILURE;
    }
    CKwByteStream stream(aBlock);
    stream << *this;
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenSID::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    stream >> m_dwBuffer;
    if (stream.IsGood()) {
        stream >> m_VirtualIP;
    }
    if (!IsValid() && !IsNull()) {
        // The log line quotes the expression as written.
        // clang-format off
        KW_ASSERTE(IsValid() || ( m_dwBuffer == 0 && m_VirtualIP == 0 ));
        // clang-format on
        return KW_ERROR_FAILURE;
    }
    return stream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

CKwString CQuenSID::GetLogText() const
{
    char buf[128];
    const CKwString vip = VirtualIPParser(m_VirtualIP).Parser();
    // N prints the node's whole id, not the 12-bit node field: id 0x01100203 gives S:1 T:1 and
    // N:17826304 (0x01100200).
    std::snprintf(buf, sizeof(buf), "%u[S:%u T:%u N:%u V:%s]", m_dwBuffer, GetServerId(), GetType(),
                  GetNodeId().GetBuffer(), vip.c_str());
    return CKwString(buf);
}

CKwLog::CKwLogRecorder& operator<<(CKwLog::CKwLogRecorder& aRecorder, const CQuenSID& aSid)
{
    aRecorder << aSid.GetLogText();
    return aRecorder;
}
