#pragma once
// The metafile bodies (enhanced, IMF and Windows metafiles): an enhanced metafile decoded once from the block's
// packed record, sized by its frame, played into the body's rectangle.
#include "CDsPictureObject.h"
#include "KwGdiMetafile.h"

class CDsMetafileObject : public CDsPictureObject
{
public:
    explicit CDsMetafileObject(uint32_t aType) : CDsPictureObject(aType, false) {}
    ~CDsMetafileObject() override;
    void Draw(const CDsPaintContext& aContext) override;
    int Decode() override;
    HENHMETAFILE GetMetafile() const { return m_hEmf; }

protected:
    void ReleasePicture() override;
    // The metafile of the unpacked bytes (NULL when there is none).
    virtual HENHMETAFILE MakeMetafile(std::vector<uint8_t>& aBytes) = 0;
    // The smooth drawing through GDI+ comes first for enhanced metafiles, never for Windows ones.
    virtual bool Smooth() const { return true; }
    virtual void BeforeDraw() {}
    // The unpacked bytes of the block's record (empty when there are none).
    std::vector<uint8_t> Unpacked() const;

    HENHMETAFILE m_hEmf = nullptr;
    bool m_bSizeFromWidthOnly = false;
};
