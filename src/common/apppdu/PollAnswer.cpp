/*
 * Converts an answer and its keys to and from a stream, with each key handling its own part.
 */
#include "PollAnswer.h"

#include "AppPduStream.h"
#include "KwError.h"
#include "PollOwnedList.h"

int CPollAnswer::Serialize(CKwMessageBlock& aBlock) const
{
    return PollSerialize(*this, aBlock);
}

void CPollAnswer::StreamTo(CKwByteStream& aStream) const
{
    aStream << m_dwVoterId;
    aStream.WriteString(m_strVoterName);
    aStream << m_dwAnswerParam << m_dwStatus << static_cast<DWORD>(m_Keys.size());
    for (const CQuestionKey* key : m_Keys) {
        key->StreamTo(aStream);
    }
}

// Keys already held are not freed first: those read are appended after them, so call Clear before
// reusing an answer.
int CPollAnswer::BuildFromStream(CKwByteStream& aStream)
{
    DWORD dwCount = 0;
    aStream >> m_dwVoterId >> m_strVoterName >> m_dwAnswerParam >> m_dwStatus >> dwCount;
    if (m_dwStatus == STATUS_WITHDRAWN) {
        return KW_OK;
    }
    // Testing the stream on each pass ends the loop early when the count promises more keys than
    // the data holds.
    for (DWORD i = 0; i < dwCount && aStream.IsGood(); ++i) {
        CQuestionKey* key = m_Keys.AppendNew();
        if (key == NULL) {
            AppPduFailRead(aStream);
            break;
        }
        key->BuildFromStream(aStream);
    }
    return KW_OK;
}

DWORD CPollAnswer::GetLength() const
{
    // The fixed fields need 18 bytes (four 32-bit values and the 16-bit name length), so 118
    // leaves 100 to spare.
    DWORD dwLen = 118 + static_cast<DWORD>(m_strVoterName.size());
    for (const CQuestionKey* key : m_Keys) {
        dwLen += key->GetLength();
    }
    return dwLen;
}

CQuestionKey* CPollAnswer::GetKey(int aIndex) const
{
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= m_Keys.size()) {
        return NULL;
    }
    return m_Keys[aIndex];
}
