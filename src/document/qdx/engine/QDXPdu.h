/*
 * Gives each unit type a class whose constructor sets the type number, so Encode writes the right
 * head without help from the caller. A receiver decodes a plain CQDXPduBase to learn the type,
 * rewinds, and decodes the whole unit with the matching class. Where two types share a form, one
 * class derives from the other and changes only the number. Names and data are held by value, so a
 * unit does not depend on the buffer it was filled from.
 */
#pragma once
// The document synchronisation units engines exchange: a head (version 1, type) and a body per type. Decoding
// is bounded: a unit whose bytes end before what it declares is refused as a whole.
#include <string>
#include <vector>

#include "engine/QDXArchive.h"

// These numbers go out in the unit head, so engines that exchange units must agree on them.
constexpr WORD QDX_PDU_NEWDOC = 100;
constexpr WORD QDX_PDU_NEWPAGE = 101;
constexpr WORD QDX_PDU_ENDDOC = 102;
constexpr WORD QDX_PDU_TYPEDOCUMENT = 110;
constexpr WORD QDX_PDU_PAGECHANGE = 120;
constexpr WORD QDX_PDU_GETCURRENTPAGEINFO = 121;
constexpr WORD QDX_PDU_CURRENTPAGEINFO = 122;
constexpr WORD QDX_PDU_PAGEREQUEST = 123;

// Not abstract, because the receiver creates one by itself to read just the head.
class CQDXPduBase
{
public:
    CQDXPduBase() = default;
    explicit CQDXPduBase(WORD aType) : m_wType(aType) {}
    virtual ~CQDXPduBase() = default;
    virtual bool Encode(CQDXArchive& aArchive);
    virtual bool Decode(CQDXArchive& aArchive);

    BYTE m_bVersion = 1;
    // Decode replaces this with the number found in the bytes, whatever the constructor had set.
    WORD m_wType = 0;
};

class CQDXPduNewDoc : public CQDXPduBase
{
public:
    CQDXPduNewDoc() : CQDXPduBase(QDX_PDU_NEWDOC) {}
    CQDXPduNewDoc(DWORD aId, const char* aName, WORD aPageCount);
    // Takes a counted text: no terminator is needed, and zero bytes inside the length are kept.
    void SetName(const char* aText, DWORD aLength) { m_name.assign(aText, aLength); }
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0;
    WORD m_wPageCount = 0;
    std::string m_name;
};

// The new-page and page-change units share their form: document, page, data.
class CQDXPduNewPage : public CQDXPduBase
{
public:
    CQDXPduNewPage() : CQDXPduBase(QDX_PDU_NEWPAGE) {}
    CQDXPduNewPage(DWORD aId, WORD aPageNo) : CQDXPduBase(QDX_PDU_NEWPAGE), m_dwDocId(aId), m_wPageNo(aPageNo) {}
    void SetData(const void* aData, DWORD aLength);
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0;
    WORD m_wPageNo = 0;
    std::vector<BYTE> m_data;
};

// The base constructors have already set the new-page number, so the constructor bodies here must
// replace it.
class CQDXPduPageChange : public CQDXPduNewPage
{
public:
    CQDXPduPageChange() { m_wType = QDX_PDU_PAGECHANGE; }
    CQDXPduPageChange(DWORD aId, WORD aPageNo) : CQDXPduNewPage(aId, aPageNo) { m_wType = QDX_PDU_PAGECHANGE; }
};

// The end-document and get-current-page-info units share their form: one u32.
class CQDXPduEndDoc : public CQDXPduBase
{
public:
    CQDXPduEndDoc() : CQDXPduBase(QDX_PDU_ENDDOC) {}
    explicit CQDXPduEndDoc(DWORD aId) : CQDXPduBase(QDX_PDU_ENDDOC), m_dwDocId(aId) {}
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0; // the request parameter of the get-current-page-info unit
};

// Its parameter travels in the inherited m_dwDocId and is not used as a document id by the remote
// view.
class CQDXPduGetCurrentPageInfo : public CQDXPduEndDoc
{
public:
    CQDXPduGetCurrentPageInfo() { m_wType = QDX_PDU_GETCURRENTPAGEINFO; }
    explicit CQDXPduGetCurrentPageInfo(DWORD aParameter) : CQDXPduEndDoc(aParameter)
    {
        m_wType = QDX_PDU_GETCURRENTPAGEINFO;
    }
};

class CQDXPduTypeDocument : public CQDXPduBase
{
public:
    CQDXPduTypeDocument() : CQDXPduBase(QDX_PDU_TYPEDOCUMENT) {}
    CQDXPduTypeDocument(DWORD aId, BYTE aState) : CQDXPduBase(QDX_PDU_TYPEDOCUMENT), m_dwDocId(aId), m_bState(aState) {}
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0;
    BYTE m_bState = 0; // 1 activated, 3 closed
};

// The answer to a get-current-page-info unit.
class CQDXPduCurrentPageInfo : public CQDXPduBase
{
public:
    CQDXPduCurrentPageInfo() : CQDXPduBase(QDX_PDU_CURRENTPAGEINFO) {}
    CQDXPduCurrentPageInfo(DWORD aId, WORD aPageNo, DWORD aParameter)
        : CQDXPduBase(QDX_PDU_CURRENTPAGEINFO), m_dwDocId(aId), m_wPageNo(aPageNo), m_dwParameter(aParameter)
    {}
    void SetData(const void* aData, DWORD aLength);
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0;
    WORD m_wPageNo = 0;
    // The number from the request, sent back so that the asker can match the answer to it.
    DWORD m_dwParameter = 0;
    std::vector<BYTE> m_data;
};

// Has no variable part: the whole unit is 3 + 4 + 2 = 9 bytes.
class CQDXPduPageRequest : public CQDXPduBase
{
public:
    CQDXPduPageRequest() : CQDXPduBase(QDX_PDU_PAGEREQUEST) {}
    CQDXPduPageRequest(DWORD aId, WORD aPageNo) : CQDXPduBase(QDX_PDU_PAGEREQUEST), m_dwDocId(aId), m_wPageNo(aPageNo)
    {}
    bool Encode(CQDXArchive& aArchive) override;
    bool Decode(CQDXArchive& aArchive) override;

    DWORD m_dwDocId = 0;
    WORD m_wPageNo = 0;
};
