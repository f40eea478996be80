#pragma once
// A record of a document (header 1, end 2, share objects 3, page 4, annotation page 5) with its head, where it
// starts in the file being read, whether its content is in memory or in its temp file, and that temp file.
#include "KwPlatformTypes.h"
#include "engine/QDXArchive.h"
#include "engine/QDXObject.h"

class CQDXDocument;

constexpr BYTE kQDXRecordHeader = 1;
constexpr BYTE kQDXRecordEnd = 2;
constexpr BYTE kQDXRecordShare = 3;
constexpr BYTE kQDXRecordPage = 4;
constexpr BYTE kQDXRecordAnnotation = 5;

class CQDXRecord : public CQDXObject
{
public:
    explicit CQDXRecord(CQDXDocument* aDocument);
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

    BYTE GetKind() const { return m_head.kind; }
    DWORD GetRecordLength() const { return m_head.length; }
    DWORD GetId() const { return m_head.id; }
    void SetHead(const QDXObjectHead& aHead) { m_head = aHead; }
    const QDXObjectHead& GetHead() const { return m_head; }

    QDXObjectHead m_head{kQDXRecordPage, 0, 0};
    DWORD m_dwFilePosition = 0;
    BYTE m_bInMemory = 0;
    BYTE m_bOnLocalFile = 0;
    CQDXDocument* m_pDocument;
    char m_szTempPath[260] = {};
};
