#pragma once
// The channel records that a channel request or response carries (a 16-bit count, then the
// records). Given by the caller, the array is only referred to and must outlive the unit; decoded, it is
// owned and freed with the unit.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenChannInfo.h"
#include "QuenSessionCommonExport.h"

class CAppPduReader;
class CAppPduWriter;

class QSC_EXPORT CQuenConfChannList
{
public:
    CQuenConfChannList() : m_pChannInfo(NULL), m_wNum(0), m_bOwned(false) {}
    CQuenConfChannList(CQuenChannInfo* aRecords, WORD aCount)
        : m_pChannInfo(aRecords), m_wNum(aRecords ? aCount : 0), m_bOwned(false)
    {}
    ~CQuenConfChannList() { Free(); }
    CQuenConfChannList(const CQuenConfChannList&) = delete;
    CQuenConfChannList& operator=(const CQuenConfChannList&) = delete;

    void Encode(CAppPduWriter& aWriter) const;
    // 0, 10007 when the array cannot be allocated; other failures stay in the reader.
    int Decode(CAppPduReader& aReader, const char* aWhere, const void* aThis);
    DWORD GetLength() const { return 2 + 13 * static_cast<DWORD>(m_wNum); }

    WORD GetInfoNum() const { return m_wNum; }
    // 0 with record aIndex copied into aInfo, or 10001 when the index is not below the count.
    int GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const;

private:
    void Free();

    CQuenChannInfo* m_pChannInfo;
    WORD m_wNum;
    bool m_bOwned;
};
