/*
 * Keeps one drawn path as a header plus two parallel arrays, points and types, which the record
 * owns. Writing packs the arrays through the path codec into runs and coordinates; reading checks
 * the sizes, unpacks them again and installs the arrays only when everything decoded. Drawing
 * looks up the pen and brush by id through the owning document, so the document must be set for
 * those ids to be resolved.
 */
#include "records/QDXPath.h"
#include "KwGdiTypes.h"
#include "records/QDXBrush.h"
#include "records/QDXPen.h"
#include "records/QDXRecordRefs.h"
#include "render/QDXGdiConvert.h"
#include "render/QDXGdiDraw.h"

#include <vector>

#include "records/QDXPathCodec.h"
#include "util/QDXUtil.h"

CQDXPath::CQDXPath()
{
    m_head.kind = 1;
}

CQDXPath::~CQDXPath()
{
    FreePoints();
}

void CQDXPath::FreePoints()
{
    QDXFree(m_pPoints);
    QDXFree(m_pTypes);
    // Cleared so that the destructor or a later refill does not free the same arrays twice.
    m_pPoints = nullptr;
    m_pTypes = nullptr;
}

void CQDXPath::SetData(const QDXPathHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 1;
    m_header.head = m_head;
}

void CQDXPath::SetPathData(BYTE* aTypes, QDXPoint* aPoints)
{
    // The old arrays are released first, so the pointers passed in must not be the ones the path
    // already holds.
    FreePoints();
    m_pTypes = aTypes;
    m_pPoints = aPoints;
}

void CQDXPath::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.shape).WriteByte(m_header.mode).WriteByte(m_header.rop2).WriteDWord(m_header.penId);
    // The high four bits hold the paint kind: mode 0x20 is kind 2 and stores a brush id, 0x1F is
    // kind 1 and does not. The reader applies the same test.
    if ((m_header.mode >> 4) >= 2)
        aArchive.WriteDWord(m_header.brushId);
    // If either array is absent the path is written with no points, whatever count the header
    // gives.
    WORD count = (m_pPoints != nullptr && m_pTypes != nullptr) ? m_header.count : 0;
    QDXPathCode code;
    QDXEncodePathPoints(m_pPoints, m_pTypes, count, &code);
    m_header.runLength = WORD(code.m_runs.size());
    aArchive.WriteWord(count).WriteWord(m_header.runLength);
    if (!code.m_runs.empty())
        aArchive.Write(code.m_runs.data(), DWORD(code.m_runs.size()));
    if (!code.m_coordinates.empty())
        aArchive.Write(code.m_coordinates.data(), DWORD(code.m_coordinates.size()));
}

// A path whose point data is damaged keeps no points (and draws nothing); the reading goes on.
bool CQDXPath::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header.head = m_head;
    // Set beforehand because the file has no brush id for paint kinds 0 and 1, and a value from an
    // earlier read must not remain.
    m_header.brushId = 0xFFFFFFFFu;
    aArchive.ReadByte(m_header.shape).ReadByte(m_header.mode).ReadByte(m_header.rop2).ReadDWord(m_header.penId);
    if ((m_header.mode >> 4) >= 2)
        aArchive.ReadDWord(m_header.brushId);
    aArchive.ReadWord(m_header.count).ReadWord(m_header.runLength);
    // Has to precede the early returns below, or old arrays would stay beside a new count.
    FreePoints();
    if (m_header.count == 0)
        return true;
    // Checked before the vector is sized, so a length larger than the remaining data is not
    // allocated.
    if (!aArchive.CanRead(m_header.runLength, 1)) {
        m_header.count = 0;
        return true;
    }
    std::vector<BYTE> runs(m_header.runLength);
    if (aArchive.Read(runs.data(), DWORD(runs.size())) != runs.size()) {
        m_header.count = 0;
        return true;
    }
    // The file does not store the coordinate size; it follows from the runs, and a negative result
    // means they do not add up to the point count.
    int64_t coordinateLength = QDXPathCoordinateLength(runs.data(), DWORD(runs.size()), m_header.count);
    if (coordinateLength < 0 || !aArchive.CanRead(uint64_t(coordinateLength), 1)) {
        m_header.count = 0;
        return true;
    }
    std::vector<BYTE> coordinates(static_cast<size_t>(coordinateLength));
    aArchive.Read(coordinates.data(), DWORD(coordinates.size()));
    QDXPoint* points = static_cast<QDXPoint*>(QDXAlloc(sizeof(QDXPoint) * m_header.count));
    BYTE* types = static_cast<BYTE*>(QDXAlloc(m_header.count));
    if (points == nullptr || types == nullptr ||
        !QDXDecodePathPoints(runs.data(), DWORD(runs.size()), coordinates.data(), DWORD(coordinates.size()),
                             m_header.count, points, types, nullptr)) {
        // The arrays are still local here, so the members stay null and Draw returns early.
        QDXFree(points);
        QDXFree(types);
        m_header.count = 0;
        return true;
    }
    m_pPoints = points;
    m_pTypes = types;
    return true;
}

void CQDXPath::Draw(void* aContext)
{
    if (aContext == nullptr || m_pPoints == nullptr || m_pTypes == nullptr)
        return;
    const QDXPathHeader& h = m_header;
    int paint = 0, fill = 0, bk = 0;
    QDXUnpackPathFlags(h.mode, &paint, &fill, &bk);
    // Declared in this scope so that a brush placed in it lives until QDXDrawPath has returned.
    std::unique_ptr<CQDXBrush> inlineBrush;
    const CQDXBrush* brush = QDXResolveBrush(m_pDocument, h.brushId, inlineBrush);
    // The cast to a pen relies on asking for type 32.
    const auto* pen = static_cast<const CQDXPen*>(QDXFindRecord(m_pDocument, h.penId, 32));
    QDXDrawPath(static_cast<HDC*>(aContext), h.shape, h.count, m_pTypes, m_pPoints, paint, fill, bk,
                RGB(h.background[0], h.background[1], h.background[2]), RGB(h.text[0], h.text[1], h.text[2]), h.rop2,
                pen, brush, m_pDocument);
}
