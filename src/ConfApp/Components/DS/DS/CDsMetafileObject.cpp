/*
 * Unpacks the block's record, lets the derived class make a metafile of it and keeps the handle
 * until ReleasePicture. Draw decodes on demand, so a body without a handle tries again at each
 * paint.
 */
#include "CDsMetafileObject.h"

#include <cstdlib>

#include "CPackLib.h"
#include "DsMetafileRaster.h"
#include "DsPackedRecord.h"
#include "KwGdiDc.h"
#include "KwLog.h"

CDsMetafileObject::~CDsMetafileObject()
{
    ReleasePicture();
}

void CDsMetafileObject::ReleasePicture()
{
    if (m_hEmf != nullptr)
        DeleteEnhMetaFile(m_hEmf);
    m_hEmf = nullptr;
}

std::vector<uint8_t> CDsMetafileObject::Unpacked() const
{
    std::vector<uint8_t> bytes;
    if (const uint8_t* data = BlockData()) {
        CDsMemArchive in(data, m_pBlock->GetLength());
        DsReadPackedRecord(in, bytes, DsPagePackLib());
    }
    return bytes;
}

int CDsMetafileObject::Decode()
{
    // An existing handle counts as success, so changed block data shows up only after
    // ReleasePicture.
    if (m_hEmf != nullptr || m_pBlock == nullptr)
        return m_hEmf != nullptr ? 1 : 0;
    std::vector<uint8_t> bytes = Unpacked();
    if (bytes.empty())
        return 0;
    m_hEmf = MakeMetafile(bytes);
    if (m_hEmf == nullptr)
        return 0;
    bool unsized = m_bSizeFromWidthOnly ? m_nWidth == 0 : (m_nWidth == 0 && m_nHeight == 0);
    if (unsized) {
        ENHMETAHEADER h{};
        GetEnhMetaFileHeader(m_hEmf, sizeof(h), &h);
        // The frame is in hundredths of a millimetre and the size in twentieths, hence 0.2: a
        // frame 21000 wide gives 4200.
        SetSize(static_cast<LONG>(std::llabs(int64_t(h.rclFrame.right) - h.rclFrame.left) * 0.2),
                static_cast<LONG>(std::llabs(int64_t(h.rclFrame.bottom) - h.rclFrame.top) * 0.2));
    }
    return 1;
}

void CDsMetafileObject::Draw(const CDsPaintContext& aContext)
{
    if (m_hEmf == nullptr)
        Decode();
    if (!Smooth())
        BeforeDraw();
    if (m_hEmf == nullptr) {
        if (!Smooth())
            KW_ERROR_TRACE("CDsWbView::OnPaint, m_hEmf = NULL");
        return;
    }
    RECT r{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight};
    int saved = SaveDC(aContext.m_hDc);
    // Plain GDI playback also serves as the fallback when the smooth drawing returns 0.
    if (!Smooth() || DrawEmfSmooth(aContext.m_hDc, m_hEmf, &r) == 0)
        PlayEnhMetaFile(aContext.m_hDc, m_hEmf, &r);
    RestoreDC(aContext.m_hDc, saved);
}
